/*
 * Pins the folding of names to the 26 ASCII letters, first with chosen bytes and names, then with
 * every pair of byte values.
 */
#include "textio/file_names.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(FoldCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(foldCase('a'), 'A');
  EXPECT_EQ(foldCase('z'), 'Z');
  EXPECT_EQ(foldCase('A'), 'A');
  // '[', '`' and '{' sit directly beside the letter ranges, where a bound that is off by one would
  // show.
  EXPECT_EQ(foldCase('['), '[');
  EXPECT_EQ(foldCase('`'), '`');
  EXPECT_EQ(foldCase('{'), '{');
  for (int byte = 128; byte < 256; ++byte) {
    // Where char is signed these values are negative, and they must still come back unchanged.
    EXPECT_EQ(foldCase(static_cast<char>(byte)), static_cast<char>(byte)) << byte;
  }
  EXPECT_TRUE(equalFolded("News.Ans", "NEWS.ANS"));
  EXPECT_FALSE(equalFolded("News.Ans", "News.An"));
  EXPECT_FALSE(equalFolded("\x84.TXT", "\x8E.TXT"));  // ä and Ä in code page 437
  EXPECT_EQ(upperCased("News.Ans"), "NEWS.ANS");
}

TEST(FoldCase, NamesMatchOnlyWhereTheyDifferInTheCaseOfALetter) {
  // Every pair of bytes, in a name and alone: only a-z against A-Z folds.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // Capitals lie 32 below small letters: 'a' is 97 and 'A' is 65. The rule is worked out here
      // without foldCase, so the test does not check the function against itself.
      const bool sameLetter = (a >= 'a' && a <= 'z' && b == a - 32) || (b >= 'a' && b <= 'z' && a == b - 32);
      const char x = static_cast<char>(a), y = static_cast<char>(b);
      const std::string inX{'N', x, '.', 'T', 'X', 'T'}, inY{'N', y, '.', 'T', 'X', 'T'};
      ASSERT_EQ(equalFolded(std::string(1, x), std::string(1, y)), a == b || sameLetter) << a << " and " << b;
      ASSERT_EQ(equalFolded(inX, inY), a == b || sameLetter) << a << " and " << b << " in a name";
    }
  }
}

}  // namespace
}  // namespace quorlin
