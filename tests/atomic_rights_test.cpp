// End to end: what --atomic keeps and refuses on a board's own set-up. The
// new News.Ans keeps the old one's owner, group, ACL and extended
// attributes, and is readable by its owner alone until it takes its place;
// where that cannot be, the run falls back to a write in place. A night
// that loses text leaves yesterday's News.Ans. A killed run's leftover goes
// with the next run, and a signal ends with the line that says News.Ans
// stays. Real users (setpriv), real ACLs (setfacl, getfacl), FIFOs, mount
// namespaces and strace.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');
const std::string kOld = "yesterday's good news\r\n";
const std::string kKept = "quorlin: News.Ans is left as it was\n";

// The users of a board's machine, by number: the board's own, the sysop
// who runs the compile, and the board's group, which the sysop is in.
constexpr uid_t kBoard = 2702;
constexpr uid_t kSysop = 2701;
constexpr gid_t kBoardGroup = 2700;
constexpr gid_t kSysopGroup = 2701;

// The command that starts the quorlin under test (its emulator first on a
// cross build), quoted for sh.
std::string shellCommand() {
  std::string words;
  for (const std::string& word : quorlinCommand()) words += (words.empty() ? "'" : " '") + word + "'";
  return words;
}

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The output of a shell command.
std::string outputOf(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

// setpriv's words for a run as the sysop, in the board's group, with no
// capability left (CAP_DAC_OVERRIDE and CAP_CHOWN among them), the clock
// frozen for the run itself (not for setpriv, whose libfaketime would keep
// its shared clock to root).
std::vector<std::string> asSysop(bool inBoardGroup) {
  return {"/usr/bin/setpriv",
          "--reuid=" + std::to_string(kSysop),
          "--regid=" + std::to_string(kSysopGroup),
          inBoardGroup ? "--groups=" + std::to_string(kBoardGroup) : std::string("--clear-groups"),
          "--inh-caps=-all",
          "--bounding-set=-all",
          "--",
          "/usr/bin/env",
          "LD_PRELOAD=" + fakeTimeLibrary(),
          std::string("FAKETIME=") + kFrozenAt,
          "FAKETIME_DONT_FAKE_MONOTONIC=1",
          // a sanitizer build wants its runtime first: libfaketime before it is harmless
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

class AtomicRights : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
  }
  RunResult runAtomic(RunOptions options = {}) {
    options.arguments.insert(options.arguments.begin(), "--atomic");
    return run(options);
  }
  struct stat statOf(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(dir.pathOf(name).c_str(), &info), 0) << name;
    return info;
  }
};

