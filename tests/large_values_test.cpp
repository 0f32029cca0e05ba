// End to end: what a build with 32-bit file offsets or a 32-bit time_t gets
// wrong (armhf without _FILE_OFFSET_BITS=64 and _TIME_BITS=64): directory
// entries whose inode numbers or offsets need 64 bits, a clock past January
// 2038, and files over 2 GiB. The same bytes are due on every processor.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/e2e.h"
#include "tests/expected_bytes.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');

using LargeValues = EndToEnd;

// The 32-bit readdir fails with EOVERFLOW on such a directory (as under qemu
// on a 64-bit host), and then no name in another letter case is found.
TEST_F(LargeValues, NamesInLowerCaseAreFoundInAnyDirectory) {
  const struct {
    const char* source;
    const char* head;
    const char* oldOutput;  // nullptr: none
    const char* output;
  } cases[] = {
      {"news.txt", "head.ans", nullptr, "NEWS.ANS"},
      {"news.txt", "head.ans", "news.ans", "news.ans"},
      {"NeWs.TxT", "hEaD.aNs", "News.Ans", "News.Ans"},
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write(c.source, "x\r\nSUBJECT[s]\r\nbody\r\n");
    fresh.write(c.head, "HEAD\r\n");
    if (c.oldOutput) fresh.write(c.oldOutput, std::string(5000, '#'));
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.source;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << c.source;
    EXPECT_TRUE(sameBytes(fresh.read(c.output), kIndent + "x\r\n\fHEAD\r\n" + expectedSubjectLine("s") +
                                                    expectedArticleLine(1) + kIndent + "body\r\n" +
                                                    frozenFooter()))
        << c.source;
  }
}

// A 32-bit time_t ends at 2038-01-19 03:14:07 UTC; past it the footer read
// 00:00:00 and a date in 1901 or 1970.
TEST_F(LargeValues, TheFooterKeepsTheClockPastJanuary2038) {
  const struct {
    const char* clock;
    const char* time;
    const char* date;
  } cases[] = {
      {"2038-01-19 03:14:07", "03:14:07", "01-19-2038"},  // the last second of 32 bits
      {"2038-01-19 03:14:08", "03:14:08", "01-19-2038"},
      {"2040-02-29 21:47:33", "21:47:33", "02-29-2040"},
      {"2106-02-07 06:28:16", "06:28:16", "02-07-2106"},  // past 32 unsigned bits too
  };
  for (const auto& c : cases) {
    dir.write("News.TXT", "x\r\n");
    RunOptions options;
    options.directory = dir.path();
    options.frozenClock = c.clock;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.clock;
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), kIndent + "x\r\n" + expectedFooter(c.time, c.date)))
        << c.clock;
  }
}

// Without 64-bit offsets a 32-bit kernel refuses to open a file over 2 GiB
// (EOVERFLOW). A 64-bit kernel under qemu opens it either way, so this case
// guards the build on a real board. The file is sparse and its text ends
// at the Ctrl-Z, so nothing past it is read.
TEST_F(LargeValues, ANewsSourceOver2GiBIsRead) {
  dir.write("News.TXT", "x\r\n\x1A");
  if (truncate(dir.pathOf("News.TXT").c_str(), (off_t{1} << 31) + 4096) != 0) {
    GTEST_SKIP() << "this file system holds no 2 GiB sparse file";
  }
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), kIndent + "x\r\n" + frozenFooter()));
}

}  // namespace
}  // namespace quorlin::testing
