/*
 * Checks the glyph table against code points written out by hand for the control range, then
 * checks the UTF-8 table against the glyph table for all 256 bytes. The second check decodes with
 * its own small decoder rather than the header's encoder, so a mistake in the encoder cannot
 * cancel itself out.
 */
#include "screen/cp437_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace quorlin::screen {
namespace {

// Unicode's IBM graphics table (IBMGRAPH.TXT) for the bytes below 0x20 and
// 0x7F, where code page 437 tables name control characters instead.
TEST(Cp437Glyphs, TheBytesBelowSpaceAndDelAreThePcGraphics) {
  const std::pair<unsigned char, char32_t> graphics[] = {
      {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x04, 0x2666}, {0x05, 0x2663}, {0x06, 0x2660},
      {0x07, 0x2022}, {0x08, 0x25D8}, {0x09, 0x25CB}, {0x0A, 0x25D9}, {0x0B, 0x2642}, {0x0C, 0x2640},
      {0x0D, 0x266A}, {0x0E, 0x266B}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x12, 0x2195},
      {0x13, 0x203C}, {0x14, 0x00B6}, {0x15, 0x00A7}, {0x16, 0x25AC}, {0x17, 0x21A8}, {0x18, 0x2191},
      {0x19, 0x2193}, {0x1A, 0x2192}, {0x1B, 0x2190}, {0x1C, 0x221F}, {0x1D, 0x2194}, {0x1E, 0x25B2},
      {0x1F, 0x25BC}, {0x7F, 0x2302},
  };
  for (const auto& [code, glyph] : graphics) {
    EXPECT_EQ(cp437Glyph(code), glyph) << "byte " << int{code};
  }
  EXPECT_EQ(cp437Glyph(0x00), U' ');
}

// Gives 0xFFFD for a wrong length, lead or continuation byte; no glyph in the table has that
// value, so a bad encoding cannot match.
char32_t decodeUtf8(std::string_view bytes) {
  // Through unsigned char first: where char is signed, 0xC2 would otherwise widen to 0xFFFFFFC2.
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (bytes.size()) {
    case 1: return b(0) < 0x80 ? b(0) : 0xFFFD;
    case 2: return (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80 ? ((b(0) & 0x1F) << 6) | (b(1) & 0x3F) : 0xFFFD;
    case 3:
      return (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80
                 ? ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)
                 : 0xFFFD;
    default: return 0xFFFD;
  }
}

TEST(Cp437Glyphs, TheUtf8FormIsTheShortestEncodingOfTheGlyph) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view utf8 = cp437Utf8(static_cast<unsigned char>(code));
    const char32_t glyph = cp437Glyph(static_cast<unsigned char>(code));
    EXPECT_EQ(decodeUtf8(utf8), glyph) << "byte " << code;
    // The decoder accepts overlong forms, so the length is checked apart: byte 0x9B is U+00A2 and
    // needs two bytes, C2 A2.
    EXPECT_EQ(utf8.size(), glyph < 0x80 ? 1u : glyph < 0x800 ? 2u : 3u) << "byte " << code;
  }
}

}  // namespace
}  // namespace quorlin::screen
