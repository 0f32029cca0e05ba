// End to end: the built quorlin run in a fresh directory on real files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/expected_bytes.h"
#include "tests/news_fixture.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {

namespace {

// These tests run the built program in scratch directories and compare its exit status, standard
// output and the News.Ans it leaves, byte for byte. Most go through the fixture's dir and run().
// Tests whose cases need their own files or clock make a fresh ScratchDir, fill in RunOptions and
// call runQuorlin themselves. A footer can be compared only because the clock is frozen, as it
// holds the time and date. Expected bytes come from golden files or are put together from kIndent,
// the 20 spaces that begin a body line, and helpers such as frozenFooter().
const std::string kIndent(20, ' ');

using Compile = EndToEnd;

TEST_F(Compile, TheShippedExampleGivesTheGoldenFile) {
  const std::string examples = std::string(sourceDir()) + "/examples/";
  dir.write("News.TXT", readFile(examples + "News.TXT"));
  dir.write("Head.Ans", readFile(examples + "Head.Ans"));
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  // With no News.Ans in any case there beforehand, the program creates it as NEWS.ANS, so that is
  // the spelling to read.
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), readFile(std::string(sourceDir()) + "/tests/golden/News.Ans")));
}

// Every byte value, bytes from 128 up in and beside tags (where a signed or
// unsigned char could tell), tags at every offset of a 16-byte block, NUL,
// LF CR and a lone CR: the output was made once and is the same on every
// processor the suite runs on.
TEST_F(Compile, EveryByteGivesTheGoldenFileOnEveryProcessor) {
  const std::string golden = std::string(sourceDir()) + "/tests/golden/";
  dir.write("News.TXT", readFile(golden + "EveryByte.TXT"));
  dir.write("Head.Ans", readFile(golden + "EveryByte-Head.Ans"));
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), readFile(golden + "EveryByte.Ans")));
}

TEST_F(Compile, AnEmptyNewsSourceGivesJustTheFooter) {
  // A leading 0x1A ends the source as the DOS end-of-file mark does, so the text after it gives no
  // line and both sources compile alike.
  for (const std::string& source : {std::string(), std::string("\x1A" "ignored\r\n")}) {
    dir.write("News.TXT", source);
    const RunResult result = run();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), frozenFooter()));
  }
}

TEST_F(Compile, BodyLinesWithoutSubjectsNeedNoHeadAns) {
  dir.write("News.TXT", "one\r\ncolour[12]two\r\nDATE[x]\r\nlast");
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  // The lower-case tag counts, and colour 12 becomes bold red (1;31). The DATE line loses its tag
  // but keeps its row as a bare indent, and the last line gains the CR LF its source lacks.
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), kIndent + "one\r\n" + kIndent + "\x1b[1;31mtwo\r\n" +
                                                  kIndent + "\r\n" + kIndent + "last\r\n" +
                                                  frozenFooter()));
}

TEST_F(Compile, BodyLinesBeforeTheFirstSubjectComeFirst) {
  dir.write("News.TXT", "intro\r\nSUBJECT[A]\r\nbody\r\n");
  dir.write("Head.Ans", "HEAD\r\n");
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  // The form feed belongs to the article's start, ahead of the Head.Ans text, so the intro stands
  // before it.
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"),
                        kIndent + "intro\r\n\fHEAD\r\n" + expectedSubjectLine("A") +
                            expectedArticleLine(1) + kIndent + "body\r\n" + frozenFooter()));
}

TEST_F(Compile, FindsNamesWhateverTheirCaseAndReplacesAnOldLongerFile) {
  dir.write("news.txt", "x\r\nSUBJECT[s]\r\n");
  dir.write("HEAD.ANS", "H");
  // Far longer than the new output, so a file overwritten without being cut short would still show
  // '#' at its end.
  dir.write("news.ANS", std::string(100000, '#'));
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(dir.exists("NEWS.ANS")) << "the existing news.ANS is the one written";
  const std::string bytes = dir.read("news.ANS");
  EXPECT_EQ(bytes.substr(0, 23), kIndent + "x\r\n");
  EXPECT_EQ(bytes.find('#'), std::string::npos) << "nothing of the old file is left";
  EXPECT_TRUE(bytes.ends_with(frozenFooter()));
}

TEST_F(Compile, AMissingNewsSourceLeavesNewsAnsAlone) {
  {
    const RunResult result = run();
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("File not found", "0034")));
    EXPECT_FALSE(dir.exists("NEWS.ANS"));
  }
  dir.write("News.Ans", "old contents\r\n");
  // The news source is opened before News.Ans is touched: a failure at 0034 neither creates the
  // file nor empties an old one.
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(dir.read("News.Ans"), "old contents\r\n");
}

