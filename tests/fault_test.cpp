// End to end: real file-system faults, each ending in its report with the
// files left as promised.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/scratch_mount.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');

class Fault : public EndToEnd {
 protected:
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
  SKIP_FOR_WINDOWS_PROGRAM("a limit on the size of files binds wine, which reports it as a device fault; "
                           "the full disk is the tmpfs case");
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
  SKIP_FOR_WINDOWS_PROGRAM("a limit on the size of files binds wine, which reports it as a device fault; "
                           "the full disk is the tmpfs case");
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
  SKIP_FOR_WINDOWS_PROGRAM("a limit on the size of files binds wine, which reports it as a device fault; "
                           "the full disk is the tmpfs case");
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

TEST_F(Fault, AFailedReadAtTheEndTestReportsThatCall) {
  SKIP_FOR_WINDOWS_PROGRAM("/proc/self/mem is a file of Linux; wine reads its own memory there");
  // The end test makes the first read. The memory of the process itself at
  // address 0 opens like a file but cannot be read.
  ASSERT_EQ(symlink("/proc/self/mem", dir.pathOf("News.TXT").c_str()), 0);
  dir.write("News.Ans", "old\r\n");
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Device I/O error", "0062")));
  EXPECT_EQ(dir.read("News.Ans"), "") << "opened, nothing written: left empty";
}

TEST_F(Fault, AFullDiskDuringTheLastFooterReportsTheFooterCall) {
  SKIP_FOR_WINDOWS_PROGRAM("a limit on the size of files binds wine, which reports it as a device fault; "
                           "the full disk is the tmpfs case");
  // The body lines fit in the first block; the footer fills it and starts
  // the first write-out, which meets the limit.
  dir.write("News.TXT", bodyOf(6));
  const std::string whole = unhindered();
  ASSERT_GT(whole.size(), 512u);
  ASSERT_LT(whole.size() - frozenFooter().size(), 512u);
  RunOptions options;
  options.fileSizeLimit = 200;  // standard output, a file too, still fits
  const RunResult result = run(options);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Disk full", "009E")));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), whole.substr(0, 200)));
}

TEST_F(Fault, ExhaustedDescriptorsAreTooManyFiles) {
  SKIP_FOR_WINDOWS_PROGRAM("a limit on descriptors binds wine itself, not the program's handles");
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

// Another Windows program holding `name` of `directory` open without
// sharing it (tests/hold_file_win32.cpp, beside quorlin.exe), or with
// `shared` sharing reading and writing but not deletion, until the holder
// is destroyed.
class HeldFile {
 public:
  HeldFile(const std::string& directory, const std::string& name, bool shared = false) {
    int toHolder[2], fromHolder[2];
    if (pipe(toHolder) != 0 || pipe(fromHolder) != 0) return;
    std::vector<std::string> command = quorlinEmulator();
    const std::string program = quorlinBinary();
    command.push_back(program.substr(0, program.rfind('/') + 1) + "quorlin_hold_file.exe");
    command.push_back(name);
    if (shared) command.push_back("shared");
    child_ = fork();
    if (child_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(120);
      dup2(toHolder[0], 0);
      dup2(fromHolder[1], 1);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
    close(toHolder[0]);
    close(fromHolder[1]);
    toHolder_ = toHolder[1];
    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && read(fromHolder[0], &c, 1) == 1) said += c;
    close(fromHolder[0]);
    held_ = said == "held\n";
  }
  ~HeldFile() {
    if (toHolder_ >= 0) close(toHolder_);  // its standard input ends: it lets go
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int toHolder_ = -1;
  bool held_ = false;
};

TEST_F(Fault, AFileHeldWithoutSharingByAnotherProgramIsPermissionDenied) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "a file held without sharing is a Windows fault";
  const struct {
    const char* name;
    const char* site;
  } cases[] = {
      {"News.Ans", "004B"},  // the board shows it to a caller
      {"News.TXT", "0034"},  // an editor holds it
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write("News.TXT", "x\r\n");
    fresh.write("News.Ans", "on show\r\n");
    RunResult result;
    {
      HeldFile holder(fresh.path(), c.name);
      ASSERT_TRUE(holder.held()) << c.name;
      RunOptions options;
      options.directory = fresh.path();
      options.frozenClock = kFrozenAt;
      result = runQuorlin(options);
    }
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Permission denied", c.site))) << c.name;
    EXPECT_EQ(fresh.read("News.Ans"), "on show\r\n") << c.name;
    EXPECT_EQ(fresh.read("News.TXT"), "x\r\n") << c.name;
  }
}

// A board that holds News.Ans open sharing reading and writing, the C
// runtime's way, lets a plain run write it but no other file take its
// name: --atomic sees that first and writes in place.
TEST_F(Fault, AtomicBesideABoardHoldingNewsAnsWithSharingWritesInPlace) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "a file held without sharing its deletion is a Windows fault";
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", "on show\r\n");
  RunResult result;
  {
    HeldFile holder(dir.path(), "News.Ans", true);
    ASSERT_TRUE(holder.held());
    RunOptions options;
    options.arguments = {"--atomic"};
    result = run(options);
  }
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes));
  EXPECT_EQ(result.errors,
            "quorlin: cannot replace News.Ans in one step: News.Ans is held open by another program (the board) "
            "that does not share its deletion, so no other file may take its name; the news is checked first, and "
            "News.Ans written in place only if it passes\n");
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), std::string(20, ' ') + "x\r\n" + frozenFooter()));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"}));
}

}  // namespace
}  // namespace quorlin::testing

