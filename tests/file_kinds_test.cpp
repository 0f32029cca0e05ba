// End to end: the files are what they must be. News.Ans that is an input
// under another name or link is refused before anything is cut; a directory
// in place of an input fails at its opening; a device as News.Ans is written
// as it is; closed standard descriptors are never taken by a file.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

const std::string kIndent(20, ' ');
const std::string kNews = "kept\r\nSUBJECT[x]\r\nbody\r\n";
const std::string kHead = "BANNER\r\n";

using Files = EndToEnd;

TEST_F(Files, NewsAnsThatIsAnInputIsRefusedAndEveryFileStaysAsItWas) {
  const struct {
    const char* name;
    std::function<int(const ScratchDir&)> make;
  } cases[] = {
      {"hard link to News.TXT",
       [](const ScratchDir& d) { return link(d.pathOf("News.TXT").c_str(), d.pathOf("News.Ans").c_str()); }},
      {"symbolic link to News.TXT",
       [](const ScratchDir& d) { return symlink("News.TXT", d.pathOf("News.Ans").c_str()); }},
      {"symbolic link to Head.Ans",
       [](const ScratchDir& d) { return symlink("Head.Ans", d.pathOf("news.ans").c_str()); }},
      {"hard link to Head.Ans",
       [](const ScratchDir& d) { return link(d.pathOf("Head.Ans").c_str(), d.pathOf("NEWS.ANS").c_str()); }},
      {"link through a directory to Head.Ans",
       [](const ScratchDir& d) {
         return mkdir(d.pathOf("sub").c_str(), 0755) || symlink("../Head.Ans", d.pathOf("sub/h").c_str()) ||
                symlink("sub/h", d.pathOf("News.Ans").c_str());
       }},
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write("News.TXT", kNews);
    fresh.write("Head.Ans", kHead);
    ASSERT_EQ(c.make(fresh), 0) << c.name;
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "004B"))) << c.name;
    EXPECT_TRUE(sameBytes(fresh.read("News.TXT"), kNews)) << c.name;
    EXPECT_TRUE(sameBytes(fresh.read("Head.Ans"), kHead)) << c.name;
  }
}

// News.Ans found as NEWS.ANS, a hard link of HEAD.ANS, in a directory that
// cannot be listed: whether the name Head.Ans, not there as written, is
// HEAD.ANS cannot be told, and that is no leave to write over it.
TEST_F(Files, NewsAnsIsRefusedWhenWhetherItIsHeadAnsCannotBeTold) {
  SKIP_FOR_WINDOWS_PROGRAM("wine finds no file at all, News.TXT included, in a directory it cannot list, "
                           "and a limit on descriptors binds wine, not the program");
  const std::string news = "kept\r\nbody\r\n";  // no article: Head.Ans is never read
  const struct {
    const char* name;
    bool fewDescriptors;  // or else a directory that may be entered but not read
    std::string report;
    std::string cause;
  } cases[] = {
      // Standard input, output and error, News.TXT and News.Ans: no sixth
      // descriptor for the listing.
      {"no descriptor left for the listing", true, report("Too many files", "004B"), "Too many open files"},
      {"a directory that may be entered but not read", false, report("Path/File access error", "004B"),
       hostWords(HostCause::kNoPermission)},
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write("News.TXT", news);
    fresh.write("HEAD.ANS", kHead);
    ASSERT_EQ(chmod(fresh.pathOf("HEAD.ANS").c_str(), 0666), 0) << c.name;  // writable by the run
    ASSERT_EQ(link(fresh.pathOf("HEAD.ANS").c_str(), fresh.pathOf("NEWS.ANS").c_str()), 0) << c.name;
    RunOptions options;
    options.directory = fresh.path();
    if (c.fewDescriptors) {
      options.openFileLimit = 5;  // no frozen clock: libfaketime holds descriptors of its own
    } else {
      // Search without read: names as written are found, none is listed;
      // the run must not be root, which reads it all the same.
      ASSERT_EQ(chmod(fresh.path().c_str(), 0311), 0) << c.name;
      options.unprivileged = true;
      options.frozenClock = kFrozenAt;
    }
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 255) << c.name;
    EXPECT_TRUE(sameBytes(result.output, kStartBytes + c.report)) << c.name;
    EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot open News.Ans in " + directoryAsNamed(fresh.path()) +
                                             ": cannot tell whether it is Head.Ans: " + c.cause + "\n"))
        << c.name;
    EXPECT_TRUE(sameBytes(fresh.read("HEAD.ANS"), kHead)) << c.name;
    EXPECT_TRUE(sameBytes(fresh.read("News.TXT"), news)) << c.name;
  }
}

