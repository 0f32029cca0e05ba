// End to end: after a fatal report, the cause in words on standard error,
// and nothing there after a clean run; standard output stays the report.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

using Diagnostics = EndToEnd;

std::string linesOf(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += "line " + std::to_string(k) + "\r\n";
  return text;
}

// Checks standard output and standard error together for each cause. The table is built before any
// case's directory exists, so its messages hold kHere until inDirectory() fills in the real name.
TEST_F(Diagnostics, EachFailureNamesItsFileLineAndCause) {
  const struct {
    const char* name;
    std::string news;             // News.TXT; not written when empty and `noNews`
    // Unset leaves Head.Ans out, while an empty string creates an empty file; the two give
    // different reports and diagnostics.
    std::optional<std::string> head;
    bool noNews;
    std::string report;           // what standard output ends with
    // May hold a warning after the cause. In the LF-only case "a\nb\nc\n" is 6 bytes and the y's
    // 33,000, hence one line of 33,006.
    std::string errors;           // all of standard error
  } cases[] = {
      {"missing News.TXT", "", std::nullopt, true, report("File not found", "0034"),
       "quorlin: cannot open News.TXT in " + kHere + ": " + hostWords(HostCause::kNoSuchFile) + "\n"},
      {"missing Head.Ans", linesOf(2) + "SUBJECT[a]\r\n", std::nullopt, false, report("File not found", "0087"),
       "quorlin: cannot open Head.Ans in " + kHere + ": " + hostWords(HostCause::kNoSuchFile) + "\n"},
      {"empty Head.Ans", "SUBJECT[a]\r\n", "", false, report("Input past end of file", "0087"),
       "quorlin: Head.Ans has no line to read: it is empty or begins with Ctrl-Z, and its first line is the "
       "banner of every article\n"},
      {"unclosed date tag", linesOf(56) + "Today DATE[12/22 is news\r\nmore\r\n", "H\r\n", false,
       report("Overflow", "0087"), "quorlin: News.TXT line 57: DATE[ tag without its closing ]\n"},
      {"unclosed subject tag", "x\r\nCOLOUR[11]SUBJECT[Hot\r\n", "H\r\n", false, report("Overflow", "0087"),
       "quorlin: News.TXT line 2: SUBJECT[ tag without its closing ]\n"},
      {"line over the limit", linesOf(11) + std::string(40000, 'x') + "\r\nend\r\n", "H\r\n", false,
       report("Illegal function call", "0071"),
       "quorlin: News.TXT line 12: line of 40,000 bytes (the limit is 32,766)\n"},
      // A regular file is counted on as far as 1 MiB of line.
      {"line over the limit, 1 MiB long", std::string(1 << 20, 'x') + "\r\nend\r\n", "H\r\n", false,
       report("Illegal function call", "0071"),
       "quorlin: News.TXT line 1: line of 1,048,576 bytes (the limit is 32,766)\n"},
      {"line over the limit, past 1 MiB", std::string((1 << 20) + 1, 'x') + "\r\nend\r\n", "H\r\n", false,
       report("Illegal function call", "0071"),
       "quorlin: News.TXT line 1: line of more than 1,048,576 bytes (the limit is 32,766)\n"},
      {"line over the limit with LF only", "a\nb\nc\n" + std::string(33000, 'y'), "H\r\n", false,
       report("Illegal function call", "0071"),
       "quorlin: News.TXT line 1: line of 33,006 bytes (the limit is 32,766)\n"
       "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. " +
           wayOut(WayOut::kLineEnds, "News.TXT")},
      {"body line over the limit", "x\r\n" + std::string(32760, 'z') + "\r\n", "H\r\n", false,
       report("Illegal function call", "0087"),
       "quorlin: News.TXT line 2: line of 32,760 bytes gives a body line of more than 32,767 bytes with its "
       "20-space indent\n"},
      {"banner over the limit", "SUBJECT[a]\r\n", std::string(32767, 'h'), false,
       report("Illegal function call", "0087"),
       "quorlin: Head.Ans line 1: line of 32,767 bytes (the limit is 32,766)\n"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    if (!c.noNews) here.write("News.TXT", c.news);
    if (c.head) here.write("Head.Ans", *c.head);
    // Calls runQuorlin() directly, because the fixture's run() would overwrite `directory` with
    // its own `dir`.
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + c.report)) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, inDirectory(c.errors, here.path()))) << c.name;
  }
}