namespace quorlin::testing {
namespace {

// A write-protected medium is "Permission denied"; wine turns a read-only
// mount into a plain refusal of access, not into ERROR_WRITE_PROTECT.
std::string writeProtectedReport() {
  return report(testingWindowsProgram() ? "Path/File access error" : "Permission denied", "004B");
}

TEST_F(Fault, AReadOnlyFileSystemIsPermissionDenied) {
  ScratchMount mount(dir.path(), "1m");
  SKIP_UNLESS_MOUNTED(mount);
  dir.write("News.TXT", "x\r\n");
  {
    ASSERT_TRUE(mount.makeReadOnly());
    const RunResult result = run();
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + writeProtectedReport()));
    EXPECT_FALSE(dir.exists("NEWS.ANS"));
  }
}

TEST_F(Fault, AReadOnlyFileSystemKeepsAnOldNewsAns) {
  ScratchMount mount(dir.path(), "1m");
  SKIP_UNLESS_MOUNTED(mount);
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", "yesterday\r\n");
  ASSERT_TRUE(mount.makeReadOnly());
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + writeProtectedReport()));
  EXPECT_EQ(dir.read("News.Ans"), "yesterday\r\n");
}

TEST_F(Fault, AFullFileSystemKeepsWhatFitted) {
  ScratchMount mount(dir.path(), "64k");
  SKIP_UNLESS_MOUNTED(mount);
  dir.write("News.TXT", bodyOf(800));
  const std::string whole = unhindered();
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Disk full", "0087")));
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot write News.Ans: " + hostWords(HostCause::kNoRoom) +
                                           "; it keeps the bytes that fitted\n"));
  const std::string kept = dir.read("NEWS.ANS");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), whole.size());
  EXPECT_TRUE(sameBytes(kept, whole.substr(0, kept.size())));
}

TEST_F(Fault, ADeletedCurrentDirectoryIsPathNotFound) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows does not let a process's current directory be removed");
  ScratchDir gone;
  RunOptions options;
  options.directory = gone.path();
  options.directoryDeleted = true;
  const RunResult result = runQuorlin(options);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path not found", "0034")));
  // A removed directory has no name left to give.
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot open News.TXT: " + hostWords(HostCause::kNoSuchFile) + "\n"));
}

TEST_F(Fault, NewsAnsAsADanglingLinkIsPathNotFoundAndCreatesNothing) {
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(symlink("elsewhere/target.ans", dir.pathOf("News.Ans").c_str()), 0);
  ASSERT_EQ(mkdir(dir.pathOf("elsewhere").c_str(), 0755), 0);
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path not found", "004B")));
  EXPECT_FALSE(dir.exists("elsewhere/target.ans"));
  EXPECT_FALSE(dir.exists("NEWS.ANS"));
}

TEST_F(Fault, NewsAnsAsALinkToAFileWritesThatFile) {
  dir.write("News.TXT", "x\r\n");
  dir.write("board.ans", "old\r\n");
  ASSERT_EQ(symlink("board.ans", dir.pathOf("news.ans").c_str()), 0);
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(dir.read("board.ans"), kIndent + "x\r\n" + frozenFooter()));
}

