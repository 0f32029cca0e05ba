// End to end: warnings on standard error for the silent traps, each for its
// cause and none for clean text (code page 437 art included), with
// standard output, News.Ans and the exit status as they would be anyway.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "tests/e2e.h"
#include "tests/expected_bytes.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

// Body text starts after 20 spaces, which leaves 60 of the 80 columns: in the cases below 60
// letters fit and 61 bring the wrapping warning.
const std::string kIndent(20, ' ');
// Expected when the file has no CR at all. With CR LF on other lines the message is the one about
// a line that ends in LF alone, as the case "an LF beside CR LF ends" shows.
const std::string kLfWarning =
    "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. " +
    wayOut(WayOut::kLineEnds, "News.TXT");
// Follows each UTF-8 warning on News.TXT. The case with a byte-order mark expects it twice, and
// its count of 5 is four accented letters plus the mark itself.
const std::string kUtf8News = wayOut(WayOut::kUtf8, "News.TXT");
// Expected for a visible second line, not for empty lines or a SAUCE record after the banner, as
// NoneForWhatCallersSeeWhole checks.
const std::string kMoreThanTheBanner =
    "quorlin: warning: Head.Ans holds more than one line: callers see only the first, the banner, at the top of "
    "every article\n";

// The warning of body text before the first article, on `lines`.
std::string beforeFirstArticle(const std::string& lines) {
  return "quorlin: warning: News.TXT " + lines +
         ": body text before the first SUBJECT[ tag: the form feed that opens the first article clears it from "
         "the callers' screen at once, unread\n";
}

// Builds the expected bytes of an article without body text: form feed, banner, CR LF, subject
// line and article line. The article line is asked for with 1 each time, so the cases using this
// hold one article.
std::string article(const std::string& banner, const std::string& subject) {
  return "\f" + banner + "\r\n" + expectedSubjectLine(subject) + expectedArticleLine(1);
}

using Warnings = EndToEnd;

// A plain run on `news` and `head` in a fresh directory, the clock frozen.
RunResult compiledIn(const std::string& news, const std::string& head) {
  // The directory is local to this call and just the RunResult gets out, so a test that compares
  // News.Ans keeps a ScratchDir of its own, as EachTrapIsNamedAndNothingElseChanges does.
  ScratchDir here;
  here.write("News.TXT", news);
  here.write("Head.Ans", head);
  RunOptions options;
  options.directory = here.path();
  options.frozenClock = kFrozenAt;
  return runQuorlin(options);
}

