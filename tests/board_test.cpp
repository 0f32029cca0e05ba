// End to end: --board NAME puts the pause code of the board that shows
// News.Ans in its footers. A model of Synchronet's reading of byte 1 (its
// Ctrl-A codes), written from the rule that board follows, shows what a
// caller without any flag sees: every article and every pause with
// --board synchronet, every other article and no pause without it.
// Mistyped options are warned of and ignored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

// What a Synchronet caller with no flag of flag set 1 is shown of `bytes`,
// and how often the board pauses. Byte 1 and the byte after it are one
// code: a byte from 1 to 26 (a flag letter, A to Z) turns the output off,
// or back on, for a caller without that flag; 'P' pauses; 'A' shows a
// byte 1. Any other code shows nothing of itself.
struct CallerView {
  std::string shown;
  int pauses = 0;
};
CallerView synchronetView(const std::string& bytes) {
  CallerView view;
  bool off = false;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] != '\x01') {
      if (!off) view.shown += bytes[k];
      continue;
    }
    if (++k == bytes.size()) break;
    const unsigned char code = static_cast<unsigned char>(bytes[k]);
    if (code >= 1 && code <= 26) {
      off = !off;
    } else if (code == 'P' || code == 'p') {
      if (!off) ++view.pauses;
    } else if (code == 'A' || code == 'a') {
      if (!off) view.shown += '\x01';
    }
  }
  return view;
}

class BoardPause : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    for (int k = 1; k <= 5; ++k) {
      news += "SUBJECT[Article " + std::to_string(k) + "]\r\nthe text of article " + std::to_string(k) + "\r\n";
    }
    news += "a smiley \x01 at the end\r\n";
    dir.write("News.TXT", news);
    dir.write("Head.Ans", "BANNER \x01\r\n");
  }
  std::string news;
};

TEST_F(BoardPause, SynchronetShowsEveryArticleAndPausesAtEveryFooter) {
  RunOptions options;
  options.arguments = {"--board", "synchronet"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  const std::string ans = dir.read("NEWS.ANS");
  const CallerView view = synchronetView(ans);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NE(view.shown.find("the text of article " + std::to_string(k)), std::string::npos) << k;
  }
  EXPECT_EQ(view.pauses, 5);
  // The byte 1 of the text and of each banner is shown as it is.
  EXPECT_NE(view.shown.find("a smiley \x01 at the end"), std::string::npos);
  EXPECT_NE(view.shown.find("BANNER \x01\r\n"), std::string::npos);

  // The same file but for the codes: each byte 1 of the plain run is one
  // of them.
  options.arguments = {};
  ASSERT_EQ(run(options).exitStatus, 0);
  const std::string plain = dir.read("NEWS.ANS");
  std::string expected;
  int footer = 0;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    expected += plain[k];
    if (plain[k] != '\x01') continue;
    const bool pause = plain.compare(k + 1, 2, "\r\n") == 0 && plain.compare(k - 4, 4, "ue -") == 0;
    footer += pause;
    expected += pause ? 'P' : 'A';
  }
  EXPECT_EQ(footer, 5);
  EXPECT_TRUE(sameBytes(ans, expected));

  // --check for that board, and --atomic, give the same.
  options.arguments = {"--check", "--board=synchronet"};
  EXPECT_EQ(run(options).exitStatus, 0);
  options.arguments = {"--atomic", "--board", "synchronet"};
  ASSERT_EQ(run(options).exitStatus, 0);
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), ans));
}

// Without --board the file is for the boards that wait at byte 1; shown by
// Synchronet, each footer's byte 1 and CR turn the output off or on.
TEST_F(BoardPause, ThePlainFileLosesEveryOtherArticleOnSynchronet) {
  dir.write("Head.Ans", "BANNER\r\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--board", "plain"}}) {
    RunOptions options;
    options.arguments = arguments;
    ASSERT_EQ(run(options).exitStatus, 0);
    const CallerView view = synchronetView(dir.read("NEWS.ANS"));
    EXPECT_EQ(view.pauses, 0);
    EXPECT_NE(view.shown.find("the text of article 1"), std::string::npos);
    EXPECT_EQ(view.shown.find("the text of article 2"), std::string::npos);
    EXPECT_NE(view.shown.find("the text of article 3"), std::string::npos);
  }
}

TEST_F(BoardPause, AnUnknownBoardOrNoneIsAWrongCommandLine) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--board", "wildcat"}, "quorlin: --board knows plain and synchronet, not wildcat\n"},
      {{"--board"}, "quorlin: --board needs a NAME: plain or synchronet\n"},
      {{"--board=synchronet", "--board", "plain"}, "quorlin: --board is given twice\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.arguments = c.arguments;
    const RunResult result = run(options);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_TRUE(result.errors.starts_with(c.error)) << result.errors;
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(dir.exists("NEWS.ANS")) << c.error;
  }
}

// A mistyped option is named with the nearest one before anything is
// written, and the run goes on as a plain run, as with any other argument.
TEST_F(BoardPause, AMistypedOptionIsWarnedOfAndTheRunGoesOn) {
  RunOptions options;
  options.arguments = {"--chek", "--check=1", "--atomc", "-x", "-", "7", "News.TXT"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  EXPECT_EQ(result.errors,
            "quorlin: warning: --chek is no option (the nearest is --check): ignored, and the run goes on\n"
            "quorlin: warning: --check=1 is no option (--check takes no value): ignored, and the run goes on\n"
            "quorlin: warning: --atomc is no option (the nearest is --atomic): ignored, and the run goes on\n"
            "quorlin: warning: -x is no option (the nearest is -h): ignored, and the run goes on\n");
  EXPECT_TRUE(dir.exists("NEWS.ANS"));
}

}  // namespace
}  // namespace quorlin::testing
