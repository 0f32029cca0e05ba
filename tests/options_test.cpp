// End to end: --help and --version answer at once and touch nothing; every
// other argument is ignored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

using Options = EndToEnd;

// How the program under test spells its options: a Windows program takes
// `/?` for help too.
CommandLineStyle styleUnderTest() {
  return testingWindowsProgram() ? CommandLineStyle::kDos : CommandLineStyle::kPosix;
}

TEST_F(Options, HelpAndVersionTouchNoFile) {
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
    bool dosOnly;
  } cases[] = {
      {{"--help"}, helpText(styleUnderTest()), false},
      {{"-h"}, helpText(styleUnderTest()), false},
      {{"--version"}, versionText(), false},
      {{"-V"}, versionText(), false},
      {{"board", "--version"}, versionText(), false},
      {{"/?"}, helpText(CommandLineStyle::kDos), true},
      {{"-?"}, helpText(CommandLineStyle::kDos), true},
  };
  for (const auto& c : cases) {
    if (c.dosOnly && styleUnderTest() != CommandLineStyle::kDos) continue;
    ScratchDir here;
    here.write("News.TXT", "SUBJECT[x]\r\n");
    here.write("News.Ans", "old\r\n");  // no Head.Ans: a compile would fail
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    options.arguments = c.arguments;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.arguments.back();
    EXPECT_TRUE(sameBytes(result.output, c.expected)) << c.arguments.back();
    EXPECT_EQ(result.errors, "") << c.arguments.back();
    EXPECT_EQ(here.read("News.Ans"), "old\r\n");
    EXPECT_FALSE(here.exists("NEWS.ANS"));
  }
}

TEST_F(Options, HelpOnAnEmptyDirectoryCreatesNothing) {
  RunOptions options;
  options.arguments = {"--help"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_FALSE(dir.exists("NEWS.ANS"));
  EXPECT_FALSE(dir.exists("News.Ans"));
}

TEST_F(Options, OtherArgumentsAreIgnored) {
  dir.write("News.TXT", "x\r\n");
  RunOptions options;
  options.arguments = {"--verbose", "-v", "News.TXT", "7"};
  // `/?` and `-?` are nothing to a POSIX program; a Windows one answers them.
  if (styleUnderTest() == CommandLineStyle::kPosix) {
    options.arguments.push_back("/?");
    options.arguments.push_back("-?");
  }
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), std::string(20, ' ') + "x\r\n" + frozenFooter()));
}

TEST(OptionsAtTheTerminal, HelpLeavesTheScreenAsItWas) {
  ScratchDir dir;
  dir.write("News.TXT", "x\r\n");
  for (const char* option : {"--help", "--version"}) {
    TerminalSession term;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {option};
    term.start(options);
    ASSERT_TRUE(term.waitForExit(5000)) << option;
    EXPECT_EQ(term.exitStatus(), 0) << option;
    // What the earlier program left is still there, except where the text
    // scrolled it; nothing was cleared.
    EXPECT_NE(term.screenText().find("left over on row"), std::string::npos) << option;
    EXPECT_EQ(term.screenText().find("Compiling"), std::string::npos) << option;
    EXPECT_NE(term.screenText().find("quorlin"), std::string::npos) << option;
    EXPECT_TRUE(term.cursorVisible()) << option;
  }
  EXPECT_FALSE(dir.exists("NEWS.ANS"));
}

}  // namespace
}  // namespace quorlin::testing