TEST_F(Compile, LongLinesUpToTheirLimits) {
  // Two limits meet here. A line as read may have 32,766 bytes, else 0071 reports it; with its
  // indent it may have 32,767, else 0087 does. So 32,747 + 20 just fits, 32,766 passes the first
  // but makes 32,786, and 32,767 already fails the first.
  const struct {
    std::size_t length;
    int exitStatus;
    std::string output;
  } cases[] = {
      {300, 0, kStartBytes + kDoneBytes},
      {32747, 0, kStartBytes + kDoneBytes},  // the body line is 32,767 bytes
      {32766, 255, kStartBytes + report("Illegal function call", "0087")},  // body too long
      {32767, 255, kStartBytes + report("Illegal function call", "0071")},  // line too long
  };
  for (const auto& c : cases) {
    dir.write("News.TXT", "first\r\n" + std::string(c.length, 'L') + "\r\nlast\r\n");
    const RunResult result = run();
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.length;
    EXPECT_TRUE(sameBytes(result.output, c.output)) << c.length;
    // A failed run keeps the lines written before the failure but gets neither the later ones nor
    // a footer.
    const std::string expected =
        c.exitStatus == 0 ? kIndent + "first\r\n" + kIndent + std::string(c.length, 'L') + "\r\n" +
                                kIndent + "last\r\n" + frozenFooter()
                          : kIndent + "first\r\n";
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), expected)) << c.length;
  }
}

TEST_F(Compile, ScanFailuresReportTheScannerCall) {
  const struct {
    const char* name;
    const char* source;
    const char* head;  // nullptr: none
    std::string message;
    std::string left;  // News.Ans afterwards
  } cases[] = {
      {"unterminated date", "kept\r\nx DATE[12/22\r\nnever\r\n", nullptr, "Overflow", kIndent + "kept\r\n"},
      {"unterminated subject", "kept\r\nSUBJECT[News\r\n", "H", "Overflow", kIndent + "kept\r\n"},
      {"missing Head.Ans", "kept\r\nSUBJECT[News]\r\n", nullptr, "File not found", kIndent + "kept\r\n"},
      {"empty Head.Ans", "kept\r\nSUBJECT[News]\r\n", "", "Input past end of file", kIndent + "kept\r\n"},
  };
  for (const auto& c : cases) {
    // A Head.Ans left by an earlier case would hide the missing one, so no directory is shared.
    ScratchDir fresh;
    fresh.write("News.TXT", c.source);
    // This tests the pointer, not the text: "" still writes an empty Head.Ans, which fails
    // differently from a missing one.
    if (c.head) fresh.write("Head.Ans", c.head);
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + report(c.message, "0087"))) << c.name;
    EXPECT_TRUE(sameBytes(fresh.read("NEWS.ANS"), c.left)) << c.name;
  }
}

TEST_F(Compile, AStandardOutputWhoseReaderHasGoneIsIgnored) {
  dir.write("News.TXT", "x\r\n");
  RunOptions options;
  options.stdoutReaderGone = true;
  const RunResult result = run(options);
  // Writing to a pipe without a reader raises SIGPIPE, which by default would end the process
  // before News.Ans is complete.
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), kIndent + "x\r\n" + frozenFooter()));
}

TEST_F(Compile, TheFooterReadsTheClockWithItsHundredths) {
  const struct {
    const char* clock;
    const char* time;
  } cases[] = {
      {"2026-12-22 13:05:09.20", "13:05:09"},
      {"2026-12-22 13:05:09.70", "13:05:10"},  // half a second and more: the next second
      {"2026-12-22 13:59:59.50", "14:00:00"},
      {"2026-12-22 23:59:59.70", "24:00:00"},  // no carry into the next day
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    // Empty news makes the footer the whole output.
    fresh.write("News.TXT", "");
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = c.clock;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.clock;
    // The date is the same for each case, so 23:59:59.70 must give 24:00:00 on 12-22, not 00:00:00
    // on 12-23.
    EXPECT_TRUE(sameBytes(fresh.read("NEWS.ANS"), expectedFooter(c.time, "12-22-2026"))) << c.clock;
  }
}

TEST_F(Compile, ArgumentsAreIgnored) {
  dir.write("News.TXT", "SUBJECT[A]\r\nbody\r\n");
  dir.write("Head.Ans", "HEAD\r\n");
  ASSERT_EQ(run().exitStatus, 0);
  const std::string plain = dir.read("NEWS.ANS");
  // Each list needs at least one argument, as the messages below read arguments[0]. --check does
  // not belong here, because the program acts on it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"x"}, {"-q", "News.TXT", "Other.Ans"}, {""}, {"-", "--"}}) {
    RunOptions options;
    options.arguments = arguments;
    const RunResult result = run(options);
    EXPECT_EQ(result.exitStatus, 0) << arguments.size() << " arguments, first \"" << arguments[0] << '"';
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << arguments[0];
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), plain)) << arguments[0];
    EXPECT_FALSE(dir.exists("Other.Ans"));
  }
}

}  // namespace
}  // namespace quorlin::testing