// Two fresh tmpfs mounts number their files alike from the first on: the
// first file made on each has the same node number, on two devices. News.Ans
// is the first file of the current directory's mount; News.TXT and Head.Ans
// are links to the first file of the other, which is no input of the run's
// own output and must not be taken for it.
TEST_F(Files, TheSameNodeNumberOnAnotherDeviceIsAnotherFile) {
  SKIP_FOR_WINDOWS_PROGRAM("the mounts are the child's own, and wine's server, which opens the files, "
                           "does not see them");
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string news = "SUBJECT[x]\r\n";  // its line is the banner too
  ScratchDir plain;  // the same run on one ordinary directory
  plain.write("News.TXT", news);
  plain.write("Head.Ans", news);
  RunOptions options;
  options.directory = plain.path();
  options.frozenClock = kFrozenAt;
  const RunResult expected = runQuorlin(options);
  ASSERT_EQ(expected.exitStatus, 0);

  const std::string here = dir.pathOf("here");
  const std::string there = dir.pathOf("there");
  ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(there.c_str(), 0755), 0);
  ScratchDir seen;  // what the child found, for the checks below
  enum { kRan = 0, kCannotMount = 10, kNodesDiffer = 11, kCannotArrange = 12 };
  const pid_t child = fork();
  if (child == 0) {
    // The mounts are the child's own and end with it; none reaches the host.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(kCannotMount);
    }
    for (const std::string& point : {here, there}) {
      if (mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0) _exit(kCannotMount);
    }
    auto put = [](const std::string& path, const std::string& bytes) {
      std::ofstream out(path, std::ios::binary);
      out << bytes;
      return static_cast<bool>(out);
    };
    const std::string shared = there + "/shared";
    if (!put(here + "/NEWS.ANS", "old\r\n") || !put(shared, news)) _exit(kCannotArrange);
    struct stat ans {}, other {};
    if (stat((here + "/NEWS.ANS").c_str(), &ans) != 0 || stat(shared.c_str(), &other) != 0) _exit(kCannotArrange);
    if (ans.st_ino != other.st_ino || ans.st_dev == other.st_dev) _exit(kNodesDiffer);
    if (symlink(shared.c_str(), (here + "/News.TXT").c_str()) != 0 ||
        symlink(shared.c_str(), (here + "/Head.Ans").c_str()) != 0) {
      _exit(kCannotArrange);
    }
    RunOptions inMount;
    inMount.directory = here;
    inMount.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(inMount);
    const bool kept = put(seen.pathOf("status"), std::to_string(result.exitStatus)) &&
                      put(seen.pathOf("output"), result.output) && put(seen.pathOf("errors"), result.errors) &&
                      put(seen.pathOf("NEWS.ANS"), readFile(here + "/NEWS.ANS")) &&
                      put(seen.pathOf("shared"), readFile(shared));
    _exit(kept ? kRan : kCannotArrange);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) {
    GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace of its own here (needs CAP_SYS_ADMIN)";
  }
  if (WEXITSTATUS(status) == kNodesDiffer) {
    GTEST_SKIP() << "this kernel's tmpfs numbers nodes across its mounts (before Linux 5.9)";
  }
  ASSERT_EQ(WEXITSTATUS(status), kRan);
  EXPECT_EQ(seen.read("status"), "0");
  EXPECT_TRUE(sameBytes(seen.read("output"), kStartBytes + kDoneBytes));
  EXPECT_EQ(seen.read("errors"), "");
  EXPECT_TRUE(sameBytes(seen.read("NEWS.ANS"), plain.read("NEWS.ANS")));
  EXPECT_TRUE(sameBytes(seen.read("shared"), news));
}

TEST_F(Files, NewsTxtThatIsALinkToTheOldNewsAnsIsRefused) {
  dir.write("News.Ans", kNews);
  ASSERT_EQ(symlink("News.Ans", dir.pathOf("news.txt").c_str()), 0);
  dir.write("Head.Ans", kHead);
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "004B")));
  EXPECT_TRUE(sameBytes(dir.read("News.Ans"), kNews));
}

