#include "textio/line_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorlin {
namespace {

struct Found {
  std::size_t end;                  // offset of the first line byte, or the size
  std::vector<std::size_t> marks;   // offsets of the marked byte before it
  bool operator==(const Found&) const = default;
};

// The rule read plainly: one byte at a time.
Found byteByByte(const std::string& s, std::size_t from, char mark) {
  Found found{s.size(), {}};
  for (std::size_t k = from; k < s.size(); ++k) {
    const unsigned char b = static_cast<unsigned char>(s[k]);
    if (b == 13 || b == 10 || b == 0 || b == 26) {
      found.end = k;
      break;
    }
    if (s[k] == mark) found.marks.push_back(k);
  }
  return found;
}

using Search = decltype(&findLineBytePortable);

Found search(Search find, const std::string& s, std::size_t from, unsigned char mark) {
  // A copy of exactly the text's size, so a read outside it is seen by the
  // sanitizer build.
  std::vector<unsigned char> bytes(s.begin(), s.end());
  const unsigned char* const base = bytes.data();
  ByteMarks marks;
  marks.byte = mark;
  marks.count = 0;
  const unsigned char* end = find(base + from, base + bytes.size(), &marks, base);
  Found found{static_cast<std::size_t>(end - base), {}};
  for (std::size_t k = 0; k < marks.count; ++k) found.marks.push_back(marks.at[k]);
  // Without marks the end is the same.
  EXPECT_EQ(find(base + from, base + bytes.size(), nullptr, nullptr), end);
  return found;
}

const struct {
  const char* name;
  Search find;
} kSearches[] = {{"SSE2 or NEON where built", findLineByte}, {"portable", findLineBytePortable}};

// Ordinary text with the bytes that matter anywhere in it, among them the
// ones the two comparisons of the fast search border on: 31, 32, 0x9B, 0xDB.
TEST(FindLineByte, AgreesWithAByteByByteSearch) {
  const char rare[] = {'\r', '\n', '\0', '\x1A', '[', '[', '[', '\t', '\x1b', '\x1f', ' ',
                       '\x80', '\xFF', '\x9B', '\xDB', ']', '{', 'Z'};
  std::mt19937 random(26);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof rare - 1);
  std::uniform_int_distribution<std::size_t> length(0, 100);
  std::uniform_int_distribution<int> odds(0, 99);
  for (int k = 0; k < 30000; ++k) {
    const int density = k % 4 == 0 ? 50 : k % 4 == 1 ? 10 : 2;
    std::string text;
    const std::size_t size = length(random);
    for (std::size_t b = 0; b < size; ++b) text += odds(random) < density ? rare[pick(random)] : 'q';
    const std::size_t from = size == 0 ? 0 : random() % (size + 1);
    const Found expected = byteByByte(text, from, '[');
    for (const auto& s : kSearches) {
      ASSERT_EQ(search(s.find, text, from, '['), expected) << s.name << " case " << k;
    }
  }
}

TEST(FindLineByte, FindsEveryMarkOfALongRun) {
  // Marks in every one of 16 positions of a piece, and the end in the last
  // piece shorter than 16 bytes.
  for (std::size_t size = 0; size < 70; ++size) {
    const std::string text = std::string(size, '[') + "\r";
    const Found expected = byteByByte(text, 0, '[');
    for (const auto& s : kSearches) ASSERT_EQ(search(s.find, text, 0, '['), expected) << s.name << size;
  }
}

TEST(MarkBytes, NotesEveryMarkWhateverLiesBetween) {
  const std::string text = std::string("[a\r[\n\0[", 7) + std::string(40, 'x') + "\x1A[";
  std::vector<std::size_t> expected;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '[') expected.push_back(k);
  }
  for (const auto& s : kSearches) {
    ByteMarks marks;
    marks.byte = '[';
    markBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), marks, s.find);
    std::vector<std::size_t> found(marks.at, marks.at + marks.count);
    EXPECT_EQ(found, expected) << s.name;
  }
}

// Every way of flagging built in for this processor against the rule read
// plainly, on the bytes the comparisons border on and on random ones, for
// every count of words up to a block and a half.
TEST(FlagBytes, EveryWayFlagsExactlyTheControlBytesAndTheMark) {
  NamedFlagging ways[4];
  const std::size_t count = flaggingsBuiltIn(ways);
  const unsigned char edges[] = {0, 1, 9, 10, 13, 26, 27, 31, 32, 33, '[', '[' - 1, '[' + 1, '{',
                                 0x7F, 0x80, 0x9B, 0xA0, 0xDB, 0xDF, 0xE0, 0xFF};
  std::mt19937 random(437);
  for (int round = 0; round < 400; ++round) {
    const std::size_t words = static_cast<std::size_t>(round % 13);
    // Exactly the bytes of the words, so a read past them is seen by the
    // sanitizer build.
    std::vector<unsigned char> bytes(words * kFlagWordBytes);
    for (auto& b : bytes) {
      b = round % 3 == 0 ? static_cast<unsigned char>(random()) : round % 3 == 1 ? edges[random() % sizeof edges]
                                                                                 : static_cast<unsigned char>('a' + random() % 26);
    }
    const unsigned char mark = round % 5 == 0 ? static_cast<unsigned char>(32 + random() % 224) : '[';
    std::vector<std::uint64_t> expected(words, 0);
    bool high = false;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] < 32 || bytes[k] == mark) expected[k / kFlagWordBytes] |= std::uint64_t{1} << (k % kFlagWordBytes);
      high = high || bytes[k] > 127;
    }
    for (std::size_t w = 0; w < count; ++w) {
      std::vector<std::uint64_t> flags(words, 0x5555);
      EXPECT_EQ(ways[w].flag(bytes.data(), words, mark, flags.data()), high) << ways[w].name << " round " << round;
      ASSERT_EQ(flags, expected) << ways[w].name << " round " << round;
    }
  }
  // The one the program uses is among them.
  std::uint64_t flags = 0;
  const std::vector<unsigned char> word(kFlagWordBytes, '\r');
  EXPECT_FALSE(flagBytes(word.data(), 1, '[', &flags));
  EXPECT_EQ(flags, ~std::uint64_t{0});
}

// A single byte above 127 at each offset of a word, and of each word of a
// block, among bytes that are all below it and flag nothing: each way tells
// of it, whichever part of its word (a half of 32 bytes, a quarter of 16)
// holds it, and flags nothing for it.
TEST(FlagBytes, EveryWayTellsOfASingleHighByteWhereverItLies) {
  NamedFlagging ways[4];
  const std::size_t count = flaggingsBuiltIn(ways);
  const unsigned char highs[] = {0x80, 0xA9, 0xC3, 0xFF};
  constexpr std::size_t kBlockWords = 512 / kFlagWordBytes;  // a reader's block
  for (const std::size_t words : {std::size_t{1}, kBlockWords}) {
    for (std::size_t at = 0; at < words * kFlagWordBytes; ++at) {
      std::vector<unsigned char> bytes(words * kFlagWordBytes, 'a');
      bytes[at] = highs[at % sizeof highs];
      for (std::size_t w = 0; w < count; ++w) {
        std::vector<std::uint64_t> flags(words, 0x5555);
        EXPECT_TRUE(ways[w].flag(bytes.data(), words, '[', flags.data()))
            << ways[w].name << ", " << words << " words, high byte at " << at;
        EXPECT_EQ(flags, std::vector<std::uint64_t>(words, 0))
            << ways[w].name << ", " << words << " words, high byte at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace quorlin