// Runs each case in its own directory and compares exit status, standard output, News.Ans and
// standard error in full. Clean cases expect an empty standard error, so a needless warning fails
// as surely as a missing one.
TEST_F(Warnings, EachTrapIsNamedAndNothingElseChanges) {
  // Code page 437 bytes that a loose check could take for UTF-8: CD BB would pass as a two-byte
  // letter, but B0 cannot start a character and C9 is not followed by a continuation byte. The
  // case expects no warning.
  const std::string art = "\xB0\xB1\xB2\xDB COLOUR[12]\xC9\xCD\xCD\xBB \xC4\xC4\xC4 \x82t\x82";
  // One block of 512 bytes whose only bytes above 127, three UTF-8 letters,
  // lie in bytes 32 to 63 of its first 64: the half of a word that the
  // reader's widest flagging takes in its second step.
  const std::string letters = std::string(40, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  // The first line has 40 + 6 bytes and CR LF, 48 in all. Eight lines of 50 letters and CR LF
  // bring the text to 464, and a last line of 46 letters brings it to exactly 512. Each line stays
  // under 60 columns, so no width warning joins in.
  std::string upperHalf = letters + "\r\n";
  std::string upperHalfAns = kIndent + letters + "\r\n";
  while (upperHalf.size() < 512) {
    // The 2 keeps room for CR LF, so the last line cannot overshoot the block.
    const std::string line(std::min<std::size_t>(50, 512 - upperHalf.size() - 2), 'b');
    upperHalf += line + "\r\n";
    upperHalfAns += kIndent + line + "\r\n";
  }
  ASSERT_EQ(upperHalf.size(), 512u);
  const struct {
    const char* name;
    std::string news;
    std::optional<std::string> head;
    std::string ans;  // News.Ans without the closing footer
    std::string errors;
  } cases[] = {
      {"LF line ends swallow the news after a subject", "SUBJECT[News]\nfirst line\nsecond\n", "HEAD\r\n",
       article("HEAD", "News"), kLfWarning},
      {"LF line ends without tags give one body line", "one\ntwo\n", std::nullopt,
       kIndent + "one\ntwo\n\r\n", kLfWarning},
      {"a banner with LF line ends", "SUBJECT[a]\r\n", "HEAD\nmore\n", article("HEAD\nmore\n", "a"),
       "quorlin: warning: Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end of "
       "the file. " + wayOut(WayOut::kLineEnds, "Head.Ans")},
      {"CR alone ends lines", "a\rb\r", std::nullopt, kIndent + "a\r\n" + kIndent + "b\r\n", ""},
      {"an LF beside CR LF ends", "a\nb\r\nc\r\n", std::nullopt,
       kIndent + "a\nb\r\n" + kIndent + "c\r\n",
       "quorlin: warning: News.TXT line 1 ends in LF alone, in a file of CR LF line ends: the line after it "
       "joins it and its tags are lost. " + wayOut(WayOut::kLineEnds, "News.TXT")},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Caf\xC3\xA9\r\ncr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\r\n",
       std::nullopt, kIndent + "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n" + kIndent + "cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\r\n",
       "quorlin: warning: News.TXT begins with a UTF-8 byte-order mark, which callers see as three stray "
       "characters. " + kUtf8News +
       "quorlin: warning: News.TXT is UTF-8, not code page 437 (5 characters of two bytes or more): callers "
       "see each as two or three stray characters. " + kUtf8News},
      {"UTF-8 box drawing", "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 rule\r\n", std::nullopt,
       kIndent + "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 rule\r\n",
       "quorlin: warning: News.TXT is UTF-8, not code page 437 (3 characters of two bytes or more): callers "
       "see each as two or three stray characters. " + kUtf8News},
      {"code page 437 art", art + "\r\n" + art + "\r\n", std::nullopt,
       kIndent + "\xB0\xB1\xB2\xDB \x1b[1;31m\xC9\xCD\xCD\xBB \xC4\xC4\xC4 \x82t\x82\r\n" + kIndent +
           "\xB0\xB1\xB2\xDB \x1b[1;31m\xC9\xCD\xCD\xBB \xC4\xC4\xC4 \x82t\x82\r\n",
       ""},
      {"UTF-8 only in the upper half of a word of a whole block", upperHalf, std::nullopt, upperHalfAns,
       "quorlin: warning: News.TXT is UTF-8, not code page 437 (3 characters of two bytes or more): callers "
       "see each as two or three stray characters. " + kUtf8News},
      {"UTF-8 banner", "SUBJECT[a]\r\n", "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 NEWS\r\n",
       article("\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 NEWS", "a"),
       "quorlin: warning: Head.Ans is UTF-8, not code page 437 (3 characters of two bytes or more): callers "
       "see each as two or three stray characters. " + wayOut(WayOut::kUtf8, "Head.Ans")},
      {"code page 437 banner", "SUBJECT[a]\r\n", "\x1b[1;34m\xB0\xB1\xB2\xDB\xDB NEWS \xDB\xDB\xB2\xB1\xB0\r\n",
       article("\x1b[1;34m\xB0\xB1\xB2\xDB\xDB NEWS \xDB\xDB\xB2\xB1\xB0", "a"), ""},
      {"lines wider than the screen",
       std::string(60, 'a') + "\r\nCOLOUR[12]" + std::string(60, 'b') + "COLOUR[07]\r\n" + std::string(61, 'c') +
           "\r\nshort\r\n" + std::string(70, 'd') + "\r\nSUBJECT[" + std::string(80, 's') + "]\r\n",
       "H\r\n",
       kIndent + std::string(60, 'a') + "\r\n" + kIndent + "\x1b[1;31m" + std::string(60, 'b') + "\x1b[0;37m\r\n" +
           kIndent + std::string(61, 'c') + "\r\n" + kIndent + "short\r\n" + kIndent + std::string(70, 'd') +
           "\r\n" + article("H", std::string(80, 's')),
       beforeFirstArticle("lines 1, 2, 3, 4 and 5") +
           "quorlin: warning: News.TXT lines 3 and 5: 2 body lines pass the 80-column screen and wrap: with the "
           "20-space indent, a line's text has 60 columns, colour tags taking none\n"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    here.write("News.TXT", c.news);
    if (c.head) here.write("Head.Ans", *c.head);
    RunOptions options;
    options.directory = here.path();
    // News.Ans closes with a footer that is compared with frozenFooter(), so the clock must stand
    // still.
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << c.name;
    EXPECT_TRUE(sameBytes(here.read("NEWS.ANS"), c.ans + frozenFooter())) << c.name;
    // Compared whole, so the order of several warnings counts as well as their words.
    EXPECT_TRUE(sameBytes(result.errors, c.errors)) << c.name;
  }
}

// Each silent loss, at the first line where it happens, on a run that ends
// as it would anyway.
TEST_F(Warnings, EachSilentLossIsNamedAtItsFirstLine) {
  const std::string w = "quorlin: warning: ";
  const struct {
    const char* name;
    std::string news;
    std::string head;
    std::string errors;
  } cases[] = {
      {"a line appended with LF alone joins the next", "a\r\nb\r\nSUBJECT[x]\nlost\r\nc\r\nd\ne\r\n", "H\r\n",
       beforeFirstArticle("lines 1 and 2") + w +
           "News.TXT line 3 ends in LF alone, in a file of CR LF line ends: the line after it joins it and its "
           "tags are lost. " + wayOut(WayOut::kLineEnds, "News.TXT")},
      {"a date tag without its ] swallows the subject", "intro\r\nDATE[12/25/26 SUBJECT[Xmas]\r\nbody\r\n", "H\r\n",
       w + "News.TXT line 2: a DATE[ tag's text runs into another tag, the sign of a missing ]: the tag inside it "
           "does nothing\n"},
      {"a date tag without its ] swallows a colour", "DATE[12/25/26 COLOUR[12]red] text\r\n", "H\r\n",
       w + "News.TXT line 1: a DATE[ tag's text runs into another tag, the sign of a missing ]: the tag inside it "
           "does nothing\n"},
      {"a subject tag without its ] swallows a date", "a\r\nSUBJECT[Xmas DATE[12/25/26]\r\n", "H\r\n",
       beforeFirstArticle("line 1") + w + "News.TXT line 2: a SUBJECT[ tag's text runs into another tag, the sign of a missing ]: the tag shows "
           "in the subject and does nothing\n"},
      {"a colour tag in a subject", "SUBJECT[COLOUR[12]Hot] x\r\n", "H\r\n",
       w + "News.TXT line 1: a SUBJECT[ tag's text runs into another tag, the sign of a missing ]: the tag shows "
           "in the subject and does nothing\n"},
      {"COLOR spelt the American way", "one\r\nCOLOR[15]white and color[12]red\r\n", "H\r\n",
       w + "News.TXT line 2: COLOR[ is no tag (the colour tag is COLOUR[nn]): callers see it as text\n"},
      {"a colour code of one digit", "COLOUR[7]grey\r\n", "H\r\n",
       w + "News.TXT line 1: a COLOUR[ tag without its ] three characters on (the code is two digits, 00 to 15): "
           "callers see it as text\n"},
      {"colour codes past 15", "a\r\nb COLOUR[16]c COLOUR[99]d\r\nCOLOUR[1x]SUBJECT[s]\r\n", "H\r\n",
       beforeFirstArticle("lines 1 and 2") + w +
           "News.TXT lines 2 and 3: a COLOUR[ tag whose code is not two digits from 00 to 15 vanishes and sets no "
           "colour\n"},
      // A tab never passes the last column: H stands in column 80, I wraps.
      {"a tabbed table wider than the screen", "ok\r\n\tA\tB\tC\tD\tE\tF\tG\tH\tI\r\n\tA\tB\tC\tD\tE\tF\tG\tH\r\n",
       "H\r\n",
       w + "News.TXT line 2: the body line passes the 80-column screen and wraps: with the 20-space indent, a "
           "line's text has 60 columns, colour tags taking none\n"},
      {"a tabbed line with tags", "COLOUR[12]\tA\tB\tC\tD\tE\tF\tG\tH\tI\r\n", "H\r\n",
       w + "News.TXT line 1: the body line passes the 80-column screen and wraps: with the 20-space indent, a "
           "line's text has 60 columns, colour tags taking none\n"},
      {"a banner that ends in LF alone", "SUBJECT[a]\r\n", "BANNER\nsecond\r\nthird\r\n",
       w + "Head.Ans line 1, the banner, ends in LF alone, in a file of CR LF line ends: the line after it joins "
           "the banner of every article. " + wayOut(WayOut::kLineEnds, "Head.Ans") + kMoreThanTheBanner},
      {"a banner wider than the screen", "SUBJECT[a]\r\n", "\x1b[1;34m" + std::string(81, '\xDB') + "\x1b[0m\r\n",
       w + "Head.Ans line 1, the banner, takes 81 columns and wraps on the callers' 80-column screen (escapes "
           "taking none)\n"},
      {"a banner that moves the cursor", "SUBJECT[a]\r\n", "\x1b[2J\x1b[1;1H\x1b[1;33mNEWS\r\n",
       w + "Head.Ans line 1, the banner, holds escapes or control bytes that leave its row or clear the screen or "
           "part of it: colours and moves within its row keep each article's page in place\n"},
      {"a banner drawn with moves within its row", "SUBJECT[a]\r\n",
       "\x1b[1;36m\xDB\x1b[10C\xDB\x1b[5D\x1b[1;33mART\x1b[s\x1b[40C\x1b[u!\x1b[?7h\r\n", ""},
      {"a body line of colour escapes of its own", "\x1b[1;31m" + [] {
         // Each round adds a colour escape of 7 bytes and one block, so with the opening escape
         // the line is 487 bytes long but fills just the 60 columns that fit. No warning is due,
         // since escapes take no column.
         std::string s;
         for (int i = 0; i < 60; ++i) s += "\x1b[1;3" + std::to_string(i % 8) + "m\xDB";
         return s;
       }() + "\r\n", "H\r\n", ""},
      {"a tag right after a tag is text", "SUBJECT[a]\r\nCOLOUR[12]COLOUR[14]x\r\nok COLOUR[12]DATE[d]y\r\n"
       "DATE[a]DATE[b]c\r\nDATE[a]COLOUR[14]c\r\n", "H\r\n",
       w + "News.TXT lines 2, 4 and 5: a COLOUR[ tag right after another tag, or a DATE[ tag right after a DATE[ "
           "tag, is not read as a tag: callers see it as text\n"},
      {"a Head.Ans of three lines", "SUBJECT[a]\r\n", "+------+\r\n| NEWS |\r\n+------+\r\n",
       kMoreThanTheBanner},
      {"the lines of a kind, ten and the count of the rest", "SUBJECT[a]\r\n" + [] {
         std::string lines;
         for (int k = 0; k < 13; ++k) lines += "COLOR[12]x\r\n";
         return lines;
       }(), "H\r\n",
       w + "News.TXT lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 3 more: COLOR[ is no tag (the colour tag is "
           "COLOUR[nn]): callers see it as text\n"},
      {"a long preamble: ten lines, and the others up to the first article",
       [] {
         std::string lines = "\r\n";
         for (int k = 0; k < 30; ++k) lines += "welcome\r\n";
         return lines + "SUBJECT[a]\r\n";
       }(),
       "H\r\n", beforeFirstArticle("lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and others up to line 31")},
      {"in the order of their lines, whatever their kind",
       "SUBJECT[a]\r\ncolor[1]\r\nCOLOUR[99]\r\n" + std::string(70, 'w') + "\r\ncolor[2]\r\n", "H\r\n",
       w + "News.TXT lines 2 and 5: COLOR[ is no tag (the colour tag is COLOUR[nn]): callers see it as text\n" + w +
           "News.TXT line 3: a COLOUR[ tag whose code is not two digits from 00 to 15 vanishes and sets no colour\n" +
           w + "News.TXT line 4: the body line passes the 80-column screen and wraps: with the 20-space indent, a "
               "line's text has 60 columns, colour tags taking none\n"},
      {"Windows-1252 curly quotes and dashes",
       readFile(std::string(sourceDir()) + "/tests/samples/notepad-1252/News.TXT"), "H\r\n",
       beforeFirstArticle("line 1") + w +
           "News.TXT looks like Windows-1252 (Notepad's ANSI), not code page 437, from line 2 on: callers see its "
           "curly quotes, dashes and accented letters as other characters. " +
           wayOut(WayOut::kCp1252, "News.TXT")},
      {"Windows-1252 French", readFile(std::string(sourceDir()) + "/tests/samples/notepad-1252-french/News.TXT"),
       "H\r\n",
       beforeFirstArticle("line 1") + w +
           "News.TXT looks like Windows-1252 (Notepad's ANSI), not code page 437, from line 3 on: callers see its "
           "curly quotes, dashes and accented letters as other characters. " +
           wayOut(WayOut::kCp1252, "News.TXT")},
  };
  for (const auto& c : cases) {
    const RunResult result = compiledIn(c.news, c.head);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    // A warned run prints the same start and done bytes as a quiet one, the warnings going to
    // standard error.
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, c.errors)) << c.name;
  }
}

