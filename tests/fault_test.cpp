// End to end: real file-system faults, each ending in its report with the
// files left as promised.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');

class Fault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed (package faketime)";
  }
  RunResult run(RunOptions options = {}) {
    options.directory = dir.path();
    options.frozenClock = kFrozenAt;
    return runQuorlin(options);
  }
  // News.Ans of the same sources without any fault.
  std::string unhindered() {
    ScratchDir clean;
    for (const char* name : {"News.TXT", "Head.Ans"}) {
      if (dir.exists(name)) clean.write(name, dir.read(name));
    }
    RunOptions options;
    options.directory = clean.path();
    options.frozenClock = kFrozenAt;
    EXPECT_EQ(runQuorlin(options).exitStatus, 0);
    return clean.read("NEWS.ANS");
  }
  ScratchDir dir;
};

std::string bodyOf(int lines) {
  std::string source;
  for (int k = 0; k < lines; ++k) source += "COLOUR[11]line " + std::to_string(k) + " of the news\r\n";
  return source;
}

TEST_F(Fault, AReadOnlyNewsAnsIsAnAccessErrorAndStaysIntact) {
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", "precious\r\n");
  ASSERT_EQ(chmod(dir.pathOf("News.Ans").c_str(), 0444), 0);
  RunOptions options;
  options.unprivileged = true;  // root would write it anyway
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "004B")));
  EXPECT_EQ(dir.read("News.Ans"), "precious\r\n");
}

TEST_F(Fault, AnUnreadableNewsSourceIsAnAccessError) {
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(chmod(dir.pathOf("News.TXT").c_str(), 0), 0);
  RunOptions options;
  options.unprivileged = true;
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "0034")));
  EXPECT_FALSE(dir.exists("NEWS.ANS"));
}

TEST_F(Fault, ADirectoryNamedNewsAnsIsAnAccessError) {
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(mkdir(dir.pathOf("news.ans").c_str(), 0755), 0);
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "004B")));
}

TEST_F(Fault, AFullDiskKeepsWhatFitted) {
  dir.write("News.TXT", bodyOf(200));
  const std::string whole = unhindered();
  RunOptions options;
  options.fileSizeLimit = 3000;
  const RunResult result = run(options);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Disk full", "0087")));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), whole.substr(0, 3000)));
}

TEST_F(Fault, ADiskThatFillsAtTheFinalCloseShowsDoneFirst) {
  // 600 bytes in all: the first block goes out during the run, the rest at
  // the close, where it no longer fits.
  dir.write("News.TXT", bodyOf(6));
  const std::string whole = unhindered();
  ASSERT_GT(whole.size(), 512u);
  ASSERT_LT(whole.size(), 1024u);
  RunOptions options;
  options.fileSizeLimit = 512;
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes + report("Disk full", "00C9")));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), whole.substr(0, 512)));
}

TEST_F(Fault, AFailedCloseOnTheFatalPathAddsASecondReport) {
  // Head.Ans is missing; the bytes still waiting then do not fit either.
  dir.write("News.TXT", bodyOf(20) + "SUBJECT[x]\r\n");
  RunOptions options;
  options.fileSizeLimit = 512;
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("File not found", "0087") +
                                           report("Disk full", "0087")));
  EXPECT_EQ(dir.read("NEWS.ANS").size(), 512u);
}

TEST_F(Fault, ExhaustedDescriptorsAreTooManyFiles) {
  // Standard input, output and error take three descriptors; News.TXT the
  // fourth. With four, News.Ans cannot be opened; with five, Head.Ans not.
  dir.write("News.TXT", "kept\r\nSUBJECT[x]\r\n");
  dir.write("Head.Ans", "H\r\n");
  dir.write("News.Ans", "old\r\n");
  RunOptions options;  // no frozen clock: libfaketime holds descriptors of its own
  options.directory = dir.path();
  options.openFileLimit = 4;
  RunResult result = runQuorlin(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Too many files", "004B")));
  EXPECT_EQ(dir.read("News.Ans"), "old\r\n");

  options.openFileLimit = 5;
  result = runQuorlin(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Too many files", "0087")));
  EXPECT_EQ(dir.read("News.Ans"), kIndent + "kept\r\n");
}

}  // namespace
}  // namespace quorlin::testing
