// End to end: --check compiles the whole news by the run's own code and
// limits, writes no file and draws nothing; standard error tells what a run
// would report and warn, and the status whether it would be clean or only
// cosmetic (0), lose text (1) or fail (255).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

using Check = EndToEnd;

// What --check writes to standard error for a run that would end with
// `message` at the driver's call `site`.
std::string wouldReport(const std::string& message, const std::string& site) {
  return "quorlin: " + message + " in module QUORLIN  at address 1C7A:" + site + "\n";
}

// `count` short body lines.
std::string rowsOf(int count) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += "row\r\n";
  return lines;
}

const std::string kLfWarning =
    "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. " +
    wayOut(WayOut::kLineEnds, "News.TXT");

TEST_F(Check, TellsWhatARunWouldGiveAndWritesNothing) {
  const struct {
    const char* name;
    std::string news;
    bool head;  // Head.Ans is there
    int status;
    std::string errors;
  } cases[] = {
      {"clean news", "SUBJECT[One]\r\nCOLOUR[11]Hello\r\nbody\r\n", true, 0, ""},
      {"empty news", "", false, 0, ""},
      {"LF line ends", "one\ntwo\n", true, 1, kLfWarning},
      {"a date tag without its ]", "before\r\nDATE[12/25/26\r\nafter\r\n", true, 255,
       wouldReport("Overflow", "0087") + "quorlin: News.TXT line 2: DATE[ tag without its closing ]\n"},
      {"no Head.Ans", "body\r\nSUBJECT[x]\r\n", false, 255,
       wouldReport("File not found", "0087") + "quorlin: cannot open Head.Ans in " + kHere + ": " +
           hostWords(HostCause::kNoSuchFile) + "\n"},
      {"a failure and a warning", "x\nSUBJECT[x]\n", false, 255,
       wouldReport("File not found", "0087") + "quorlin: cannot open Head.Ans in " + kHere + ": " +
           hostWords(HostCause::kNoSuchFile) + "\n" + kLfWarning},
      {"an article taller than the screen", "SUBJECT[Tall]\r\n" + rowsOf(30), true, 0,
       "quorlin: warning: News.TXT line 1: the article opened there takes 35 rows, more than the callers' 25-row "
       "screen\n"},
      {"a line over the limit", std::string(40000, 'x') + "\r\n", true, 255,
       wouldReport("Illegal function call", "0071") +
           "quorlin: News.TXT line 1: line of 40,000 bytes (the limit is 32,766)\n"},
  };
  for (const auto& c : cases) {
    for (const bool oldAns : {false, true}) {
      ScratchDir here;
      here.write("News.TXT", c.news);
      if (c.head) here.write("Head.Ans", "BANNER\r\n");
      if (oldAns) here.write("News.Ans", "yesterday\r\n");
      const std::vector<std::string> before = here.entries();
      RunOptions options;
      options.directory = here.path();
      options.frozenClock = kFrozenAt;
      options.arguments = {"--check"};
      const RunResult result = runQuorlin(options);
      EXPECT_EQ(result.exitStatus, c.status) << c.name;
      EXPECT_EQ(result.output, "") << c.name;
      EXPECT_TRUE(sameBytes(result.errors, inDirectory(c.errors, here.path()))) << c.name;
      EXPECT_EQ(here.entries(), before) << c.name << ": no file made";
      if (oldAns) {
        EXPECT_EQ(here.read("News.Ans"), "yesterday\r\n") << c.name;
      }
    }
  }
}

// The refusals of News.Ans itself are a run's too, and are told without
// touching it.
TEST_F(Check, ANewsAnsThatARunWouldRefuseFailsTheCheck) {
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(link(dir.pathOf("News.TXT").c_str(), dir.pathOf("News.Ans").c_str()), 0);
  RunOptions options;
  options.arguments = {"--check"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(sameBytes(result.errors, wouldReport("Path/File access error", "004B") +
                                           "quorlin: cannot open News.Ans in " + directoryAsNamed(dir.path()) + ": it is the file being read\n"));
  EXPECT_EQ(dir.read("News.TXT"), "x\r\n");
}

// The same limits and the same code: whatever a run ends with, the check
// ends with too, on news of every kind that the run's tests use.
TEST_F(Check, AgreesWithARunOnTheStatus) {
  const struct {
    const char* name;
    std::string news;
  } cases[] = {
      {"articles", "SUBJECT[a]\r\nCOLOUR[12]x\r\nSUBJECT[b]\r\ny\r\n"},
      {"a subject line past the limit", "SUBJECT[" + std::string(32739, 's') + "]\r\n"},
      {"a subject line at the limit", "SUBJECT[" + std::string(32738, 's') + "]\r\n"},
      {"a body line past the limit", "COLOUR[12]" + std::string(32741, 'b') + "\r\n"},
      {"a colour tag cut by the end of the line", std::string(32759, '-') + "COLOUR[\r\n"},
      {"an unclosed subject", "SUBJECT[x\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    here.write("News.TXT", c.news);
    here.write("Head.Ans", "H\r\n");
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    options.arguments = {"--check"};
    const RunResult checked = runQuorlin(options);
    EXPECT_FALSE(here.exists("NEWS.ANS")) << c.name;
    options.arguments = {};
    const RunResult ran = runQuorlin(options);
    // None of them loses text: a warning alone is no failed night.
    EXPECT_EQ(checked.exitStatus, ran.exitStatus) << c.name;
    if (ran.exitStatus == 255) {
      // The report's words and the cause are the run's.
      const std::string report = ran.output.substr(ran.output.rfind("\r\n", ran.output.size() - 3) + 2);
      EXPECT_TRUE(sameBytes(checked.errors, "quorlin: " + report.substr(0, report.size() - 2) + "\n" + ran.errors))
          << c.name;
    }
  }
}

TEST(CheckAtTheTerminal, LeavesTheScreenAsItWas) {
  ScratchDir dir;
  for (const std::string& news : {std::string("x\r\n"), std::string("DATE[x\r\n")}) {
    dir.write("News.TXT", news);
    TerminalSession term;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {"--check"};
    term.start(options);
    ASSERT_TRUE(term.waitForExit(5000)) << news;
    EXPECT_EQ(term.exitStatus(), news == "x\r\n" ? 0 : 255) << news;
    // No screen was drawn and no key awaited: the earlier program's text is
    // still there, the cursor shown.
    EXPECT_NE(term.screenText().find("left over on row"), std::string::npos) << news;
    EXPECT_EQ(term.screenText().find("Compiling"), std::string::npos) << news;
    EXPECT_EQ(term.screenText().find("Hit any key"), std::string::npos) << news;
    EXPECT_TRUE(term.cursorVisible()) << news;
  }
  EXPECT_FALSE(dir.exists("NEWS.ANS"));
}

}  // namespace
}  // namespace quorlin::testing
