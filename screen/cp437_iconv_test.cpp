// The glyph table against the C library's own table of code page 437.
#include <gtest/gtest.h>
#include <iconv.h>

#include "screen/cp437_glyphs.h"

namespace quorlin::screen {
namespace {

TEST(Cp437Glyphs, PrintableBytesAreThoseOfTheCLibrarysCodePage437) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no CP437 in this C library's iconv";
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;  // a control character there, ⌂ on a PC
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1)) << "byte " << code;
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(cp437Glyph(static_cast<unsigned char>(code)), expected) << "byte " << code;
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace quorlin::screen
