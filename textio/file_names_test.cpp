#include "textio/file_names.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(FoldCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(foldCase('a'), 'A');
  EXPECT_EQ(foldCase('z'), 'Z');
  EXPECT_EQ(foldCase('A'), 'A');
  EXPECT_EQ(foldCase('['), '[');
  EXPECT_EQ(foldCase('`'), '`');
  EXPECT_EQ(foldCase('{'), '{');
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(foldCase(static_cast<char>(byte)), static_cast<char>(byte)) << byte;
  }
  EXPECT_TRUE(equalFolded("News.Ans", "NEWS.ANS"));
  EXPECT_FALSE(equalFolded("\x84.TXT", "\x8E.TXT"));  // ä and Ä in code page 437
  EXPECT_EQ(upperCased("News.Ans"), "NEWS.ANS");
}

}  // namespace
}  // namespace quorlin
