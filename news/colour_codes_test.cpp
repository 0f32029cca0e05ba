/*
 * Checks the code lookup and the palette it points into against escapes written out in full, so
 * that a shifted or swapped entry shows.
 */
#include "news/colour_codes.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(ColourCodes, MapsTheSixteenCodesWithTheYellowGreenSwaps) {
  const Palette palette = buildPalette();
  // Codes 08 to 15 repeat the colours of 00 to 07 with 1 in place of 0 before the semicolon.
  const struct {
    const char* code;
    const char* escape;
  } cases[] = {
      {"00", "\x1b[0;30m"}, {"01", "\x1b[0;34m"}, {"02", "\x1b[0;33m"}, {"03", "\x1b[0;36m"},
      {"04", "\x1b[0;31m"}, {"05", "\x1b[0;35m"}, {"06", "\x1b[0;32m"}, {"07", "\x1b[0;37m"},
      {"08", "\x1b[1;30m"}, {"09", "\x1b[1;34m"}, {"10", "\x1b[1;33m"}, {"11", "\x1b[1;36m"},
      {"12", "\x1b[1;31m"}, {"13", "\x1b[1;35m"}, {"14", "\x1b[1;32m"}, {"15", "\x1b[1;37m"},
  };
  for (const auto& c : cases) {
    const std::string* escape = colourForCode(palette, c.code[0], c.code[1]);
    ASSERT_NE(escape, nullptr) << c.code;
    EXPECT_EQ(*escape, c.escape) << c.code;
  }
}

TEST(ColourCodes, AnyOtherPairMatchesNothing) {
  const Palette palette = buildPalette();
  // "16" is made of allowed digits and fails on its number; "1 " and "0a" fail on the second
  // character, the others on the first.
  for (const char* pair : {"16", "99", " 1", "1 ", "ab", "0a", "-1", "\0\0"}) {
    EXPECT_EQ(colourForCode(palette, pair[0], pair[1]), nullptr) << pair;
  }
}

TEST(Palette, HoldsNormalBrightAndReset) {
  const Palette palette = buildPalette();
  EXPECT_EQ(palette.normalOf(Colour::kBlue), "\x1b[0;34m");
  EXPECT_EQ(palette.brightOf(Colour::kCyan), "\x1b[1;36m");
  EXPECT_EQ(palette.brightOf(Colour::kBlack), "\x1b[1;30m");
  EXPECT_EQ(palette.normalOf(Colour::kWhite), "\x1b[0;37m");
  EXPECT_EQ(palette.reset, "\x1b[0m");
}

}  // namespace
}  // namespace quorlin
