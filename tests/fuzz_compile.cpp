// Fuzz target over real files: the whole compile, through the real channels
// and the host's file calls, on a News.TXT and a Head.Ans cut from the input
// (tests/fuzz_oracle.h), checked against the rules.
//
// Each compile runs in a private directory of its own, made before it and
// removed after it; the process is in it only while the compile runs, so
// the corpus, the findings and the logs of libFuzzer stay where it was
// started, and a finished run leaves nothing behind. Built with
// libFuzzer by the fuzz preset; otherwise with the replay main of
// tests/fuzz_replay_main.cpp.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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
  homeFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  stdoutFd = memfd_create("quorlin-stdout", MFD_CLOEXEC);
  stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (homeFd < 0 || stdoutFd < 0 || stdinFd < 0 || stderrFd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorlin::testing::FuzzInput input = quorlin::testing::splitFuzzInput(data, size);

  char scratch[] = "/tmp/quorlin-fuzz-XXXXXX";
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) std::abort();
  writeAll("News.TXT", input.news);
  if (input.head) writeAll("Head.Ans", *input.head);
  if (ftruncate(stdoutFd, 0) != 0 || lseek(stdoutFd, 0, SEEK_SET) != 0) std::abort();
  // The lowest free descriptor before and after: a file left open takes it.
  const int freeBefore = dup(stdinFd);
  close(freeBefore);

  quorlin::testing::FuzzRun run;
  {
    quorlin::Console console(stdoutFd, stdinFd, stderrFd);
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
  run.nothingElseMade = rmdir(scratch) == 0;

  quorlin::testing::checkFuzzRun(input, run);
  return 0;
}
