// End to end: the file system calls of a run, seen from outside with strace.
//
// What News.Ans holds after a failure or a full disk follows from the sizes
// the files are read and written in, so these are fixed: News.TXT and
// Head.Ans are read in blocks of 512 bytes, each read only when the bytes
// before it are used up; News.Ans is written in blocks of 512 bytes, except
// that the part of one write call that is a block or more beyond the block
// it fills goes out at once, and the rest at the close; Head.Ans is opened,
// read once and closed for every article.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/expected_bytes.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/strace_run.h"

namespace quorlin::testing {
namespace {

bool straceInstalled() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The calls of a run in `dir` on News.TXT, Head.Ans and News.Ans, one a
// line: "open NAME", "read NAME SIZE=GOT", "cut NAME", "write NAME SIZE",
// "close NAME". Empty when strace cannot trace here.
std::vector<std::string> traceRun(const ScratchDir& dir) {
  const std::optional<std::vector<TracedCall>> traced = tracedRun(dir);
  std::vector<std::string> calls;
  if (!traced) return calls;
  for (const TracedCall& c : *traced) {
    if (c.file != "News.TXT" && c.file != "Head.Ans" && c.file != "NEWS.ANS" && c.file != "News.Ans") continue;
    std::string line = c.call;
    line.append(" ").append(c.file);
    if (c.call == "read" || c.call == "write") line.append(" ").append(std::to_string(c.asked));
    if (c.call == "read") line.append("=").append(std::to_string(c.done));
    calls.push_back(line);
  }
  return calls;
}

class SystemCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testingWindowsProgram()) GTEST_SKIP() << "quorlin.exe runs under wine, whose own calls strace would see";
    if (!straceInstalled()) GTEST_SKIP() << "strace is not installed (package strace; ./setup test installs it)";
  }
  ScratchDir dir;
};

std::string joined(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}

TEST_F(SystemCalls, ALongLineGoesOutPastTheBlockItFills) {
  // 3,704 bytes: seven blocks and 120 bytes. The first line's body line of
  // 3,020 bytes fills the first block and the 2,508 beyond it go out at
  // once; its CR LF waits. The second body line (720 bytes) fills that
  // block, 210 bytes and its CR LF wait, the footer joins them, and the
  // close writes what is left.
  dir.write("News.TXT", std::string(3000, 'x') + "\r\n" + std::string(700, 'y') + "\r\n");
  const std::vector<std::string> calls = traceRun(dir);
  if (calls.empty()) GTEST_SKIP() << "strace cannot trace processes here";
  const std::size_t footer = expectedFooter("00:00:00", "01-01-2000").size();
  std::vector<std::string> expected = {"open News.TXT", "open NEWS.ANS"};
  expected.insert(expected.end(), 6, "read News.TXT 512=512");  // the first line and its CR LF
  expected.insert(expected.end(), {"cut NEWS.ANS", "write NEWS.ANS 512", "write NEWS.ANS 2508",
                                   "read News.TXT 512=512", "read News.TXT 512=120",
                                   "write NEWS.ANS 512"});
  expected.push_back("read News.TXT 512=0");
  std::size_t waiting = 212 + footer;
  if (waiting > 512) {
    expected.push_back("write NEWS.ANS 512");
    waiting -= 512;
  }
  expected.insert(expected.end(), {"write NEWS.ANS " + std::to_string(waiting), "close NEWS.ANS", "close News.TXT"});
  EXPECT_EQ(joined(calls), joined(expected));
}

// The end of News.TXT is read once, whether the last line has its line
// end or not, and whether it runs across a block or not.
TEST_F(SystemCalls, TheEndIsReadOnce) {
  const struct {
    const char* what;
    std::string news;
    std::vector<std::string> reads;
  } cases[] = {
      {"a last line without its line end", "line one\r\nline two", {"read News.TXT 512=18", "read News.TXT 512=0"}},
      {"the same across a block", std::string(500, 'a') + "\r\n" + std::string(30, 'b'),
       {"read News.TXT 512=512", "read News.TXT 512=20", "read News.TXT 512=0"}},
      {"the same with a tag", "one\r\nCOLOUR[01]two", {"read News.TXT 512=18", "read News.TXT 512=0"}},
      {"a last line ended", "line one\r\n", {"read News.TXT 512=10", "read News.TXT 512=0"}},
  };
  for (const auto& c : cases) {
    dir.write("News.TXT", c.news);
    const std::vector<std::string> calls = traceRun(dir);
    if (calls.empty()) GTEST_SKIP() << "strace cannot trace processes here";
    std::vector<std::string> reads;
    for (const std::string& call : calls) {
      if (call.rfind("read News.TXT ", 0) == 0) reads.push_back(call);
    }
    EXPECT_EQ(joined(reads), joined(c.reads)) << c.what;
  }
}