// A sysop in the board's group keeps the group; one who may not give the
// new file the old one's owner or group gets a write in place, which keeps
// them, and is told why.
TEST_F(AtomicRights, TheOwnerAndGroupAreKeptOrTheRunWritesInPlace) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no POSIX owner or group");
  if (geteuid() != 0 || !have("setpriv")) GTEST_SKIP() << "needs root to make the users' files, and setpriv";
  const struct {
    const char* name;
    uid_t owner;
    bool inGroup;
    mode_t mode;
    std::string why;  // empty: replaced in one step
  } cases[] = {
      {"the sysop's file in the board's group", kSysop, true, 0640, ""},
      {"the board's file, the sysop in its group", kBoard, true, 0660,
       "cannot make the new file user " + std::to_string(kBoard) + "'s, the old one's owner"},
      {"the sysop's file in a group the sysop has left", kSysop, false, 0660,
       "cannot give the new file group " + std::to_string(kBoardGroup) + ", the old one's group"},
  };
  for (const auto& c : cases) {
    ScratchDir here;
    ASSERT_EQ(chown(here.path().c_str(), kSysop, kSysopGroup), 0);
    here.write("News.TXT", "x\r\n");
    here.write("News.Ans", kOld);
    ASSERT_EQ(chown(here.pathOf("News.Ans").c_str(), c.owner, kBoardGroup), 0);
    ASSERT_EQ(chmod(here.pathOf("News.Ans").c_str(), c.mode), 0);
    RunOptions options;
    options.directory = here.path();
    options.wrapper = asSysop(c.inGroup);
    options.arguments = {"--atomic"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << c.name << ": " << result.errors;
    EXPECT_TRUE(sameBytes(here.read("News.Ans"), kIndent + "x\r\n" + frozenFooter())) << c.name;
    const std::string fallback = "quorlin: cannot replace News.Ans in one step: " + c.why +
                                 "; the news is checked first, and News.Ans written in place only if it passes\n";
    EXPECT_EQ(result.errors, c.why.empty() ? std::string() : fallback) << c.name;
    struct stat info {};
    ASSERT_EQ(::stat(here.pathOf("News.Ans").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.owner) << c.name;
    EXPECT_EQ(info.st_gid, kBoardGroup) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(here.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"})) << c.name;
  }
}

// A web page the board's web server owns, the sysop in its group: the new
// page cannot be the server's, so the page is written in place, keeping
// its owner; one the sysop owns is replaced and keeps its group.
TEST_F(AtomicRights, ARenditionKeepsItsOwnerOrIsWrittenInPlace) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no POSIX owner or group");
  if (geteuid() != 0 || !have("setpriv")) GTEST_SKIP() << "needs root to make the users' files, and setpriv";
  for (const uid_t owner : {kBoard, kSysop}) {
    ScratchDir here;
    ASSERT_EQ(chown(here.path().c_str(), kSysop, kSysopGroup), 0);
    here.write("News.TXT", "x\r\n");
    here.write("news.html", "yesterday's page");
    ASSERT_EQ(chown(here.pathOf("news.html").c_str(), owner, kBoardGroup), 0);
    ASSERT_EQ(chmod(here.pathOf("news.html").c_str(), 0664), 0);
    RunOptions options;
    options.directory = here.path();
    options.wrapper = asSysop(true);
    options.arguments = {"--html", "news.html"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << owner << ": " << result.errors;
    EXPECT_EQ(result.errors, owner == kBoard ? "quorlin: cannot replace news.html in one step: cannot make the new "
                                               "file user " + std::to_string(kBoard) +
                                                   "'s, the old one's owner; it is written in place\n"
                                             : std::string())
        << owner;
    EXPECT_TRUE(here.read("news.html").starts_with("<!DOCTYPE html>")) << owner;
    struct stat info {};
    ASSERT_EQ(::stat(here.pathOf("news.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, kBoardGroup);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(here.entries(), (std::vector<std::string>{"NEWS.ANS", "News.TXT", "news.html"})) << owner;
  }
}

// The ACL (its mask among it) and the extended attributes come across as
// they were; the group permission is the mask's, not widened.
TEST_F(AtomicRights, TheAclAndExtendedAttributesAreKept) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no POSIX ACL");
  if (!have("setfacl") || !have("getfacl") || !have("setfattr") || !have("getfattr")) {
    GTEST_SKIP() << "needs setfacl, getfacl (package acl), setfattr and getfattr (package attr)";
  }
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", kOld);
  const std::string ans = dir.pathOf("News.Ans");
  ASSERT_EQ(chmod(ans.c_str(), 0640), 0);
  if (std::system(("setfacl -m u:" + std::to_string(kBoard) + ":rw,g::r,m::r '" + ans + "'").c_str()) != 0 ||
      std::system(("setfattr -n user.board -v shown '" + ans + "'").c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " takes no ACL or user attribute";
  }
  const std::string acl = outputOf("getfacl -cp '" + ans + "'");
  const std::string attributes = outputOf("getfattr -d '" + ans + "' | sed 1d");
  ASSERT_NE(acl.find("mask::r--"), std::string::npos) << acl;
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kIndent + "x\r\n" + frozenFooter()));
  EXPECT_EQ(outputOf("getfacl -cp '" + ans + "'"), acl);
  EXPECT_EQ(outputOf("getfattr -d '" + ans + "' | sed 1d"), attributes);
  EXPECT_EQ(statOf("News.Ans").st_mode & 07777, 0640u) << "the mask, r, stays the group's permission";
}

// The file flags that grant nothing (here nodump, chattr +d) come across.
TEST_F(AtomicRights, TheFileFlagsAreKept) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no chattr flags");
  if (!have("chattr") || !have("lsattr")) GTEST_SKIP() << "needs chattr and lsattr (package e2fsprogs)";
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", kOld);
  const std::string ans = dir.pathOf("News.Ans");
  if (std::system(("chattr +d '" + ans + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " takes no chattr flags";
  }
  const std::string before = outputOf("lsattr -d '" + ans + "' | cut -d' ' -f1");
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kIndent + "x\r\n" + frozenFooter()));
  EXPECT_EQ(outputOf("lsattr -d '" + ans + "' | cut -d' ' -f1"), before);
  EXPECT_NE(before.find('d'), std::string::npos) << before;
}

// A default ACL of the directory, which a new file takes, does not reach
// the new News.Ans of an old one without an ACL: who may read it stays.
TEST_F(AtomicRights, TheDirectorysDefaultAclGrantsNothingNew) {
  SKIP_FOR_WINDOWS_PROGRAM("Windows files have no POSIX ACL");
  if (!have("setfacl") || !have("getfacl")) GTEST_SKIP() << "needs setfacl and getfacl (package acl)";
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", kOld);
  ASSERT_EQ(chmod(dir.pathOf("News.Ans").c_str(), 0600), 0);
  if (std::system(("setfacl -d -m u:" + std::to_string(kBoard) + ":rw '" + dir.path() + "'").c_str()) != 0) {
    GTEST_SKIP() << "the file system of " << dir.path() << " takes no ACL";
  }
  const std::string ans = dir.pathOf("News.Ans");
  const std::string acl = outputOf("getfacl -cp '" + ans + "'");
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(outputOf("getfacl -cp '" + ans + "'"), acl);
  EXPECT_EQ(statOf("News.Ans").st_mode & 07777, 0600u);
}

// A FIFO News.TXT whose writer holds it open: the run waits in the middle
// of its compile for as long as the test likes.
class HeldInput {
 public:
  explicit HeldInput(const ScratchDir& dir) : path_(dir.pathOf("News.TXT")) {
    ok_ = mkfifo(path_.c_str(), 0644) == 0;
  }
  ~HeldInput() { finish(); }
  bool ok() const { return ok_; }
  // Opens the writer's end (waiting for the run to open its reading end)
  // and writes `text`.
  void open(const std::string& text) {
    fd_ = ::open(path_.c_str(), O_WRONLY);
    if (fd_ >= 0) ok_ = ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void finish() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

// quorlin --atomic started in `dir`, standard error into `errors`.
pid_t startAtomic(const ScratchDir& dir, const std::string& errors) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    std::vector<std::string> command = quorlinCommand();
    command.push_back("--atomic");
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(122);
  }
  return child;
}

// The name of the run's new file in `dir` once it is there (up to some
// seconds), or empty.
std::string awaitNewFile(const ScratchDir& dir) {
  for (int k = 0; k < 500; ++k) {
    for (const std::string& name : dir.entries()) {
      if (name.ends_with(".new")) return name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// While the compile runs, the new file is its owner's alone; a SIGKILL
// leaves it behind, and the next run removes it.
TEST_F(AtomicRights, TheNewFileIsTheOwnersAloneAndAKilledRunsLeftoverGoesWithTheNextRun) {
  SKIP_FOR_WINDOWS_PROGRAM("wine's FIFOs and modes are not the host's");
  dir.write("News.Ans", kOld);
  ASSERT_EQ(chmod(dir.pathOf("News.Ans").c_str(), 0644), 0);
  {
    HeldInput input(dir);
    ASSERT_TRUE(input.ok());
    const pid_t child = startAtomic(dir, dir.path() + ".err");
    input.open("x\r\n");
    const std::string name = awaitNewFile(dir);
    ASSERT_FALSE(name.empty()) << "the new file was never seen";
    EXPECT_EQ(statOf(name).st_mode & 07777, 0600u);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::remove((dir.path() + ".err").c_str());
  }
  ASSERT_EQ(unlink(dir.pathOf("News.TXT").c_str()), 0);
  EXPECT_EQ(dir.entries().size(), 2u) << "the leftover is there";
  dir.write("News.TXT", "x\r\n");
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"}));
  EXPECT_EQ(statOf("News.Ans").st_mode & 07777, 0644u);
}

// SIGTERM, SIGINT and SIGHUP mid-compile: the new file goes, and standard
// error says that News.Ans stays.
TEST_F(AtomicRights, ASignalEndsWithTheLineThatNewsAnsIsLeftAsItWas) {
  SKIP_FOR_WINDOWS_PROGRAM("a signal to wine ends wine, not the program by its console's events");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ScratchDir here;
    here.write("News.Ans", kOld);
    // The article opens Head.Ans before the run waits for more input: a
    // missing one would end the run before the signal comes.
    here.write("Head.Ans", "BANNER\r\n");
    HeldInput input(here);
    ASSERT_TRUE(input.ok());
    const std::string errors = here.path() + ".err";
    const pid_t child = startAtomic(here, errors);
    input.open("SUBJECT[x]\r\nbody\r\n");
    ASSERT_FALSE(awaitNewFile(here).empty()) << strsignal(signal);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    input.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    EXPECT_EQ(readFile(errors), kKept) << strsignal(signal);
    std::remove(errors.c_str());
    EXPECT_TRUE(sameBytes(here.read("News.Ans"), kOld)) << strsignal(signal);
    EXPECT_EQ(here.entries(), (std::vector<std::string>{"Head.Ans", "News.Ans", "News.TXT"})) << strsignal(signal);
  }
}

// Ctrl-C typed at the terminal while "[Compiling]" shows: the new file goes,
// News.Ans stays, and standard error says so. A Windows program gets the
// typed Ctrl-C as its console's event (wine passes it on), a POSIX one as
// SIGINT.
TEST_F(AtomicRights, CtrlCTypedMidCompileRemovesTheNewFile) {
  ASSERT_TRUE(writeLongNews(dir.pathOf("News.TXT"), 256));
  dir.write("News.Ans", kOld);
  const std::string errors = dir.path() + ".err";
  TerminalSession term;
  TerminalSession::Options options;
  options.directory = dir.path();
  options.arguments = {"--atomic"};
  options.stderrPath = errors;
  term.start(options);
  ASSERT_TRUE(term.waitForText("[Compiling]", 20000)) << term.screenText();
  bool writing = false;
  for (int k = 0; k < 2000 && !writing && !term.waitForExit(5); ++k) {
    for (const std::string& name : dir.entries()) writing = writing || name.ends_with(".new");
  }
  ASSERT_TRUE(writing) << "the new file was never seen";
  term.type("\x03");
  ASSERT_TRUE(term.waitForExit(20000));
  EXPECT_NE(term.exitStatus(), 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans", "News.TXT"}));
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kOld));
  EXPECT_NE(readFile(errors).find(kKept), std::string::npos) << readFile(errors);
  std::remove(errors.c_str());
}

// A night whose text would be lost is no night: yesterday's News.Ans stays,
// in one step or in the fallback, and the status is 1. What only changes
// how the text shows goes ahead.
TEST_F(AtomicRights, ANightThatLosesTextLeavesYesterdaysNewsAns) {
  const std::string good = "SUBJECT[One]\r\nfirst\r\nSUBJECT[Two]\r\nsecond\r\n";
  const struct {
    const char* name;
    std::string news;
    std::string cause;  // empty: published
  } cases[] = {
      {"LF line ends", "SUBJECT[One]\nfirst\nSUBJECT[Two]\nsecond\n",
       "News.TXT has LF line ends and no CR, and reads as one line"},
      {"a line appended by echo", good + "appended\nSUBJECT[Three]\r\n",
       "News.TXT line 5 ends in LF alone, and the line after it joins it"},
      {"a DATE[ without its ]", "DATE[12-25-26 SUBJECT[One]\r\nfirst\r\n",
       "News.TXT line 1: a DATE[ tag's text runs into another tag"},
      {"a SUBJECT[ without its ]", "SUBJECT[One DATE[12-25-26]\r\nfirst\r\n",
       "News.TXT line 1: a SUBJECT[ tag's text runs into another tag"},
      {"a line appended after the Ctrl-Z that ends the text", good + "\x1a" + "appended\n",
       "News.TXT has text after the Ctrl-Z after line 4, which ends the text"},
      {"a Ctrl-Z at the end, as DOS editors write it", good + "\x1a", ""},
      {"a SAUCE record after the Ctrl-Z, as ANSI editors write it",
       good + "\x1a" + "COMNT" + std::string(64, ' ') + "SAUCE00" + "News of the board" + std::string(100, ' '), ""},
      {"a line wider than the screen", good + std::string(70, 'w') + "\r\n", ""},
      {"a tab", good + "a\ttab\r\n", ""},
  };
  for (const bool hardLink : {false, true}) {
    for (const auto& c : cases) {
      ScratchDir here;
      here.write("News.TXT", c.news);
      here.write("Head.Ans", "BANNER\r\n");
      here.write("News.Ans", kOld);
      if (hardLink) {
        ASSERT_EQ(link(here.pathOf("News.Ans").c_str(), here.pathOf("shown.ans").c_str()), 0);
      }
      const std::vector<std::string> before = here.entries();
      RunOptions options;
      options.directory = here.path();
      options.frozenClock = kFrozenAt;
      options.arguments = {"--atomic"};
      const RunResult result = runQuorlin(options);
      const std::string label = std::string(c.name) + (hardLink ? ", hard-linked" : "");
      EXPECT_EQ(here.entries(), before) << label;
      if (c.cause.empty()) {
        EXPECT_EQ(result.exitStatus, 0) << label;
        EXPECT_TRUE(result.output.ends_with(kDoneBytes)) << label;
        EXPECT_NE(here.read("News.Ans"), kOld) << label;
        continue;
      }
      EXPECT_EQ(result.exitStatus, 1) << label;
      EXPECT_TRUE(sameBytes(result.output, kStartBytes)) << label << ": no [  Done";
      EXPECT_TRUE(result.errors.ends_with("quorlin: News.Ans is left as it was: the news would lose text (" +
                                          c.cause + ")\n"))
          << label << ": " << result.errors;
      EXPECT_NE(result.errors.find("quorlin: warning: "), std::string::npos) << label;
      EXPECT_TRUE(sameBytes(here.read("News.Ans"), kOld)) << label;
      // --check tells the same: 1 for lost text.
      options.arguments = {"--check"};
      EXPECT_EQ(runQuorlin(options).exitStatus, 1) << label;
    }
  }
}

// A run that cannot even open News.TXT leaves no file of its own.
TEST_F(AtomicRights, AMissingNewsTxtLeavesNoNewFile) {
  dir.write("News.Ans", kOld);
  const RunResult result = runAtomic();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(result.errors.ends_with(kKept)) << result.errors;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.Ans"}));
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kOld));
}

// Where one step cannot replace News.Ans, the compile is read once and
// held, and what goes in place is that compile: a News.TXT from a pipe
// gives the whole news.
TEST_F(AtomicRights, TheFallbackReadsTheNewsOnceAndWritesWhatItChecked) {
  SKIP_FOR_WINDOWS_PROGRAM("wine shows a host FIFO as no file it can read");
  dir.write("Head.Ans", "BANNER\r\n");
  dir.write("News.Ans", kOld);
  ASSERT_EQ(link(dir.pathOf("News.Ans").c_str(), dir.pathOf("shown.ans").c_str()), 0);
  std::string news;
  for (int k = 0; k < 200; ++k) news += "SUBJECT[Article " + std::to_string(k) + "]\r\nthe body of it\r\n";
  // The expected bytes, from a plain run of the same news in a file.
  ScratchDir plain;
  plain.write("News.TXT", news);
  plain.write("Head.Ans", "BANNER\r\n");
  RunOptions plainRun;
  plainRun.directory = plain.path();
  plainRun.frozenClock = kFrozenAt;
  ASSERT_EQ(runQuorlin(plainRun).exitStatus, 0);
  const std::string expected = plain.read("NEWS.ANS");

  HeldInput input(dir);
  ASSERT_TRUE(input.ok());
  std::thread writer([&] {
    input.open(news);
    input.finish();
  });
  const RunResult result = runAtomic();
  writer.join();
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(result.output.ends_with(kDoneBytes));
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), expected));
  EXPECT_EQ(dir.read("shown.ans"), expected);
}

