/*
 * Checks how bytes with control codes and escape sequences become pages of coloured rows on a
 * screen of 25 rows by 80 columns. The screen passes its results to a ScreenRecorder, whose pages,
 * rows, pauses and colours the tests then read. Most tests run a complete string through screenOf;
 * those about timing or split input hold a screen themselves, call feed one or more times and then
 * finish, which hands on the rows still showing. Warnings are kept by the screen, apart from what
 * it draws.
 */
#include "screen/caller_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_recorder.h"

namespace quorlin::screen {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// One row of the layout table. Only text is compared here, so a wrong colour passes; the colour
// test below covers that.
struct LayoutCase {
  const char* what;
  // A std::string rather than a C string, so that a case can hold a 0x00 byte by giving its
  // length.
  std::string bytes;
  // An empty inner list is a page with no rows, which differs from a page holding one empty row,
  // {""}.
  Pages pages;
};

// Exactly fills a row. The cursor then stays in the last column with a wrap pending, which the
// next glyph carries out and a CR or a cursor move cancels.
const std::string k80(80, 'x');

TEST(CallerScreen, LaysOutRowsAndPagesAsAPcTerminal) {
  // Adjacent literals such as "\x07" "B" must stay split: a hex escape takes in every hex digit
  // that follows, so joined they would be one escape, \x07B. In that case B lands in column 1, BS
  // steps back onto it, C overwrites it, and TAB goes from column 2 to 8, leaving six blanks
  // before D.
  const LayoutCase cases[] = {
      {"nothing at all is one empty page", "", {{}}},
      {"CR LF ends a row; the row after it exists", "AB\r\nC", {{"AB", "C"}}},
      {"a line end at the end leaves an empty row", "AB\r\n", {{"AB", ""}}},
      {"a full row and CR LF make no blank row", k80 + "\r\nC", {{k80, "C"}}},
      {"the 81st glyph wraps", k80 + "yz", {{k80, "yz"}}},
      {"CR after a full row cancels the wrap", k80 + "\rA", {{"A" + k80.substr(1)}}},
      {"CR goes back and overwrites", "ABC\rX", {{"XBC"}}},
      {"LF alone keeps the column", "AB\nC", {{"AB", "  C"}}},
      {"LF after a full row stays in the last column", k80 + "\nC", {{k80, std::string(79, ' ') + "C"}}},
      {"FF starts a page at home", "A\r\n\fB", {{"A", ""}, {"B"}}},
      {"FF at once ends an empty first page", "\fB", {{}, {"B"}}},
      {"two FFs make an empty page between", "A\f\fB", {{"A"}, {}, {"B"}}},
      {"the pause code draws nothing", "Go \x01!\r\n", {{"Go !", ""}}},
      {"other control bytes are glyphs", std::string("\x11\x00\x7F\x02", 4), {{std::string("\x11\x00\x7F\x02", 4)}}},
      {"BEL draws nothing, BS steps back, TAB goes to the next multiple of 8", "A\x07" "B\bC\tD", {{"AC      D"}}},
      {"BS stops at column 0", "\b\bA", {{"A"}}},
      {"TAB never passes the last column, and keeps a pending wrap", std::string(78, 'x') + "\tY\tZ",
       {{std::string(78, 'x') + " Y", "Z"}}},
      {"erase and scroll fill with the background alone", "\x1b[1;33;44m\x1b[KA\x1b[0;1;31mB\x1b[K",
       {{"AB"}}},
      {"colour codes draw nothing", "\x1b[1;33mA\x1b[0mB\x1b[m", {{"AB"}}},
      {"cursor forward stands for spaces", "A\x1b[3CB\x1b[CC\x1b[0CD", {{"A   B C D"}}},
      {"cursor forward stops at the last column", "A\x1b[200CBC", {{"A" + std::string(78, ' ') + "B", "C"}}},
      {"cursor back overwrites, and stops at column 0", "ABC\x1b[2DX\x1b[9DY", {{"YXC"}}},
      {"cursor up overdraws the row above", "one\r\ntwo\x1b[AX\x1b[5AY", {{"oneXY", "two"}}},
      {"cursor down keeps the column", "ab\x1b[2Bc", {{"ab", "", "  c"}}},
      {"a position is 1-based, its missing parts 1", "abc\r\n\x1b[3;5HX\x1b[HY\x1b[;2fZ", {{"YZc", "", "    X"}}},
      {"a position is clamped at the edges", "\x1b[99;99HX\x1b[0;0HY",
       {{"Y", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
         std::string(79, ' ') + "X"}}},
      {"ESC[s and ESC[u save and restore the place", "ab\x1b[s\r\ncd\x1b[uX", {{"abX", "cd"}}},
      {"ESC 7 and ESC 8 too", "ab\x1b" "7\r\ncd\x1b" "8X", {{"abX", "cd"}}},
      {"erase to the end of the row", "abcdef\x1b[3D\x1b[K", {{"abc"}}},
      {"erase to the start of the row, the cursor's cell too", "abcdef\x1b[3D\x1b[1K", {{"    ef"}}},
      {"erase the row", "abcdef\x1b[2KX", {{"      X"}}},
      {"erase below", "one\r\ntwo\r\nsix\x1b[2A\x1b[2D\x1b[J", {{"o", "", ""}}},
      {"erase above", "one\r\ntwo\x1b[2D\x1b[1J", {{"", "  o"}}},
      {"ESC[2J begins a new page at home", "A\r\nB\x1b[2JC", {{"A", "B"}, {"C"}}},
      {"ESC[2J on a page still empty begins none", "\x1b[2JC\f\x1b[2JD", {{"C"}, {"D"}}},
      {"without the wrap the last column takes each glyph", "\x1b[?7l" + k80 + "yz\x1b[?7h\r\nA",
       {{std::string(79, 'x') + "z", "A"}}},
      {"ANSI.SYS's own wrap codes", "\x1b[=7l" + k80 + "y\x1b[=7h\r\n" + k80 + "z",
       {{std::string(79, 'x') + "y", k80, "z"}}},
      {"a move cancels the pending wrap", k80 + "\x1b[DY" + "\x1b[CZ", {{std::string(78, 'x') + "YZ"}}},
      {"other well-formed sequences draw nothing", "\x1b[?25lA\x1b[6nB\x1b[0 qC", {{"ABC"}}},
      {"ESC without [ is drawn", "\x1b" "A", {{"\x1b" "A"}}},
      {"an unfinished sequence at the end is drawn", "A\x1b[1;3", {{"A\x1b[1;3"}}},
      {"a sequence cut by a line end is drawn, the line end acts", "\x1b[1\r\nB", {{"\x1b[1", "B"}}},
      {"a colour code the terminal does not know changes nothing", "\x1b[1;2;38mA", {{"A"}}},
  };
  for (const LayoutCase& c : cases) {
    // EXPECT rather than ASSERT, so one failing case does not hide the later ones.
    EXPECT_EQ(screenOf(c.bytes).texts(), c.pages) << c.what;
  }
}

// Follows when rows are handed on, which the finished result alone cannot show.
TEST(CallerScreen, ARowLeavesTheScreenWhenItScrollsOffTheTopOrItsPageEnds) {
  std::string news;
  std::vector<std::string> rows;
  for (int i = 0; i < 30; ++i) {
    // The line end goes before a row, not after it: one after L29 would scroll a sixth row off.
    news += (i ? "\r\nL" : "L") + std::to_string(i);
    rows.push_back("L" + std::to_string(i));
  }
  ScreenRecorder r;
  // The recorder is declared first because the screen reports to it until finish, and the test
  // reads it between feeds.
  CallerScreen screen(r);
  const auto feed = [&](const std::string& bytes) {
    screen.feed({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  };
  feed(news);
  // Rows 0-4 have scrolled off: they are handed on, the 25 others stay.
  ASSERT_EQ(r.texts(), (Pages{{rows.begin(), rows.begin() + 5}}));
  // A move up reaches the top row the screen still shows, not one above.
  feed("\x1b[99AX\x1b[24BY");
  // The cursor stood in column 3, after L29. Moving up 99 stops at L5, where X lands in column 3
  // and leaves column 2 blank; moving down 24 returns to L29 with the cursor in column 4, so Y
  // also follows one blank.
  rows[5] += " X";
  rows[29] += " Y";
  feed("\x01");
  // The pause reports the cursor's row while that row is still on the screen and can change.
  ASSERT_EQ(r.pages[0].pauses, std::vector<std::string>{rows[29]});
  screen.finish();
  EXPECT_EQ(r.texts(), Pages{rows});
}

TEST(CallerScreen, ColourCodesGiveTheCellsTheirColours) {
  // The expected colour is foreground 0-15, background 0-7 and blink. Bold adds 8 to the
  // foreground after any reversal: 1;7;32;41 swaps green 2 and red 1, then gives 1 + 8 = 9 on 2.
  // Conceal (8) makes the foreground equal the background in force, without the 8.
  struct ColourCase {
    const char* codes;
    Colour colour;
  };
  const ColourCase cases[] = {
      {"", {7, 0, false}},
      {"\x1b[1;36m", {14, 0, false}},
      {"\x1b[0;36m", {6, 0, false}},
      {"\x1b[1m\x1b[0;34m", {4, 0, false}},
      {"\x1b[33;44m", {3, 4, false}},
      {"\x1b[1;5;31;47m", {9, 7, true}},
      {"\x1b[7m", {0, 7, false}},
      {"\x1b[1;7;32;41m", {9, 2, false}},
      {"\x1b[1;32m\x1b[m", {7, 0, false}},
      {"\x1b[;1m", {15, 0, false}},
      {"\x1b[1;2;38;58m", {15, 0, false}},
      {"\x1b[1;5;7;31;44m\x1b[22;25;27m", {1, 4, false}},
      {"\x1b[1;33;44m\x1b[39;49m", {15, 0, false}},
      {"\x1b[1;33;44;8m", {4, 4, false}},
      {"\x1b[1;33;44;7;8m", {3, 3, false}},
      {"\x1b[33;8;28m", {3, 0, false}},
  };
  for (const ColourCase& c : cases) {
    // The one glyph drawn after the codes carries the colour they left in force.
    const ScreenRecorder r = screenOf(std::string(c.codes) + "A");
    ASSERT_EQ(r.pages.at(0).rows.size(), 1u) << c.codes;
    EXPECT_EQ(r.pages[0].rows[0].at(0).colour, c.colour) << ScreenRecorder::text(r.pages[0].rows[0]);
  }
}

TEST(CallerScreen, ThePauseHandsOnTheRowAsFarAsItIsDrawn) {
  // The first page is ended by the form feed, the second by the end of the input.
  const ScreenRecorder r = screenOf("one\r\n\x1b[1mPress\x01\r\n\ftwo\x01");
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].pauses, std::vector<std::string>{"Press"});
  EXPECT_EQ(r.pages[1].pauses, std::vector<std::string>{"two"});
  EXPECT_TRUE(r.pages[0].ended && r.pages[1].ended);
  EXPECT_EQ(r.pages[1].number, 2);
}

TEST(CallerScreen, BytesSplitAnywhereGiveTheSameScreen) {
  // Among them the longest colour code there is, and one byte longer.
  std::string longest = "\x1b[";
  while (longest.size() < 40) longest += "1;";
  // The repeated part is 2 + 19 * 2 = 40 bytes, so the first code has 41 with its m and the second
  // 42. The text also ends in a lone ESC, which is settled only at finish.
  const std::string news = "\x1b[1;37mHead\x1b[0m\r\n" + k80 + "\r\n\x1b[2J\x1b[0;36mbody\x01\r\n" + longest +
                           "m1" + longest + "0m2\f\x1b[5;44mX\x1b";
  std::vector<ScreenWarning> whole;
  const ScreenRecorder expected = screenOf(news, &whole);
  for (std::size_t cut = 0; cut <= news.size(); ++cut) {
    // Three pieces, any of which may be empty. The first cut visits every offset; the second moves
    // in steps of 7 from there, starting with an empty middle piece.
    for (std::size_t second = cut; second <= news.size(); second += 7) {
      ScreenRecorder r;
      CallerScreen screen(r);
      const auto* bytes = reinterpret_cast<const unsigned char*>(news.data());
      screen.feed({bytes, cut});
      screen.feed({bytes + cut, second - cut});
      screen.feed({bytes + second, news.size() - second});
      screen.finish();
      ASSERT_EQ(r.texts(), expected.texts()) << "cut at " << cut << " and " << second;
      // Texts carry no colours, so the cells of the second page, which holds the long codes, are
      // compared whole.
      ASSERT_EQ(r.pages[1].rows, expected.pages[1].rows) << "cut at " << cut << " and " << second;
      // A sequence split between feeds must neither lose its warning nor give two.
      ASSERT_EQ(screen.warnings().size(), whole.size()) << "cut at " << cut << " and " << second;
    }
  }
}

TEST(CallerScreen, WarnsOnceOfEachSequenceItCannotShowWithItsCount) {
  std::vector<ScreenWarning> warnings;
  screenOf("A\x1b[?25l\r\n\x1b[?25l\x1b[6n\x1b[2J\x1b[10;5H\x1b" "c\x1b[31", &warnings);
  // Five sequences are warned of, but the two ESC[?25l share an entry. ESC[2J and ESC[10;5H are
  // acted on and give none.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0].what, "ESC[?25l does nothing on a caller's screen: left out");
  // The offset is that of the first occurrence, counted from 0: the ESC right after A.
  EXPECT_EQ(warnings[0].offset, 1u);
  EXPECT_EQ(warnings[0].count, 2u);
  EXPECT_EQ(warnings[1].what, "ESC[6n does nothing on a caller's screen: left out");
  EXPECT_EQ(warnings[2].what, "ESC (ESC without [): shown as text");
  EXPECT_EQ(warnings[3].what, "ESC[31 (an unfinished escape sequence): shown as text");

  std::string many;
  for (int i = 0; i < 40; ++i) many += "\x1b[" + std::to_string(i + 100) + "n";
  screenOf(many, &warnings);
  // Forty different sequences: 16 get entries of their own and the last entry counts the other 40
  // - 16 = 24. The vector still held four warnings, so this size also needs screenOf to replace
  // its contents.
  ASSERT_EQ(warnings.size(), 17u);
  EXPECT_EQ(warnings.back().count, 24u);
}

TEST(CallerScreen, AnOverlongSequenceIsTextAndEndsThere) {
  // 63 bytes, beyond the longest sequence the screen gathers, yet short enough for one row. Its
  // ESC and final m must be drawn too.
  const std::string sequence = "\x1b[" + std::string(60, '1') + "m";
  const ScreenRecorder r = screenOf(sequence);
  std::string drawn;
  for (const auto& row : r.pages[0].rows) drawn += ScreenRecorder::text(row);
  EXPECT_EQ(drawn, sequence);
}

}  // namespace
}  // namespace quorlin::screen
