// End to end: --atomic puts the new News.Ans in place in one step, and only
// after a compile that succeeded. A failed run, a full disk or a signal
// leaves the old News.Ans whole and no file of the run's own behind; where
// News.Ans cannot be replaced so, standard error says why and the news is
// checked before News.Ans is written in place. The screen, standard output
// and the status are a plain run's.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/scratch_mount.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');
const std::string kOld = "yesterday's good news\r\n";
const std::string kKept = "quorlin: News.Ans is left as it was\n";

std::string bodyOf(int lines) {
  std::string source;
  for (int k = 0; k < lines; ++k) source += "COLOUR[11]line " + std::to_string(k) + " of the news\r\n";
  return source;
}

std::string fallbackWords(const std::string& why) {
  return "quorlin: cannot replace News.Ans in one step: " + why +
         "; the news is checked first, and News.Ans written in place only if it passes\n";
}

class Atomic : public EndToEnd {
 protected:
  RunResult runAtomic(RunOptions options = {}) {
    options.arguments = {"--atomic"};
    return run(options);
  }
};

TEST_F(Atomic, ASucceededRunReplacesNewsAnsAsAPlainRunWritesIt) {
  for (const bool old : {true, false}) {
    ScratchDir here;
    here.write("News.TXT", "SUBJECT[One]\r\n" + bodyOf(100));
    here.write("Head.Ans", "BANNER\r\n");
    if (old) here.write("News.Ans", kOld);
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    const RunResult plain = runQuorlin(options);
    const std::string expected = here.read(old ? "News.Ans" : "NEWS.ANS");
    if (old) {
      here.write("News.Ans", kOld);
    } else {
      ASSERT_EQ(unlink(here.pathOf("NEWS.ANS").c_str()), 0);
    }
    options.arguments = {"--atomic"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << old;
    EXPECT_TRUE(sameBytes(result.output, plain.output)) << old;
    EXPECT_EQ(result.errors, "") << old;
    // The old file's name, or the name in capitals of a new one.
    EXPECT_TRUE(sameBytes(here.read(old ? "News.Ans" : "NEWS.ANS"), expected)) << old;
    EXPECT_EQ(here.entries(), (std::vector<std::string>{"Head.Ans", old ? "News.Ans" : "NEWS.ANS", "News.TXT"}))
        << old;
  }
}

// Whatever ends a run early, the old News.Ans stays whole, where a plain
// run leaves what it wrote before the failure.
TEST_F(Atomic, AFailedRunLeavesTheOldNewsAnsWhole) {
  const struct {
    const char* name;
    std::string news;
    bool head;
    const char* message;
    const char* site;
    std::string cause;
  } cases[] = {
      {"no Head.Ans", bodyOf(30) + "SUBJECT[x]\r\n", false, "File not found", "0087",
       "quorlin: cannot open Head.Ans in " + kHere + ": " + hostWords(HostCause::kNoSuchFile) + "\n"},
      {"a date tag without its ]", bodyOf(30) + "DATE[12/25/26\r\n", true, "Overflow", "0087",
       "quorlin: News.TXT line 31: DATE[ tag without its closing ]\n"},
      {"a line over the limit", bodyOf(30) + std::string(40000, 'x') + "\r\n", true, "Illegal function call", "0071",
       "quorlin: News.TXT line 31: line of 40,000 bytes (the limit is 32,766)\n"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    here.write("News.TXT", c.news);
    if (c.head) here.write("Head.Ans", "BANNER\r\n");
    here.write("News.Ans", kOld);
    const std::vector<std::string> before = here.entries();
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    options.arguments = {"--atomic"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + report(c.message, c.site))) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, inDirectory(c.cause, here.path()) + kKept)) << c.name;
    EXPECT_TRUE(sameBytes(here.read("News.Ans"), kOld)) << c.name;
    EXPECT_EQ(here.entries(), before) << c.name << ": no new file left";
    // A plain run of the same files leaves the body lines it wrote.
    options.arguments = {};
    EXPECT_EQ(runQuorlin(options).exitStatus, 255) << c.name;
    EXPECT_TRUE(here.read("News.Ans").starts_with(kIndent + "\x1b[1;36mline 0")) << c.name;
  }
}

TEST_F(Atomic, AFullDiskLeavesTheOldNewsAnsWhole) {
  ScratchMount mount(dir.path(), "64k");
  SKIP_UNLESS_MOUNTED(mount);
  dir.write("News.TXT", bodyOf(800));
  const std::string old = std::string(10000, 'o') + "\r\n";
  dir.write("News.Ans", old);
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Disk full", "0087")));
  EXPECT_TRUE(sameBytes(result.errors,
                        "quorlin: cannot write the new News.Ans: " + hostWords(HostCause::kNoRoom) + "\n" + kKept));
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), old));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"}));
}

TEST_F(Atomic, TheNewFileKeepsTheOldOnesPermissionsAndOwner) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no POSIX permissions or owner");
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", kOld);
  ASSERT_EQ(chmod(dir.pathOf("News.Ans").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (root) {
    ASSERT_EQ(chown(dir.pathOf("News.Ans").c_str(), kNobody, kNobody), 0);
  }
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kIndent + "x\r\n" + frozenFooter()));
  struct stat info {};
  ASSERT_EQ(stat(dir.pathOf("News.Ans").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
  }
}

