// Fuzz target in memory: the whole compile, driver, channels, scanner,
// header and footer, over byte buffers. News.TXT, Head.Ans and News.Ans are
// files of the in-memory directory (tests/host_file_memory.h, linked in
// place of the host's file calls), standard output a pipe read back after
// each run; the checks are those of the target over real files
// (tests/fuzz_oracle.h). Built with libFuzzer by the fuzz preset; otherwise
// with the replay main of tests/fuzz_replay_main.cpp.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "app/console.h"
#include "app/driver.h"
#include "tests/fuzz_oracle.h"
#include "tests/host_file_memory.h"

namespace {

int stdoutFd = -1;  // the pipe's end the compile writes to
int outputFd = -1;  // its other end, read back without waiting
int stdinFd = -1;
int stderrFd = -1;  // the diagnostics and warnings, not checked here

}  // namespace

// Leaner bookkeeping of AddressSanitizer for many short runs: shallower
// allocation stacks and a smaller quarantine. Still every error is caught;
// a report only shows fewer frames of where the memory came from.
extern "C" const char* __asan_default_options() { return "malloc_context_size=4:quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorlin::testing::detachFromTerminal();
  // A pipe holds 64 KiB, far more than the status lines and reports of a run.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  outputFd = ends[0];
  stdoutFd = ends[1];
  stdinFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (stdinFd < 0 || stderrFd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace files = quorlin::memory_files;
  const quorlin::testing::FuzzInput input = quorlin::testing::splitFuzzInput(data, size);

  files::clear();
  files::put("News.TXT", input.news);
  if (input.head) files::put("Head.Ans", *input.head);

  quorlin::testing::FuzzRun run;
  {
    quorlin::Console console(quorlin::TerminalStreams{stdoutFd, stdinFd, stderrFd});
    run.status = quorlin::runCompile(console, quorlin::testing::fuzzClock());
  }
  run.filesClosed = files::openCount() == 0;
  // All a run writes fits the pipe, so one read takes it; a full read
  // means there may be more.
  static char chunk[65536];
  ssize_t got;
  while ((got = read(outputFd, chunk, sizeof chunk)) > 0) {
    run.out.append(chunk, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < sizeof chunk) break;
  }
  if (const std::string* ans = files::find("NEWS.ANS")) run.ans = *ans;

  quorlin::testing::checkFuzzRun(input, run);
  return 0;
}
