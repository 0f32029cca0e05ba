// End to end, seen from outside: the files are read and written in blocks
// of 512 bytes, as the system calls of a run under strace show.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/strace_run.h"

namespace quorlin::testing {
namespace {

struct Call {
  std::size_t asked;  // the size given
  long done;          // what the call returned
};

struct Trace {
  bool ran = false;
  std::map<std::string, std::vector<Call>> reads;   // by file opened
  std::map<std::string, std::vector<Call>> writes;  // by file opened
};

// Runs quorlin in `dir` under strace and sorts its reads and writes by the
// file they used.
Trace traced(const ScratchDir& dir) {
  Trace trace;
  const std::optional<std::vector<TracedCall>> calls = tracedRun(dir);
  if (!calls) return trace;
  trace.ran = true;
  for (const TracedCall& c : *calls) {
    if (c.call == "read") trace.reads[c.file].push_back({c.asked, c.done});
    if (c.call == "write") trace.writes[c.file].push_back({c.asked, c.done});
  }
  return trace;
}

TEST(BlockIo, FilesAreReadAndWrittenIn512ByteBlocks) {
  if (testingWindowsProgram()) GTEST_SKIP() << "quorlin.exe runs under wine, whose own calls strace would see";
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (package strace)";
  ScratchDir dir;
  std::string news;
  for (int k = 0; k < 60; ++k) news += "line " + std::to_string(k) + " of the news\r\n";
  news += "SUBJECT[One]\r\nbody\r\nSUBJECT[Two]\r\n";
  dir.write("News.TXT", news);
  // A short banner behind dropped NUL bytes: its line spans two blocks.
  const std::string head = std::string(600, '\0') + "banner\r\nsecond line\r\n";
  dir.write("Head.Ans", head);

  const Trace trace = traced(dir);
  if (!trace.ran) GTEST_SKIP() << "strace cannot trace here";
  const std::size_t ansSize = dir.read("NEWS.ANS").size();

  const std::vector<Call>& newsReads = trace.reads.at("News.TXT");
  std::size_t total = 0;
  for (const Call& c : newsReads) {
    EXPECT_EQ(c.asked, 512u);
    total += static_cast<std::size_t>(c.done);
  }
  EXPECT_EQ(total, news.size());
  EXPECT_EQ(newsReads.size(), news.size() / 512 + 2) << "full blocks, the rest, and the end";

  // Head.Ans for each article: its first line needs two blocks.
  const std::vector<Call>& headReads = trace.reads.at("Head.Ans");
  ASSERT_EQ(headReads.size(), 4u);
  for (const Call& c : headReads) EXPECT_EQ(c.asked, 512u);
  EXPECT_EQ(headReads[0].done, 512);
  EXPECT_EQ(headReads[1].done, static_cast<long>(head.size() - 512));

  const std::vector<Call>& ansWrites = trace.writes.at("NEWS.ANS");
  ASSERT_GT(ansSize, 1024u);
  ASSERT_EQ(ansWrites.size(), (ansSize + 511) / 512);
  for (std::size_t k = 0; k + 1 < ansWrites.size(); ++k) {
    EXPECT_EQ(ansWrites[k].asked, 512u) << "write " << k;
    EXPECT_EQ(ansWrites[k].done, 512) << "write " << k;
  }
  EXPECT_EQ(ansWrites.back().done, static_cast<long>(ansSize % 512 == 0 ? 512 : ansSize % 512));
}

}  // namespace
}  // namespace quorlin::testing