TEST_F(SystemCalls, ArticlesReadInBlocksAndWriteWholeBlocks) {
  // Lines of many lengths up to 480 bytes, across blocks, and an article
  // every 25 lines: Head.Ans is opened, read once and closed for each, and
  // with no call of a block or more every write but the last is one block.
  std::string news;
  int articles = 0;
  for (int k = 0; k < 400; ++k) {
    if (k % 25 == 0) {
      news += "SUBJECT[Article " + std::to_string(++articles) + "]\r\n";
    } else {
      news += std::string(static_cast<std::size_t>(k * 37 % 480), static_cast<char>('a' + k % 26)) + "COLOUR[12]!\r\n";
    }
  }
  dir.write("News.TXT", news);
  dir.write("Head.Ans", std::string(100, 'H') + "\r\n" + std::string(600, 'h') + "\r\n");
  const std::vector<std::string> calls = traceRun(dir);
  if (calls.empty()) GTEST_SKIP() << "strace cannot trace processes here";

  std::vector<std::string> reads;
  std::vector<std::size_t> writes;
  int headOpenings = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const std::string& call = calls[k];
    if (call.rfind("read News.TXT ", 0) == 0) reads.push_back(call);
    if (call.rfind("write NEWS.ANS ", 0) == 0) writes.push_back(std::stoul(call.substr(15)));
    if (call == "open Head.Ans") {
      ++headOpenings;
      ASSERT_LT(k + 2, calls.size());
      EXPECT_EQ(calls[k + 1], "read Head.Ans 512=512") << "one read of one block";
      EXPECT_EQ(calls[k + 2], "close Head.Ans");
    }
  }
  EXPECT_EQ(headOpenings, articles);

  std::vector<std::string> expectedReads;
  for (std::size_t at = 0; at < news.size(); at += 512) {
    expectedReads.push_back("read News.TXT 512=" + std::to_string(std::min<std::size_t>(512, news.size() - at)));
  }
  if (news.size() % 512 != 0) expectedReads.push_back("read News.TXT 512=0");
  EXPECT_EQ(reads, expectedReads);

  const std::size_t written = dir.read("NEWS.ANS").size();
  ASSERT_FALSE(writes.empty());
  for (std::size_t k = 0; k + 1 < writes.size(); ++k) ASSERT_EQ(writes[k], 512u) << "write " << k;
  EXPECT_EQ(writes.size(), (written + 511) / 512);
  EXPECT_EQ(writes.back(), written - 512 * (writes.size() - 1));
}

// Each block of News.Ans goes out once a body line has passed its end, and
// before the next block of News.TXT is read: after exactly the blocks that
// hold the line and the byte after its CR, whatever the lines hold and
// however they lie across the blocks. Lines of 0 to 400 bytes, plain or
// with colour and date tags, some of them ending in a colour tag cut short,
// ended by CR LF or a lone CR.
TEST_F(SystemCalls, EachBlockOfNewsAnsGoesOutBeforeTheNextBlockOfNewsTxtIsRead) {
  std::string news;
  std::vector<std::size_t> readBefore;  // of News.TXT, before each block of News.Ans
  std::size_t output = 0;
  std::uint32_t random = 437;
  auto next = [&](std::uint32_t below) {
    random = random * 1664525u + 1013904223u;
    return (random >> 8) % below;
  };
  while (news.size() < 120'000) {
    std::string line;
    std::size_t body = 20;
    const std::size_t length = next(3) == 0 ? next(12) : next(400);
    while (line.size() < length) {
      const std::size_t run = 1 + next(30);
      line += std::string(run, static_cast<char>('a' + next(26)));
      body += run;
      if (next(3) == 0) {
        line += "COLOUR[" + std::to_string(10 + next(6)) + "]";
        body += 7;  // ESC [1;3nm
      } else if (next(4) == 0) {
        line += "DATE[" + std::string(next(10), '9') + "]";
      }
    }
    if (next(4) == 0) {
      // A colour tag cut short by the line end: its word is text.
      const std::string cut = std::string("COLOUR[12").substr(0, 7 + next(3));
      line += cut;
      body += cut.size();
    }
    news += line;
    const std::size_t cr = news.size();
    news += next(5) == 0 ? "\r" : "\r\n";
    output += body + 2;
    while (output > 512 * (readBefore.size() + 1)) {
      // The line and the byte after its CR are read in whole blocks.
      readBefore.push_back((cr + 2 + 511) / 512 * 512);
    }
  }
  news += "\r\n";
  for (std::size_t& bytes : readBefore) bytes = std::min(bytes, news.size());
  dir.write("News.TXT", news);
  const std::vector<std::string> calls = traceRun(dir);
  if (calls.empty()) GTEST_SKIP() << "strace cannot trace processes here";
  std::size_t read = 0;
  std::vector<std::size_t> got;
  for (const std::string& call : calls) {
    if (call.rfind("read News.TXT 512=", 0) == 0) read += std::stoul(call.substr(18));
    if (call == "write NEWS.ANS 512" && got.size() < readBefore.size()) got.push_back(read);
  }
  EXPECT_EQ(got, readBefore);
}

}  // namespace
}  // namespace quorlin::testing