// No false alarm: the README's example, and news as boards write it, in
// code page 437, French and German, and art of boxes and blocks.
TEST_F(Warnings, NoneOnCleanNews) {
  const std::string root = sourceDir();
  for (const std::string& from : {root + "/examples/", root + "/tests/samples/french-437/",
                                 root + "/tests/samples/german-437/", root + "/tests/samples/art-437/"}) {
    // Each folder has to hold both files, as the sample's own banner is checked along with its
    // news.
    const RunResult result = compiledIn(readFile(from + "News.TXT"), readFile(from + "Head.Ans"));
    EXPECT_EQ(result.exitStatus, 0) << from;
    EXPECT_TRUE(sameBytes(result.errors, "")) << from;
  }
}

// Before the first article, lines that show nothing (empty, a colour or a
// date alone) are no text to lose, and news without articles is never
// cleared; a banner alone in Head.Ans, a Ctrl-Z and a SAUCE record after
// it, is the banner only.
TEST_F(Warnings, NoneForWhatCallersSeeWhole) {
  const struct {
    const char* name;
    std::string news;
    std::string head;
  } cases[] = {
      {"empty and tag-only lines before the first article", "\r\nDATE[1/3/27]\r\nCOLOUR[14]\r\n\r\nSUBJECT[a]\r\nx\r\n",
       "H\r\n"},
      {"body text and no article", "Welcome\r\nto the board\r\n", "H\r\n"},
      {"a banner with a SAUCE record", "SUBJECT[a]\r\n",
       "\x1b[1;34mNEWS\x1b[0m\r\n\x1aSAUCE00Banner of the board news" + std::string(100, ' ') + "\r\n"},
      {"a banner and empty lines", "SUBJECT[a]\r\n", "NEWS\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = compiledIn(c.news, c.head);
    EXPECT_EQ(result.exitStatus, 0) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, "")) << c.name;
  }
}

TEST_F(Warnings, FollowTheCauseOfAFailure) {
  // An LF-only file over the line limit: the report, its cause, then why.
  dir.write("News.TXT", "a\nb\nc\n" + std::string(33000, 'y'));
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  // The error report takes the place of the done bytes: the run starts and then stops.
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Illegal function call", "0071")));
  EXPECT_TRUE(sameBytes(result.errors,
                        "quorlin: News.TXT line 1: line of 33,006 bytes (the limit is 32,766)\n" + kLfWarning));
}

}  // namespace
}  // namespace quorlin::testing