TEST_F(Files, ADirectoryNamedNewsTxtFailsAtItsOpeningAndKeepsTheOldNewsAns) {
  ASSERT_EQ(mkdir(dir.pathOf("news.txt").c_str(), 0755), 0);
  dir.write("News.Ans", "yesterday\r\n");
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "0034")));
  EXPECT_EQ(dir.read("News.Ans"), "yesterday\r\n");
}

TEST_F(Files, ADirectoryNamedHeadAnsFailsAtTheArticleOpening) {
  dir.write("News.TXT", kNews);
  ASSERT_EQ(mkdir(dir.pathOf("HEAD.ANS").c_str(), 0755), 0);
  const RunResult result = run();
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("Path/File access error", "0087")));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), kIndent + "kept\r\n"));
}

// More than one block of output, so the device meets a write during the run.
std::string newsOfSize(std::size_t bytes) {
  std::string news;
  while (news.size() < bytes) news += "line of the news " + std::to_string(news.size()) + "\r\n";
  return news;
}

TEST_F(Files, NewsAnsAsALinkToADeviceIsWrittenAsItIs) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const struct {
    const char* device;
    std::size_t newsBytes;
    std::string output;
  } cases[] = {
      {"/dev/null", 100, kStartBytes + kDoneBytes},
      {"/dev/null", 5000, kStartBytes + kDoneBytes},
      {"/dev/full", 100, kStartBytes + kDoneBytes + report("Disk full", "00C9")},
      {"/dev/full", 5000, kStartBytes + report("Disk full", "0087")},
  };
  for (const auto& c : cases) {
    ScratchDir fresh;
    fresh.write("News.TXT", newsOfSize(c.newsBytes));
    ASSERT_EQ(symlink(c.device, fresh.pathOf("News.Ans").c_str()), 0);
    RunOptions options;
    options.directory = fresh.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    const std::string name = std::string(c.device) + ", " + std::to_string(c.newsBytes) + " bytes of news";
    EXPECT_EQ(result.exitStatus, c.output.ends_with(kDoneBytes) ? 0 : 255) << name;
    EXPECT_TRUE(sameBytes(result.output, c.output)) << name;
    char target[64] = {};
    EXPECT_GT(readlink(fresh.pathOf("News.Ans").c_str(), target, sizeof target - 1), 0) << name;
    EXPECT_STREQ(target, c.device) << name;
  }
}

TEST_F(Files, ClosedStandardDescriptorsAreNeverTakenByAFile) {
  SKIP_FOR_WINDOWS_PROGRAM("descriptors closed at the start are wine's own; a Windows program without "
                           "standard handles only has its writes to them fail");
  const struct {
    std::vector<int> closed;
    std::string head;  // empty: Head.Ans missing, the run ends in its report
  } cases[] = {
      {{0, 1}, kHead},
      {{0, 1, 2}, kHead},
      {{1}, kHead},
      {{1, 2}, kHead},
      {{0, 1, 2}, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream name;
    name << "closed";
    for (int fd : c.closed) name << ' ' << fd;
    if (c.head.empty()) name << ", Head.Ans missing";
    ScratchDir fresh;
    fresh.write("News.TXT", kNews);
    if (!c.head.empty()) fresh.write("Head.Ans", c.head);
    ScratchDir normal;
    normal.write("News.TXT", kNews);
    if (!c.head.empty()) normal.write("Head.Ans", c.head);

    RunOptions options;  // no frozen clock: libfaketime would take the free descriptors first
    options.directory = normal.path();
    const RunResult expected = runQuorlin(options);
    options.directory = fresh.path();
    options.closedDescriptors = c.closed;
    const RunResult result = runQuorlin(options);

    EXPECT_EQ(result.exitStatus, expected.exitStatus) << name.str();
    EXPECT_EQ(result.exitStatus, c.head.empty() ? 255 : 0) << name.str();
    // Alike but for the clock reading in the last footer, which has a fixed length.
    const std::string got = fresh.read("NEWS.ANS");
    const std::string want = normal.read("NEWS.ANS");
    EXPECT_EQ(got.size(), want.size()) << name.str();
    const std::size_t clocked = c.head.empty() ? 0 : frozenFooter().size();
    ASSERT_GE(want.size(), clocked);
    EXPECT_TRUE(sameBytes(got.substr(0, want.size() - clocked), want.substr(0, want.size() - clocked)))
        << name.str();
    EXPECT_TRUE(sameBytes(fresh.read("News.TXT"), kNews)) << name.str();
  }
}

}  // namespace
}  // namespace quorlin::testing