bool straceInstalled() { return have("strace"); }

// The new file reaches the disk before its name does, and its name before
// the run ends: open, fsync, rename, then the directory opened and synced.
TEST_F(AtomicRights, TheNewFileAndItsDirectoryAreFlushedInOrder) {
  SKIP_FOR_WINDOWS_PROGRAM("strace would see wine's own calls");
  if (!straceInstalled()) GTEST_SKIP() << "strace is not installed (package strace)";
  if (underEmulator()) GTEST_SKIP() << "strace would trace the emulator";
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", kOld);
  const std::string trace = dir.path() + ".trace";
  // LeakSanitizer cannot run under ptrace.
  std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 strace -qq -o '" + trace +
                        "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2 '" + quorlinBinary() +
                        "' --atomic >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream lines(trace);
  std::vector<std::string> calls;
  int newFd = -1;
  int dirFd = -1;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.rfind("= ");
    const int result = eq == std::string::npos ? -1 : std::atoi(line.c_str() + eq + 2);
    if (line.starts_with("openat(") && line.find(".new\"") != std::string::npos) {
      newFd = result;
      calls.push_back("open new");
    } else if (line.starts_with("openat(") && line.find("O_DIRECTORY") != std::string::npos && calls.size() > 2) {
      dirFd = result;
      calls.push_back("open directory");
    } else if (line.starts_with("fsync(" + std::to_string(newFd) + ")") && newFd >= 0 && dirFd < 0) {
      calls.push_back("fsync new");
    } else if (line.starts_with("fsync(" + std::to_string(dirFd) + ")") && dirFd >= 0) {
      calls.push_back("fsync directory");
    } else if (line.starts_with("rename") && line.find(".new\"") != std::string::npos) {
      calls.push_back(line.find("= 0") != std::string::npos ? "rename" : "rename failed");
    }
  }
  std::remove(trace.c_str());
  EXPECT_EQ(calls, (std::vector<std::string>{"open new", "fsync new", "rename", "open directory", "fsync directory"}));
}