// Nothing of a line's or a block's size lives on the stack: the channels,
// the marks of a line and the channel on Head.Ans are allocated.
TEST_F(Fault, ASmallStackCompilesEveryArticle) {
  SKIP_FOR_WINDOWS_PROGRAM("wine makes the Windows program's stack itself, and the limit does not shrink it");
  if (underEmulator()) GTEST_SKIP() << "qemu-user makes the program's stack itself, and the limit does not shrink it";
  std::string news;
  for (int k = 1; k <= 3; ++k) news += "SUBJECT[Article " + std::to_string(k) + "]\r\n" + bodyOf(20);
  dir.write("News.TXT", news);
  dir.write("Head.Ans", "BANNER\r\n");
  const std::string whole = unhindered();
  for (const rlim_t kib : {256, 64}) {  // `ulimit -s 256`, and no 64 KiB buffer
    RunOptions options;
    options.stackLimit = kib * 1024;
    const RunResult result = run(options);
    EXPECT_EQ(result.termSignal, 0) << kib << " KiB of stack";
    EXPECT_EQ(result.exitStatus, 0) << kib << " KiB of stack";
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << kib << " KiB of stack";
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), whole)) << kib << " KiB of stack";
  }
}

// The run needs its channels' buffers once, at its start: under a limit on
// the address space just too small for them it ends with the report, at
// the first open, before News.Ans is touched.
TEST_F(Fault, AnAddressSpaceTooSmallForTheChannelsIsOutOfMemory) {
  SKIP_FOR_WINDOWS_PROGRAM("wine needs more address space than a limit here would leave");
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
  if (underEmulator()) GTEST_SKIP() << "the limit binds qemu-user, whose needs are its own";
  const std::string news = "kept\r\nbody\r\n";
  ScratchDir probe;
  probe.write("News.TXT", news);
  const rlim_t enough = leastEnough(0, rlim_t{1} << 32, 4096, [&](rlim_t limit) {
    RunOptions options;
    options.directory = probe.path();
    options.frozenClock = kFrozenAt;
    options.addressSpaceLimit = limit;
    return runQuorlin(options).exitStatus == 0;
  });
  dir.write("News.TXT", news);
  dir.write("News.Ans", "yesterday\r\n");
  RunOptions options;
  options.addressSpaceLimit = enough - kChannelBytes / 2;
  const RunResult result = run(options);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Out of memory", "0034")));
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: out of memory\n"));
  EXPECT_EQ(dir.read("News.Ans"), "yesterday\r\n");
}

// A line of 32,766 bytes ending in `tail`, whose date tags keep the body
// line short enough. `body` is the body line of all before the tail.
std::string maximalLineEndingIn(const std::string& tail, std::string* body = nullptr) {
  std::string line;
  std::size_t units = 0;
  while (line.size() + 7 + tail.size() <= 32766) {
    line += "DATE[]x";
    ++units;
  }
  const std::size_t dashes = 32766 - tail.size() - line.size();
  line.resize(32766 - tail.size(), '-');
  if (body != nullptr) *body = kIndent + std::string(units, 'x') + std::string(dashes, '-');
  return line + tail;
}