// A link into the board's display directory stays a link: the file it
// leads to is replaced, in its own directory.
TEST_F(Atomic, ASymbolicLinkKeepsLeadingToTheNewNews) {
  SKIP_FOR_WINDOWS_PROGRAM("wine shows a symbolic link of the host as the file it leads to");
  ScratchDir shown;
  shown.write("board.ans", kOld);
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(symlink(shown.pathOf("board.ans").c_str(), dir.pathOf("News.Ans").c_str()), 0);
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "");
  struct stat info {};
  ASSERT_EQ(lstat(dir.pathOf("News.Ans").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_TRUE(sameBytes(shown.read("board.ans"), kIndent + "x\r\n" + frozenFooter()));
  EXPECT_EQ(shown.entries(), (std::vector<std::string>{"board.ans"}));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"}));
}

// Where one step cannot replace News.Ans, the news is checked first: a run
// that would fail leaves it whole, one that would not writes it in place.
TEST_F(Atomic, WhereNewsAnsCannotBeReplacedTheNewsIsCheckedFirst) {
  enum class Kind { kHardLink, kDevice, kClosedDirectory };
  const struct {
    const char* name;
    Kind kind;
    std::string why;
  } cases[] = {
      {"a hard link", Kind::kHardLink, "News.Ans has 1 other name (a hard link), which would keep the old news"},
      {"a device", Kind::kDevice, "News.Ans is a device, which cannot be replaced by another file"},
      {"a directory that takes no new file", Kind::kClosedDirectory,
       "its directory takes no new file: " + hostWords(HostCause::kNoPermission)},
  };
  for (const auto& c : cases) {
    if (testingWindowsProgram() && c.kind == Kind::kDevice) continue;  // wine shows /dev/null as a file
    if (c.kind == Kind::kClosedDirectory && geteuid() != 0) continue;   // nobody is needed to be shut out
    for (const bool fails : {false, true}) {
      ScratchDir here;
      here.write("News.TXT", fails ? "kept\r\nSUBJECT[x]\r\n" : "kept\r\n");
      if (c.kind == Kind::kDevice) {
        ASSERT_EQ(symlink("/dev/null", here.pathOf("News.Ans").c_str()), 0);
      } else {
        here.write("News.Ans", kOld);
      }
      if (c.kind == Kind::kHardLink) {
        ASSERT_EQ(link(here.pathOf("News.Ans").c_str(), here.pathOf("shown.ans").c_str()), 0);
      }
      if (c.kind == Kind::kClosedDirectory) {
        ASSERT_EQ(chown(here.pathOf("News.Ans").c_str(), 65534, 65534), 0);
      }
      const std::vector<std::string> before = here.entries();
      RunOptions options;
      options.directory = here.path();
      options.frozenClock = kFrozenAt;
      options.unprivileged = c.kind == Kind::kClosedDirectory;
      options.arguments = {"--atomic"};
      const RunResult result = runQuorlin(options);
      const std::string label = std::string(c.name) + (fails ? ", failing" : "");
      // wine, at the first runs in the prefix it makes for nobody, puts a
      // line of its own before the program's.
      const std::size_t own = result.errors.find("quorlin: ");
      const std::string errors = options.unprivileged && testingWindowsProgram() && own != std::string::npos
                                     ? result.errors.substr(own)
                                     : result.errors;
      EXPECT_EQ(here.entries(), before) << label;
      if (fails) {
        EXPECT_EQ(result.exitStatus, 255) << label;
        EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("File not found", "0087"))) << label;
        EXPECT_TRUE(sameBytes(errors, fallbackWords(c.why) + "quorlin: cannot open Head.Ans in " + directoryAsNamed(here.path()) + ": " +
                                                 hostWords(HostCause::kNoSuchFile) + "\n" + kKept))
            << label;
        if (c.kind != Kind::kDevice) {
          EXPECT_TRUE(sameBytes(here.read("News.Ans"), kOld)) << label;
        }
      } else {
        EXPECT_EQ(result.exitStatus, 0) << label;
        EXPECT_TRUE(sameBytes(result.output, kStartBytes + kDoneBytes)) << label;
        EXPECT_TRUE(sameBytes(errors, fallbackWords(c.why))) << label;
        if (c.kind != Kind::kDevice) {
          EXPECT_TRUE(sameBytes(here.read("News.Ans"), kIndent + "kept\r\n" + frozenFooter())) << label;
        }
      }
      if (c.kind == Kind::kHardLink) {
        EXPECT_EQ(here.read("shown.ans"), here.read("News.Ans")) << label;
      }
    }
  }
}

// A signal in the middle of a long compile ends the run as it would end a
// plain one, and the new file goes with it.
TEST_F(Atomic, ASignalMidCompileLeavesNoNewFileAndTheOldNewsAnsWhole) {
  SKIP_FOR_WINDOWS_PROGRAM("a signal to wine ends wine, not the program by its console's events");
  ASSERT_TRUE(writeLongNews(dir.pathOf("News.TXT"), 128));
  dir.write("News.Ans", kOld);
  for (const int signal : {SIGTERM, SIGINT}) {
    // Sent once the new file has taken some of the news.
    bool writing = false;
    int status = 0;
    signalWhileWriting(
        dir, {"--atomic"}, [](const std::string& name) { return name.ends_with(".new"); }, signal, writing, status);
    EXPECT_TRUE(writing) << strsignal(signal) << ": the new file was never seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": status " << status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"})) << strsignal(signal);
    EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kOld)) << strsignal(signal);
  }
}

}  // namespace
}  // namespace quorlin::testing