// --check opens nothing for writing: a FIFO News.Ans does not hold it up,
// and a directory that would refuse News.Ans to a run fails the check too.
TEST_F(AtomicRights, ACheckOpensNothingForWritingAndTellsARunsRefusal) {
  SKIP_FOR_WINDOWS_PROGRAM("wine shows a host FIFO as no file");
  dir.write("News.TXT", "x\r\n");
  ASSERT_EQ(mkfifo(dir.pathOf("News.Ans").c_str(), 0644), 0);
  RunOptions options;
  options.arguments = {"--check"};
  options.timeLimitSeconds = 20;
  const RunResult fifo = run(options);
  EXPECT_EQ(fifo.termSignal, 0) << "held up by the FIFO";
  EXPECT_EQ(fifo.exitStatus, 0);
  if (geteuid() != 0) return;  // nobody is needed to be shut out
  ScratchDir closed;
  closed.write("News.TXT", "x\r\n");
  ASSERT_EQ(chmod(closed.path().c_str(), 0755), 0);
  options.directory = closed.path();
  options.frozenClock = kFrozenAt;
  options.unprivileged = true;
  const RunResult checked = runQuorlin(options);
  options.arguments = {};
  const RunResult ran = runQuorlin(options);
  EXPECT_EQ(ran.exitStatus, 255);
  EXPECT_EQ(checked.exitStatus, 255);
  const std::string report = ran.output.substr(ran.output.rfind("\r\n", ran.output.size() - 3) + 2);
  EXPECT_TRUE(sameBytes(checked.errors, "quorlin: " + report.substr(0, report.size() - 2) + "\n" + ran.errors));
  EXPECT_EQ(closed.entries(), (std::vector<std::string>{"News.TXT"}));
}