TEST_F(Fault, TextLimitsEndTheRunWithTheirErrors) {
  // A colour tag is tried at position i by the 7 characters from i and the
  // one at i + 9, its "]". From position 32,759 on, i + 9 passes 32,767,
  // the last position a text can have: Overflow. At 32,758 its "]" would
  // be position 32,767, past the end of any line that can be read: no tag,
  // the word is plain text. At 32,757 the tag ends a maximal line.
  std::string before32758;
  const std::string at32758 = maximalLineEndingIn("COLOUR[12", &before32758);
  const std::string bright = "\x1b[1;31m";  // code 12
  const struct {
    const char* name;
    std::string line;
    std::string message;    // empty: the run ends normally
    std::string body = {};  // the line's body line, when it has one and it is checked
  } cases[] = {
      {"subject line of 32,767 bytes", "SUBJECT[" + std::string(32738, 's') + "]", ""},
      {"subject line past the limit", "SUBJECT[" + std::string(32739, 's') + "]", "Illegal function call"},
      {"unterminated date on a maximal line", "DATE[" + std::string(32761, 'd'), "Overflow"},
      {"unterminated subject on a maximal line", "SUBJECT[" + std::string(32758, 's'), "Overflow"},
      // Its "]" would lie past position 32,767, the last a text can have.
      {"colour tag cut by the end of a maximal line", maximalLineEndingIn("COLOUR["), "Overflow"},
      {"colour tag ending a maximal line", maximalLineEndingIn("COLOUR[12]"), ""},
      {"colour tag at 32,759", maximalLineEndingIn("COLOUR[1"), "Overflow"},
      {"colour tag at 32,758 is plain text", at32758, "", before32758 + "COLOUR[12"},
      // A line with a tag, each of whose body lines is 32,767 or 32,768
      // bytes long: the text after the escape, or the escape, is the last
      // byte that fits or the first that does not.
      {"tagged body line of 32,767 bytes", "COLOUR[12]" + std::string(32740, 'b'), "",
       kIndent + bright + std::string(32740, 'b')},
      {"tagged body line of 32,768 bytes", "COLOUR[12]" + std::string(32741, 'b'), "Illegal function call"},
      {"body line of 32,767 bytes ending in an escape", std::string(32740, 'b') + "COLOUR[12]", "",
       kIndent + std::string(32740, 'b') + bright},
      {"body line of 32,768 bytes ending in an escape", std::string(32741, 'b') + "COLOUR[12]",
       "Illegal function call"},
      // The escape passes the limit before the scan reaches the date tag.
      {"body line past 32,767 bytes at an escape, an unclosed date tag after it",
       std::string(32741, 'b') + "COLOUR[12]DATE[x", "Illegal function call"},
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write("News.TXT", "before\r\n" + c.line + "\r\n");
    fresh.write("Head.Ans", "H\r\n");
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    if (c.message.empty()) {
      EXPECT_EQ(result.exitStatus, 0) << c.name;
      EXPECT_TRUE(fresh.read("NEWS.ANS").ends_with(frozenFooter())) << c.name;
      if (!c.body.empty()) {
        EXPECT_TRUE(sameBytes(fresh.read("NEWS.ANS"), kIndent + "before\r\n" + c.body + "\r\n" + frozenFooter()))
            << c.name;
      }
    } else {
      EXPECT_EQ(result.exitStatus, 255) << c.name;
      EXPECT_TRUE(sameBytes(result.output, kStartBytes + report(c.message, "0087"))) << c.name;
      EXPECT_TRUE(sameBytes(fresh.read("NEWS.ANS"), kIndent + "before\r\n")) << c.name;
    }
  }
}

TEST_F(Fault, AGibibyteOfNewsCompilesInFlatMemory) {
  // 1 MiB of body lines, 1,024 times: the output is known chunk by chunk.
  std::string chunk;
  std::string chunkOut;
  for (int k = 0; chunk.size() < (1 << 20) - 100; ++k) {
    const std::string text = "line " + std::to_string(k) + " of the news, with a colour";
    chunk += "COLOUR[1" + std::to_string(k % 6) + "]" + text + "\r\n";
    chunkOut += kIndent + "\x1b[1;3" + "361527"[k % 6] + "m" + text + "\r\n";  // codes 10-15
  }
  {
    std::FILE* out = std::fopen(dir.pathOf("News.TXT").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (int k = 0; k < 1024; ++k) ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), out), chunk.size());
    std::fclose(out);
  }
  RunOptions measured;
  measured.ownMemory = true;
  const RunResult result = run(measured);
  EXPECT_EQ(result.exitStatus, 0);
  struct stat info {};
  ASSERT_EQ(stat(dir.pathOf("NEWS.ANS").c_str(), &info), 0);
  EXPECT_EQ(static_cast<std::size_t>(info.st_size), 1024 * chunkOut.size() + frozenFooter().size());
  std::FILE* in = std::fopen(dir.pathOf("NEWS.ANS").c_str(), "rb");
  std::string first(chunkOut.size(), '\0');
  ASSERT_EQ(std::fread(first.data(), 1, first.size(), in), first.size());
  std::fclose(in);
  EXPECT_TRUE(sameBytes(first, chunkOut));
  // Not a speed figure: a guard against memory that grows with the input.
  EXPECT_GT(result.maxRssKiB, 0) << "no figure from /usr/bin/time (package time)";
  EXPECT_LT(result.maxRssKiB, 32 * 1024) << "peak RSS " << result.maxRssKiB << " KiB";
  std::remove(dir.pathOf("News.TXT").c_str());
  std::remove(dir.pathOf("NEWS.ANS").c_str());
}

}  // namespace
}  // namespace quorlin::testing
