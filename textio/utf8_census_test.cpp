#include "textio/utf8_census.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace quorlin {
namespace {

// A block buffer as a reader has one: aligned, and holding what earlier
// blocks left past the bytes of the current one.
struct Block {
  alignas(Utf8Census::kAlignment) std::array<unsigned char, 512> bytes{};
};

// The census of `text` read as a reader reads it: in blocks of `blockSize`
// bytes, none after the one that holds a Ctrl-Z.
Utf8Census censusOf(const std::string& text, std::size_t blockSize) {
  Utf8Census census;
  Block block;
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    const std::size_t size = std::min(blockSize, text.size() - at);
    std::memcpy(block.bytes.data(), text.data() + at, size);
    census.note(block.bytes.data(), size, block.bytes.size());
    if (std::memchr(text.data() + at, '\x1A', size) != nullptr) break;
  }
  return census;
}

// The same, the blocks following one another in a larger buffer from
// `offset` on, at whatever alignment that gives them, as a reader that keeps
// a line where it lies reads them.
Utf8Census censusAnywhere(const std::string& text, std::size_t blockSize, std::size_t offset) {
  Utf8Census census;
  struct {
    alignas(Utf8Census::kAlignment) std::array<unsigned char, 1024> bytes;
  } buffer;
  buffer.bytes.fill(0xFF);  // high bytes around the text count for nothing
  std::memcpy(buffer.bytes.data() + offset, text.data(), text.size());
  for (std::size_t at = 0; at < text.size(); at += blockSize) {
    const std::size_t size = std::min(blockSize, text.size() - at);
    census.noteAnywhere(buffer.bytes.data() + offset + at, size);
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
      for (std::size_t offset = 0; offset < 2 * Utf8Census::kAlignment; ++offset) {
        const Utf8Census anywhere = censusAnywhere(c.bytes, block, offset);
        ASSERT_EQ(anywhere.looksUtf8(), c.utf8) << c.name << ", blocks of " << block << " from " << offset;
        ASSERT_EQ(anywhere.sequences(), census.sequences()) << c.name << ", blocks of " << block << " from " << offset;
      }
    }
  }
}

TEST(Utf8Census, SeesAByteOrderMarkOnlyAtTheStart) {
  EXPECT_TRUE(censusOf("\xEF\xBB\xBF" "text", 512).byteOrderMark());
  EXPECT_FALSE(censusOf("text \xEF\xBB\xBF", 512).byteOrderMark());
  EXPECT_FALSE(censusOf("\xEF\xBB", 512).byteOrderMark());
}

TEST(Utf8Census, FindsAHighByteAnywhereInTheRoom) {
  for (std::size_t room = 0; room <= 512; room += Utf8Census::kAlignment) {
    Block block;
    block.bytes.fill('a');
    EXPECT_FALSE(Utf8Census::hasHighByte(block.bytes.data(), room)) << room;
    for (std::size_t at = 0; at < room; ++at) {
      block.bytes[at] = 0x80;
      EXPECT_TRUE(Utf8Census::hasHighByte(block.bytes.data(), room)) << room << " bytes, the high one at " << at;
      block.bytes[at] = 'a';
    }
    // Past the room nothing counts.
    if (room < block.bytes.size()) block.bytes[room] = 0xFF;
    EXPECT_FALSE(Utf8Census::hasHighByte(block.bytes.data(), room)) << room;
  }
}

}  // namespace
}  // namespace quorlin
