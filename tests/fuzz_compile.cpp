// Fuzz target over real files: the whole compile, through the real channels
// and the host's file calls, on a News.TXT and a Head.Ans cut from the input
// (tests/fuzz_oracle.h), checked against the rules.
//
// Each compile runs in a private directory of its own, made before it and
// removed after it, inside one scratch directory per process under $TMPDIR
// (or /tmp). The process is in it only while the compile runs, so the
// corpus, the findings and the logs of libFuzzer stay where it was started.
// libFuzzer often ends a process in the middle of a compile (an interrupt,
// a timeout, a finding); a helper process removes the scratch directory
// once this one has ended, however it ended, so a run leaves nothing behind.
// Built with libFuzzer by the fuzz preset; otherwise with the replay main
// of tests/fuzz_replay_main.cpp.

#include <fcntl.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/driver.h"
#include "tests/fuzz_oracle.h"

namespace {

int homeFd = -1;
int stdoutFd = -1;
int stdinFd = -1;
int stderrFd = -1;  // the diagnostics and warnings, not checked here
std::string runDirectory;  // inside the scratch directory, made for each compile

int removeEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

// Makes the scratch directory and a helper process that removes it, with
// all it holds, once this process has ended. The helper waits for the end
// of a pipe only this process holds, and lets the signals that end a run
// (Ctrl-C reaches the whole process group) pass it by.
std::string makeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorlin-fuzz-XXXXXX";
  int ends[2];
  if (mkdtemp(root.data()) == nullptr || pipe2(ends, O_CLOEXEC) != 0) std::abort();
  const pid_t helper = fork();
  if (helper < 0) std::abort();
  if (helper == 0) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(signal, SIG_IGN);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != ends[0]) close(fd);
    }
    char byte;
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    nftw(root.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS);
    _exit(0);
  }
  close(ends[0]);  // the other end stays open, never written, until the end
  return root;
}

void writeAll(const char* name, std::string_view bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

std::string readAll(int fd) {
  std::string bytes;
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// libFuzzer writes its findings relative to the current directory; the
// compile runs in another, so a relative place is made absolute now.
void anchorArtifacts(int* argc, char*** argv) {
  if (argc == nullptr || argv == nullptr) return;
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) std::abort();
  const std::string here = std::string(cwd) + "/";
  std::free(cwd);
  static std::vector<std::string> owned;
  static std::vector<char*> args;
  bool prefixGiven = false;
  for (int k = 0; k < *argc; ++k) {
    std::string arg = (*argv)[k];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const std::size_t length = std::strlen(flag);
      if (arg.compare(0, length, flag) != 0) continue;
      if (flag[1] == 'a') prefixGiven = true;
      if (arg.size() > length && arg[length] != '/') arg.insert(length, here);
    }
    owned.push_back(arg);
  }
  if (!prefixGiven) owned.push_back("-artifact_prefix=" + here);
  for (std::string& arg : owned) args.push_back(arg.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(owned.size());
  *argv = args.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  quorlin::testing::detachFromTerminal();
  anchorArtifacts(argc, argv);
  runDirectory = makeScratch() + "/run";
  homeFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  stdoutFd = memfd_create("quorlin-stdout", MFD_CLOEXEC);
  stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (homeFd < 0 || stdoutFd < 0 || stdinFd < 0 || stderrFd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorlin::testing::FuzzInput input = quorlin::testing::splitFuzzInput(data, size);

  if (mkdir(runDirectory.c_str(), 0700) != 0 || chdir(runDirectory.c_str()) != 0) std::abort();
  writeAll("News.TXT", input.news);
  if (input.head) writeAll("Head.Ans", *input.head);
  if (ftruncate(stdoutFd, 0) != 0 || lseek(stdoutFd, 0, SEEK_SET) != 0) std::abort();
  // The lowest free descriptor before and after: a file left open takes it.
  const int freeBefore = dup(stdinFd);
  close(freeBefore);

  quorlin::testing::FuzzRun run;
  {
    quorlin::Console console(quorlin::TerminalStreams{stdoutFd, stdinFd, stderrFd});
    run.status = quorlin::runCompile(console, quorlin::testing::fuzzClock());
  }
  const int freeAfter = dup(stdinFd);
  close(freeAfter);
  run.filesClosed = freeAfter == freeBefore;
  if (lseek(stdoutFd, 0, SEEK_SET) != 0) std::abort();
  run.out = readAll(stdoutFd);
  if (const int ans = open("NEWS.ANS", O_RDONLY | O_CLOEXEC); ans >= 0) {
    run.ans = readAll(ans);
    close(ans);
  }
  for (const char* name : {"News.TXT", "Head.Ans", "NEWS.ANS"}) unlink(name);
  if (fchdir(homeFd) != 0) std::abort();
  // Only NEWS.ANS may have been made: anything else keeps the directory.
  run.nothingElseMade = rmdir(runDirectory.c_str()) == 0;

  quorlin::testing::checkFuzzRun(input, run);
  return 0;
}