// Where a plain run works and a rename would not (a bind-mounted News.Ans,
// a sticky directory with another user's News.Ans), --atomic sees it up
// front and writes in place; a bind mount made while the run compiles
// fails the rename, which the run reports, leaving no file of its own.
TEST_F(AtomicRights, WhereNoRenameCanWorkTheRunSeesItOrReportsIt) {
  SKIP_FOR_WINDOWS_PROGRAM("wine does not follow the host's mounts and sticky bits");
  if (geteuid() != 0 || !have("unshare") || !have("setpriv")) GTEST_SKIP() << "needs root, unshare and setpriv";
  // The sticky directory, as /tmp is, the board's News.Ans in it.
  {
    ScratchDir here;
    ASSERT_EQ(chmod(here.path().c_str(), 01777), 0);
    here.write("News.TXT", "x\r\n");
    here.write("News.Ans", kOld);
    ASSERT_EQ(chown(here.pathOf("News.Ans").c_str(), kBoard, kBoardGroup), 0);
    ASSERT_EQ(chmod(here.pathOf("News.Ans").c_str(), 0666), 0);
    RunOptions options;
    options.directory = here.path();
    options.wrapper = asSysop(true);
    options.arguments = {"--atomic"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_NE(result.errors.find("its directory is sticky"), std::string::npos) << result.errors;
    EXPECT_TRUE(sameBytes(here.read("News.Ans"), kIndent + "x\r\n" + frozenFooter()));
  }
  // The bind mounts, in a mount namespace of their own.
  ScratchDir elsewhere;
  elsewhere.write("board.ans", kOld);
  dir.write("News.TXT", "x\r\n");
  dir.write("News.Ans", "");
  const std::string script = dir.path() + ".sh";
  {
    std::ofstream out(script);
    out << "set -e\n"
           "mount --make-rprivate /\n"
           "mount --bind '" << elsewhere.pathOf("board.ans") << "' '" << dir.pathOf("News.Ans") << "'\n"
           "cd '" << dir.path() << "'\n"
           "ASAN_OPTIONS=verify_asan_link_order=0 FAKETIME='" << kFrozenAt << "' LD_PRELOAD='" << fakeTimeLibrary()
        << "' " << shellCommand()
        << " --atomic >'" << dir.path() << ".out' 2>'" << dir.path() << ".err' || echo $? >'" << dir.path() << ".rc'\n"
           "cat News.Ans >'" << dir.path() << ".ans'\n";
  }
  ASSERT_EQ(std::system(("unshare -m sh '" + script + "'").c_str()), 0);
  EXPECT_EQ(readFile(dir.path() + ".err"),
            "quorlin: cannot replace News.Ans in one step: News.Ans is a mount point of its own (a bind mount), which "
            "cannot be renamed over; the news is checked first, and News.Ans written in place only if it passes\n");
  EXPECT_TRUE(sameBytes(readFile(dir.path() + ".ans"), kIndent + "x\r\n" + frozenFooter()));
  EXPECT_TRUE(sameBytes(elsewhere.read("board.ans"), kIndent + "x\r\n" + frozenFooter()));
  for (const char* end : {".sh", ".out", ".err", ".rc", ".ans"}) std::remove((dir.path() + end).c_str());

  // Mounted once the run has made its new file: the rename fails.
  elsewhere.write("board.ans", kOld);
  ASSERT_EQ(unlink(dir.pathOf("News.TXT").c_str()), 0);
  HeldInput input(dir);
  ASSERT_TRUE(input.ok());
  const std::string status = dir.path() + ".rc";
  const std::string late = dir.path() + ".sh";
  {
    std::ofstream out(late);
    out << "mount --make-rprivate /\n"
           "cd '" << dir.path() << "'\n"
           "ASAN_OPTIONS=verify_asan_link_order=0 " << shellCommand() << " --atomic >'" << dir.path() << ".out' 2>'"
        << dir.path() << ".err' &\n"
           "while ! ls -a | grep -q '\\.new$'; do sleep 0.01; done\n"
           "mount --bind '" << elsewhere.pathOf("board.ans") << "' News.Ans\n"
           "touch '" << dir.path() << ".mounted'\n"
           "wait $!; echo $? >'" << status << "'\n"
           "ls -a >'" << dir.path() << ".entries'\n";
  }
  std::thread shell([&] { EXPECT_EQ(std::system(("unshare -m sh '" + late + "'").c_str()), 0); });
  input.open("x\r\n");
  for (int k = 0; k < 500 && access((dir.path() + ".mounted").c_str(), F_OK) != 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  input.finish();
  shell.join();
  EXPECT_EQ(readFile(status), "255\n");
  EXPECT_NE(readFile(dir.path() + ".err").find(kKept), std::string::npos) << readFile(dir.path() + ".err");
  EXPECT_EQ(readFile(dir.path() + ".entries").find(".new"), std::string::npos) << "no new file left";
  EXPECT_TRUE(sameBytes(elsewhere.read("board.ans"), kOld));
  for (const char* end : {".sh", ".out", ".err", ".rc", ".entries", ".mounted"}) {
    std::remove((dir.path() + end).c_str());
  }
}

}  // namespace
}  // namespace quorlin::testing
