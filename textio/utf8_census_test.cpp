#include "textio/utf8_census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace quorlin {
namespace {

// The census of `text` read as a reader reads it: in blocks of `blockSize`
// bytes, none after the one that holds a Ctrl-Z. With `exact`, each block
// is said to hold a high byte only when it does, as the reader's flags
// tell; otherwise every block may.
Utf8Census censusOf(const std::string& text, std::size_t blockSize, bool exact = true) {
  Utf8Census census;
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    const std::size_t size = std::min(blockSize, text.size() - at);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + at);
    const bool high = !exact || std::any_of(bytes, bytes + size, [](unsigned char b) { return b > 127; });
    census.note(bytes, size, high);
    if (std::memchr(text.data() + at, '\x1A', size) != nullptr) break;
  }
  return census;
}

TEST(Utf8Census, TakesTextForUtf8OnlyWhenEveryHighByteIsInAValidSequence) {
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
    std::size_t sequences;  // when taken for UTF-8
  } cases[] = {
      {"plain ASCII", "Hello, board!", false, 0},
      {"three accented letters", "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", true, 4},
      {"box drawing", "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80", true, 3},
      {"a byte-order mark and two more", "\xEF\xBB\xBF" "a\xC3\xA9\xC3\xA9", true, 3},
      {"a four-byte sequence and two more", "\xF0\x9F\x98\x80\xC3\xA9\xC3\xA9", true, 3},
      {"two are not several", "Caf\xC3\xA9 \xC3\xA9", false, 0},
      {"one stray byte spoils it", "\xC3\xA9\xC3\xA9\xC3\xA9\x82", false, 0},
      {"code page 437 shades and blocks", "\xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0", false, 0},
      {"code page 437 double rule", std::string(40, '\xCD'), false, 0},
      {"code page 437 box corner and rule", "\xC9\xCD\xCD\xBB \xC8\xCD\xCD\xBC", false, 0},
      {"code page 437 light rule with shade: valid pairs, then a lone one", "\xC4\xB0\xC4\xB0\xC4\xB0\xC4",
       false, 0},
      {"code page 437 accented text", "Caf\x82 cr\x8Ame", false, 0},
      {"overlong form", "\xC0\xAF\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
      {"overlong three-byte form", "\xE0\x80\xAF\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
      {"surrogate", "\xED\xA0\x80\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
      {"cut short at the end", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x94", false, 0},
      {"cut short by a line end", "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\r\n", false, 0},
      {"continuation without a lead", "\x80\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
      {"past the vector width", std::string(40, 'x') + "\xC3\xA9" + std::string(20, 'y') + "\xC3\xA9\xC3\xA9",
       true, 3},
      {"code page 437 after a Ctrl-Z is no text", "\xC3\xA9\xC3\xA9\xC3\xA9\x1A\xB0\xB1\xB2", true, 3},
      {"nor is UTF-8 after it", "plain\x1A\xC3\xA9\xC3\xA9\xC3\xA9", false, 0},
  };
  for (const auto& c : cases) {
    // Every block size, so sequences and words fall across block edges.
    for (std::size_t block = 1; block <= c.bytes.size() + 1; ++block) {
      const Utf8Census census = censusOf(c.bytes, block);
      ASSERT_EQ(census.looksUtf8(), c.utf8) << c.name << ", blocks of " << block;
      if (c.utf8) {
        ASSERT_EQ(census.sequences(), c.sequences) << c.name << ", blocks of " << block;
      }
      // A block said to hold a high byte that holds none is walked for
      // nothing.
      const Utf8Census walked = censusOf(c.bytes, block, false);
      ASSERT_EQ(walked.looksUtf8(), c.utf8) << c.name << ", blocks of " << block << ", every one walked";
      ASSERT_EQ(walked.sequences(), census.sequences()) << c.name << ", blocks of " << block << ", every one walked";
    }
  }
}

TEST(Utf8Census, SeesAByteOrderMarkOnlyAtTheStart) {
  EXPECT_TRUE(censusOf("\xEF\xBB\xBF" "text", 512).byteOrderMark());
  EXPECT_FALSE(censusOf("text \xEF\xBB\xBF", 512).byteOrderMark());
  EXPECT_FALSE(censusOf("\xEF\xBB", 512).byteOrderMark());
}

}  // namespace
}  // namespace quorlin
