// End to end: a rendition never takes the place of News.Ans, an input or
// the other rendition, however its FILE leads there: through a link to a
// News.Ans the run has only just made, through a link to the other
// rendition, or by a name Windows takes for News.Ans (trailing dots and
// spaces dropped).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');

class RenditionPlaces : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    if (IsSkipped()) return;
    dir.write("News.TXT", "x\r\n");
  }
  std::string compiled() { return kIndent + "x\r\n" + frozenFooter(); }
};

TEST_F(RenditionPlaces, ALinkToTheNewsAnsThatTheRunMakesIsRefusedAsItIsPutInPlace) {
  SKIP_FOR_WINDOWS_PROGRAM("wine shows a symbolic link of the host as the file it leads to");
  ASSERT_EQ(mkdir(dir.pathOf("www").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../NEWS.ANS", dir.pathOf("www/news.html").c_str()), 0);
  RunOptions options;
  options.arguments = {"--html", "www/news.html"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(result.output.ends_with(kDoneBytes));
  EXPECT_EQ(result.errors,
            "quorlin: cannot write www/news.html: it is News.Ans, which the run writes, and is left as it was\n");
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), compiled()));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"NEWS.ANS", "News.TXT", "www"}));
}

TEST_F(RenditionPlaces, TheCopyNeverTakesThePlaceOfThePageThroughALink) {
  SKIP_FOR_WINDOWS_PROGRAM("wine shows a symbolic link of the host as the file it leads to");
  ASSERT_EQ(symlink("a", dir.pathOf("b").c_str()), 0);
  RunOptions options;
  options.arguments = {"--html", "a", "--utf8", "b"};
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, "quorlin: cannot write b: it is the file the other rendition was just written to\n");
  EXPECT_TRUE(dir.read("a").starts_with("<!DOCTYPE html>")) << dir.read("a").substr(0, 40);
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), compiled()));
}

// Windows drops the dots and spaces that end a name: there, these name
// News.Ans, and are refused before anything is written; elsewhere they are
// files of their own.
TEST_F(RenditionPlaces, TheNamesWindowsTakesForNewsAnsAreRefusedThere) {
  for (const std::string& file : {std::string("News.Ans."), std::string("NEWS.ANS "), std::string("news.ans. .")}) {
    for (const bool old : {false, true}) {
      ScratchDir here;
      here.write("News.TXT", "x\r\n");
      if (old) here.write("News.Ans", "yesterday\r\n");
      RunOptions options;
      options.directory = here.path();
      options.frozenClock = kFrozenAt;
      options.arguments = {"--html", file};
      const RunResult result = runQuorlin(options);
      const std::string label = "\"" + file + "\"" + (old ? ", News.Ans there" : "");
      if (testingWindowsProgram()) {
        EXPECT_EQ(result.exitStatus, 2) << label;
        EXPECT_EQ(result.errors, "quorlin: --html " + file +
                                     " is News.Ans, which the run writes: the rendition needs a file of its own\n")
            << label;
        const std::vector<std::string> before =
            old ? std::vector<std::string>{"News.Ans", "News.TXT"} : std::vector<std::string>{"News.TXT"};
        EXPECT_EQ(here.entries(), before) << label;
      } else {
        EXPECT_EQ(result.exitStatus, 0) << label << ": " << result.errors;
        EXPECT_TRUE(sameBytes(here.read(old ? "News.Ans" : "NEWS.ANS"), compiled())) << label;
        EXPECT_TRUE(here.read(file).starts_with("<!DOCTYPE html>")) << label;
      }
    }
  }
}

}  // namespace
}  // namespace quorlin::testing
