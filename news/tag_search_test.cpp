/*
 * Checks `tagWordBefore` against hand-picked cases and against `plainly`, a slow search that is
 * easy to verify by eye. Both answers are reduced to one number, the index where the word starts
 * or kNoTag, so they compare directly.
 */
#include "news/tag_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "textio/file_names.h"

namespace quorlin {
namespace {

// The tag word ending at `bracket`, read plainly: each word compared letter
// by letter after folding a-z to A-Z.
constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

// The words end in different letters (R, E, T), so at most one can match and the order of trying
// them does not matter.
std::size_t plainly(const std::string& s, std::size_t bracket) {
  for (const std::string word : {"COLOUR", "DATE", "SUBJECT"}) {
    // Without this the unsigned subtraction would wrap: with `bracket` 3, DATE would start at 3 -
    // 4.
    if (bracket < word.size()) continue;
    const std::size_t from = bracket - word.size();
    bool same = true;
    for (std::size_t k = 0; k < word.size(); ++k) same = same && foldCase(s[from + k]) == word[k];
    if (same) return from;
  }
  return kNoTag;
}

std::size_t startOf(const std::string& s, std::size_t bracket) {
  const TagStart found = tagWordBefore(s.data(), bracket);
  return found.word == TagWord::kNone ? kNoTag : found.index;
}

TEST(TagWordBefore, TellsWhichTagWordEndsInTheBracket) {
  const struct {
    std::string text;
    std::size_t expected;
  } cases[] = {
      {"COLOUR[", 0},   {"xcolour[", 1},   {"CoLoUr[", 0},  {"COLOR[", kNoTag}, {"OLOUR[", kNoTag},
      {"DATE[", 0},     {"  date[", 2},    {"ATE[", kNoTag}, {"SUBJECT[", 0},   {"UBJECT[", kNoTag},
      {"xSuBjEcT[", 1}, {"[", kNoTag},     {"DAT[", kNoTag}, {"D\xC1TE[", kNoTag},
      {"COLOU\xD2[", kNoTag},              // 0xD2 is no R, whatever bit 5 says
      {"SUBJEC\xF4[", kNoTag},
  };
  // OLOUR[ has its bracket at 5, too early for six letters; behind the ten digits six bytes fit,
  // and the 9 must be refused as a C.
  for (const auto& c : cases) {
    EXPECT_EQ(startOf(c.text, c.text.size() - 1), c.expected) << c.text;
    // The same with other bytes before it.
    EXPECT_EQ(startOf("0123456789" + c.text, c.text.size() + 9), c.expected == kNoTag ? kNoTag : c.expected + 10)
        << c.text;
  }
}

TEST(TagWordBefore, AgreesWithAPlainReadingOnRandomText) {
  // The high bytes are C, O, c, o, R and r with the top bit set: near misses for a comparison that
  // masks bits.
  const std::string letters = "COLURDATESUBJcoluredatesubj[\xC3\xCF\xE3\xEF\xD2\xF2@`";
  std::mt19937 random(1995);
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  for (int k = 0; k < 50000; ++k) {
    std::string text;
    // One to 14 bytes, bracket included, so some texts are too short for any word.
    const std::size_t size = 1 + random() % 14;
    for (std::size_t b = 0; b + 1 < size; ++b) text += letters[pick(random)];
    text += '[';
    ASSERT_EQ(startOf(text, text.size() - 1), plainly(text, text.size() - 1)) << text;
  }
}

}  // namespace
}  // namespace quorlin