// News.TXT a FIFO fed "x" for ever, never a line end: once the line passes
// the limit the report comes at once, and the diagnostic tells as much of
// its length as the reader held, without reading on. The feeder ends when
// the run closes the FIFO (SIGPIPE), or is killed here.
TEST_F(Diagnostics, ALineThatNeverEndsInAStreamIsReportedAtOnce) {
  SKIP_FOR_WINDOWS_PROGRAM("a FIFO of the host's file system");
  const std::string fifo = dir.pathOf("News.TXT");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  char xs[4096];
  std::fill(std::begin(xs), std::end(xs), 'x');
  // The FIFO exists and `xs` is filled before the fork, so the child needs nothing more from the
  // parent.
  const pid_t feeder = fork();
  ASSERT_GE(feeder, 0);
  if (feeder == 0) {
    // A signal ignored in the parent stays ignored across fork, so the default is set again to let
    // a broken pipe end the feeder.
    signal(SIGPIPE, SIG_DFL);
    // Opening a FIFO for writing blocks until a reader opens it, which lines the feeder up with
    // the run without any sleep.
    const int out = open(fifo.c_str(), O_WRONLY);
    while (out >= 0 && write(out, xs, sizeof xs) > 0) {
    }
    // Leaves without returning into the test, so the child runs neither the parent's remaining
    // checks nor its destructors.
    _exit(0);
  }
  RunOptions options;
  // Bounds a run that would go on reading the endless line; the check of `termSignal` below then
  // fails instead of the test hanging.
  options.timeLimitSeconds = 20;
  const RunResult result = run(options);
  // The feeder has not been waited for yet, so its process id cannot have been reused even if it
  // has already ended. Both calls come before the assertions, whose early return would otherwise
  // leave the child behind.
  kill(feeder, SIGKILL);
  waitpid(feeder, nullptr, 0);
  ASSERT_EQ(result.termSignal, 0) << "still reading after 20 seconds";
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Illegal function call", "0071")));
  // The figure depends on how much the reader held, so only the text on either side of it is
  // compared exactly.
  const std::string before = "quorlin: News.TXT line 1: line of more than ";
  const std::string after = " bytes (the limit is 32,766)\n";
  // The strict size comparison ensures at least one character between the two parts, so the
  // subtraction below cannot wrap around.
  ASSERT_TRUE(result.errors.starts_with(before) && result.errors.ends_with(after) &&
              result.errors.size() > before.size() + after.size())
      << escaped(result.errors);
  std::string figure = result.errors.substr(before.size(), result.errors.size() - before.size() - after.size());
  // Drops the thousands separators, so "40,000" would become "40000". The digits-only check must
  // come before std::stoul, which throws on text that is no number and stops quietly at a stray
  // character after digits.
  figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
  ASSERT_EQ(figure.find_first_not_of("0123456789"), std::string::npos) << escaped(result.errors);
  const unsigned long counted = std::stoul(figure);
  EXPECT_GE(counted, 32766u);
  EXPECT_LT(counted, 65536u) << "no more than the reader's buffer holds";
}

TEST_F(Diagnostics, AReadOnlyNewsAnsIsNamedWithTheHostsWords) {
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", "old\r\n");
  ASSERT_EQ(chmod(dir.pathOf("News.Ans").c_str(), 0444), 0);
  RunOptions options;
  // Root is not held back by the mode bits, so the run has to give up its privileges for 0444 to
  // refuse the write.
  options.unprivileged = true;
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot open News.Ans in " + directoryAsNamed(dir.path()) + ": " +
                                           hostWords(HostCause::kNoPermission) + "\n"));
}

TEST_F(Diagnostics, AFullDiskAndTheSecondReportEachGetTheirLine) {
  SKIP_FOR_WINDOWS_PROGRAM("a limit on the size of files binds wine, which reports it as a device fault; "
                           "the full disk is the tmpfs case of the fault tests");
  // With the 20-space indent the 30 lines give 9 * 28 + 21 * 29 = 861 bytes of News.Ans, more than
  // the 512 allowed. The subject line then needs Head.Ans, which is missing.
  dir.write("News.TXT", linesOf(30) + "SUBJECT[a]\r\n");
  RunOptions options;
  options.fileSizeLimit = 512;
  const RunResult result = run(options);
  EXPECT_EQ(result.exitStatus, 255);
  // The missing banner is reported first; closing News.Ans on the way out then fails on the bytes
  // still waiting, and adds the second report at the same site.
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("File not found", "0087") +
                                           report("Disk full", "0087")));
  EXPECT_TRUE(sameBytes(result.errors,
                        "quorlin: cannot open Head.Ans in " + directoryAsNamed(dir.path()) +
                            ": No such file or directory\n"
                        "quorlin: cannot write News.Ans: File too large; it keeps the bytes that fitted\n"));
}

TEST_F(Diagnostics, RefusedFilesSayWhy) {
  const struct {
    const char* name;
    // Returns 0 on success, as link(), symlink() and mkdir() do, so the loop can assert on it.
    int (*arrange)(const ScratchDir&);
    std::string errors;
  } cases[] = {
      {"News.Ans is News.TXT",
       [](const ScratchDir& d) { return link(d.pathOf("News.TXT").c_str(), d.pathOf("News.Ans").c_str()); },
       "quorlin: cannot open News.Ans in " + kHere + ": it is the file being read\n"},
      {"News.Ans is Head.Ans",
       [](const ScratchDir& d) { return symlink("Head.Ans", d.pathOf("news.ans").c_str()); },
       "quorlin: cannot open News.Ans in " + kHere + ": it is Head.Ans, which is read\n"},
      {"News.TXT is a directory",
       [](const ScratchDir& d) {
         // mkdir() fails on a name already taken, so the file written by the loop goes first; a
         // failed unlink() gives -1 and stops the test.
         return unlink(d.pathOf("News.TXT").c_str()) == 0 ? mkdir(d.pathOf("News.TXT").c_str(), 0755) : -1;
       },
       "quorlin: cannot open News.TXT in " + kHere + ": it is a directory\n"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    // Both files are written before `arrange`, since a hard link needs an existing file to point
    // to.
    here.write("News.TXT", "x\r\n");
    here.write("Head.Ans", "H\r\n");
    ASSERT_EQ(c.arrange(here), 0) << c.name;
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, inDirectory(c.errors, here.path()))) << c.name;
  }
}

TEST_F(Diagnostics, ACleanRunWritesNothingToStandardError) {
  dir.write("News.TXT", readFile(std::string(sourceDir()) + "/examples/News.TXT"));
  dir.write("Head.Ans", readFile(std::string(sourceDir()) + "/examples/Head.Ans"));
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  // Warnings go to standard error too, so the example files must not raise one either.
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace quorlin::testing
