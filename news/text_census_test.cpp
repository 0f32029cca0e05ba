/*
 * Feeds hand-made findings about the news and its banner into a TextCensus and compares the advice
 * it words with the exact text expected. Each test fills a fresh census through its note calls,
 * then reads warnings(), and the last test also reads textLoss(), which reports a narrower set of
 * findings. Tests that need line numbers first bind a counter with countLinesBy and then move that
 * counter between notes. Screen widths are checked apart, through screenWidth, with no census
 * involved.
 */
#include "news/text_census.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlin {
namespace {

// Takes in the whole text with one note call on a new Utf8Census, so nothing carries over between
// texts. It covers the bytes' encoding only: the line-end flags are passed separately by the
// tests.
Utf8Census encodingOf(const std::string& text) {
  Utf8Census census;
  census.note(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
  return census;
}

TEST(TextCensus, CleanTextGivesNoWarning) {
  TextCensus census;
  // 80 columns is the widest body line that raises nothing; the next test uses 81 to cross the
  // limit.
  census.noteBody(80, 1);
  // The code page 437 art must not pass for UTF-8: B0, B1 and B2 are continuation bytes with no
  // lead byte, and DB is a lead byte followed by a space.
  census.noteBanner(false, true, encodingOf("\x1b[1;34m\xB0\xB1\xB2\xDB BANNER\r\n"));
  census.noteNews(false, true, encodingOf("COLOUR[11]Hello \xB0\xB1\xB2\xDB art \xCD\xCD\xCD\r\n"));
  EXPECT_EQ(census.warnings(), "");
}

TEST(TextCensus, WarnsOfEachTrap) {
  TextCensus census;
  census.noteBody(81, 2);
  census.noteBody(120, 5);
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the "ba"
  // of "banner" would join \xBF.
  census.noteBanner(true, false, encodingOf("\xEF\xBB\xBF" "banner\n"));
  // Three accented characters are enough for the UTF-8 warning in the news below, so its absence
  // for Head.Ans shows that this second call adds nothing.
  census.noteBanner(true, false, encodingOf("a later banner is not looked at \xC3\xA9\xC3\xA9\xC3\xA9"));
  census.noteNews(true, false, encodingOf("\xEF\xBB\xBF" "Caf\xC3\xA9\ncr\xC3\xA8me\n"));
  // News.TXT findings come first although the banner was noted before the news. The 3 characters
  // are the byte-order mark and the two accented letters; a mark alone, as in Head.Ans, brings no
  // second UTF-8 warning.
  EXPECT_EQ(census.warnings(),
            "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. Convert it with "
            "unix2dos -f News.TXT (package dos2unix), or set the editor to save CR LF line ends\n"
            "quorlin: warning: News.TXT begins with a UTF-8 byte-order mark, which callers see as three stray "
            "characters. Convert it with iconv -f UTF-8 -t CP437//TRANSLIT News.TXT >News.TXT.437 && mv "
            "News.TXT.437 News.TXT\n"
            "quorlin: warning: News.TXT is UTF-8, not code page 437 (3 characters of two bytes or more): "
            "callers see each as two or three stray characters. Convert it with iconv -f UTF-8 -t "
            "CP437//TRANSLIT News.TXT >News.TXT.437 && mv News.TXT.437 News.TXT\n"
            "quorlin: warning: News.TXT lines 2 and 5: 2 body lines pass the 80-column screen and wrap: with the "
            "20-space indent, a line's text has 60 columns, colour tags taking none\n"
            "quorlin: warning: Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end "
            "of the file. Convert it with unix2dos -f Head.Ans (package dos2unix), or set the editor to save CR "
            "LF line ends\n"
            "quorlin: warning: Head.Ans begins with a UTF-8 byte-order mark, which callers see as three stray "
            "characters. Convert it with iconv -f UTF-8 -t CP437//TRANSLIT Head.Ans >Head.Ans.437 && mv "
            "Head.Ans.437 Head.Ans\n");
}

TEST(TextCensus, CountsScreenColumns) {
  const struct {
    std::string line;
    // The furthest column reached, not where the cursor ends: "abcdef", three back, then X stays
    // 6. A tab goes to the next multiple of 8, so "abc", tab, x gives 9, but it stops at the last
    // column: 78 glyphs, tab, Y gives 80, and only a further glyph makes 81. An unfinished
    // sequence counts as text, so ESC[1;3 takes 5.
    std::size_t columns;
    // True for a form feed, an erase or a move to another row. Moves within the row leave it
    // false, even ESC[1;70H, which names row 1.
    bool movesCursor;
  } cases[] = {
      {"", 0, false},
      {"abc", 3, false},
      {"\tx", 9, false},
      {"abc\tx", 9, false},
      {"abcdefgh\tx", 17, false},
      {"\x1b[1;31mred\x1b[0m", 3, false},
      {"\x1b[2Jx", 1, true},
      {"\x1b[10;1Hx", 1, true},
      {"\x1b[1;3", 5, false},
      {"\xB0\xB1\xB2\xDB", 4, false},
      {"a\fb", 2, true},
      // Moves within the row: spaces as ESC[nC, overdraw after ESC[nD.
      {"\xDB\x1b[8C\xDB", 10, false},
      {"abcdef\x1b[3DX", 6, false},
      {"\x1b[1;70Hab", 71, false},
      {"ab\x1b[sXYZ\x1b[uQ\x1b" "7\x1b" "8", 5, false},
      {"\x1b[200Cab", 81, false},
      {"abc\b\bX\rY\a\x01", 3, false},
      {std::string(78, 'x') + "\tY", 80, false},
      {std::string(78, 'x') + "\tY\tZ", 81, false},
      {"\x1b[?7l" + std::string(90, 'x'), 80, false},
      {"\x1b[?25l\x1b[=7h\x1b[0 qab", 2, false},
      // Moves that leave the row, and erases.
      {"ab\x1b[A", 2, true},
      {"ab\x1b[2B", 2, true},
      {"ab\x1b[K", 2, true},
      {"ab\x1b[1J", 2, true},
  };
  for (const auto& c : cases) {
    const ScreenWidth width = screenWidth(c.line);
    EXPECT_EQ(width.columns, c.columns) << c.line;
    EXPECT_EQ(width.movesCursor, c.movesCursor) << c.line;
  }
}

TEST(TextCensus, ListsTheLinesOfEachSlipInTheOrderOfTheirFirst) {
  // The census reads this variable again at each note, so it has to outlive the census; declaring
  // it first ensures that.
  std::size_t line = 0;
  TextCensus census;
  census.countLinesBy(line);
  line = 4;
  census.note(Slip::kColourCode);
  line = 9;
  census.note(Slip::kColourCode);
  census.note(Slip::kColorSpelling);
  EXPECT_EQ(census.warnings(),
            "quorlin: warning: News.TXT lines 4 and 9: a COLOUR[ tag whose code is not two digits from 00 to 15 "
            "vanishes and sets no colour\n"
            "quorlin: warning: News.TXT line 9: COLOR[ is no tag (the colour tag is COLOUR[nn]): callers see it "
            "as text\n");
}

TEST(TextCensus, TallArticlesOnlyWhenWatched) {
  // Articles opening at lines 1, 25 and 30 of 60: 23, 4 and 30 body lines.
  for (const bool watched : {false, true}) {
    std::size_t line = 0;
    TextCensus census;
    census.countLinesBy(line);
    // Without this call the same articles yield no warning at all, so the height check is opt-in.
    if (watched) census.watchArticleHeight();
    for (const std::size_t opening : {1, 25, 30}) {
      line = opening;
      census.noteArticle(3);
    }
    // The last article has no later opening to close it, so its 30 body lines, 31 to 60, are known
    // only from this call.
    census.noteEnd(60);
    // 3 + 23 + 2 + 2 = 30 rows; 3 + 4 + 2 + 2 = 11; 3 + 30 + 2 = 35.
    EXPECT_EQ(census.warnings(), watched ? "quorlin: warning: News.TXT lines 1 and 30: the articles opened there "
                                           "are taller than the callers' 25-row screen (the first takes 30 rows)\n"
                                         : "")
        << watched;
  }
}

TEST(TextCensus, AnArticleOfTwentyFiveRowsFits) {
  std::size_t line = 1;
  TextCensus census;
  census.countLinesBy(line);
  census.watchArticleHeight();
  census.noteArticle(4);   // with a date: 4 rows before the body
  census.noteEnd(20);      // 19 body lines and the footer's 2: 25 rows
  EXPECT_EQ(census.warnings(), "");
  line = 21;
  census.noteArticle(4);
  census.noteEnd(41);      // 20 body lines: 26 rows
  // Checks only that some warning appears; the wording is covered by the test above.
  EXPECT_NE(census.warnings(), "");
}

TEST(TextCensus, AdviceInTheHostsWords) {
  TextCensus census;
  census.noteNews(true, false, encodingOf("a\nb\n"));
  EXPECT_EQ(census.warnings(AdviceStyle::kWindows),
            "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. Where Notepad's "
            "status bar offers Windows (CRLF) line ends, choose them and save; otherwise in PowerShell: "
            "$e=[Text.Encoding]::GetEncoding(28591); $f=\"$PWD\\News.TXT\"; [IO.File]::WriteAllText($f, "
            "([IO.File]::ReadAllText($f,$e) -replace \"\\r?\\n\",\"`r`n\"), $e)\n");
  // Second reading of the same census in another style: warnings() must leave the findings in
  // place.
  EXPECT_EQ(census.warnings(AdviceStyle::kUnix),
            "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. Convert it with "
            "unix2dos -f News.TXT (package dos2unix), or set the editor to save CR LF line ends\n");
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// Only what loses or hides text is text lost; the cosmetic findings warn
// and lose nothing.
TEST(TextCensus, TellsTheFindingsThatLoseTextFromTheCosmeticOnes) {
  // Stays at 7 throughout, so slips noted without a line of their own are reported there.
  std::size_t line = 7;
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they need has
    // to come through the census argument.
    void (*note)(TextCensus&);
    bool loses;
  } cases[] = {
      {"LF line ends", [](TextCensus& c) { c.noteNews(true, false, Utf8Census()); }, true},
      {"a lone LF", [](TextCensus& c) { c.noteNews(true, true, Utf8Census(), 3); }, true},
      {"a date running on", [](TextCensus& c) { c.note(Slip::kDateRunsOn); }, true},
      {"a subject running on", [](TextCensus& c) { c.note(Slip::kSubjectRunsOn); }, true},
      {"text after the Ctrl-Z", [](TextCensus& c) { c.noteTextAfterEnd(4); }, true},
      {"a wide line", [](TextCensus& c) { c.noteBody(90, 2); }, false},
      {"a misspelt colour tag", [](TextCensus& c) { c.note(Slip::kColorSpelling); }, false},
      {"a colour code out of range", [](TextCensus& c) { c.note(Slip::kColourCode); }, false},
      {"a short colour tag", [](TextCensus& c) { c.note(Slip::kColourShort); }, false},
      {"LF line ends in Head.Ans", [](TextCensus& c) { c.noteBanner(true, false, Utf8Census(), "B"); }, false},
      {"a wide banner", [](TextCensus& c) { c.noteBanner(false, true, Utf8Census(), std::string(90, 'b')); }, false},
  };
  for (const auto& c : cases) {
    // A new census for each case, since a losing finding left over from an earlier one would make
    // the cosmetic cases fail.
    TextCensus census;
    census.countLinesBy(line);
    c.note(census);
    EXPECT_FALSE(census.warnings().empty()) << c.name;
    // Checked both ways: a losing finding must give a text, and a cosmetic one must leave it empty
    // even though it warned.
    EXPECT_EQ(!census.textLoss().empty(), c.loses) << c.name << ": " << census.textLoss();
  }
  TextCensus census;
  census.countLinesBy(line);
  // With both flags set the line ends are mixed, so the message names the line passed here, 3,
  // instead of calling the whole news one line.
  census.noteNews(true, true, Utf8Census(), 3);
  census.note(Slip::kDateRunsOn);
  // Findings are joined by a semicolon on one line, without the warning prefix or closing newline
  // that warnings() gives each of its entries.
  EXPECT_EQ(census.textLoss(),
            "News.TXT line 3 ends in LF alone, and the line after it joins it; News.TXT line 7: a DATE[ tag's text "
            "runs into another tag");
}

}  // namespace
}  // namespace quorlin
