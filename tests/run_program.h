// Runs the built quorlin as a separate process on real files.
#pragma once

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::testing {

class ScratchDir;

struct RunOptions {
  std::string directory;                    // the current directory of the run
  std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE, SIGXFSZ at its default as in a shell
  std::optional<rlim_t> openFileLimit;      // RLIMIT_NOFILE
  std::optional<rlim_t> stackLimit;         // RLIMIT_STACK, in bytes
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS, in bytes
  bool unprivileged = false;                // when root, run as nobody instead
  std::vector<std::string> environment;     // NAME=value pairs added for the run
  std::optional<std::string> frozenClock;   // "YYYY-MM-DD hh:mm:ss[.ff]" via libfaketime
  bool stdoutReaderGone = false;            // standard output a pipe nobody reads
  bool directoryDeleted = false;            // the empty directory is removed once entered
  std::vector<int> closedDescriptors;       // of 0, 1 and 2: closed when the run starts
  std::vector<std::string> arguments;       // after the program name
  // Words before the program's command (setpriv and its options, to run it
  // as another user); empty for none.
  std::vector<std::string> wrapper;
  // Ended by SIGALRM (termSignal) when it runs longer: a run that would
  // hang fails instead. The alarm is set in the child and outlives exec.
  std::optional<unsigned> timeLimitSeconds;
  // The peak memory taken by /usr/bin/time, which starts the tool as a
  // small process of its own: a child forked from the test counts the
  // test's own resident pages in its peak, and under a sanitizer those
  // are most of it.
  bool ownMemory = false;
};

struct RunResult {
  int exitStatus = -1;  // -1 when ended by a signal
  int termSignal = 0;
  std::string output;   // all standard output bytes
  std::string errors;   // all standard error bytes
  long maxRssKiB = 0;    // peak resident memory of the run
};

RunResult runQuorlin(const RunOptions& options);

// The build machine's libfaketime library, or empty when it is not
// installed.
std::string fakeTimeLibrary();

// The quorlin under test and the source tree.
inline const char* quorlinBinary() { return QUORLIN_BINARY; }

// The command that starts it before its own name (wine for the Windows
// build), one word per item; empty when it runs directly.
std::vector<std::string> quorlinEmulator();

// The argument vector that starts the quorlin under test.
std::vector<std::string> quorlinCommand();

// Runs quorlin with `arguments` in `dir`, standard streams on /dev/null,
// and sends it `signal` once a file of `dir` whose name `isNew` picks has
// grown past 1 MiB (or after some seconds). Whether that file was seen,
// and the wait status of quorlin, into `seen` and `status`.
void signalWhileWriting(const ScratchDir& dir, const std::vector<std::string>& arguments,
                        const std::function<bool(const std::string&)>& isNew, int signal, bool& seen, int& status);

// Whether the quorlin under test is the Windows program.
inline bool testingWindowsProgram() { return std::string_view(QUORLIN_BINARY).ends_with(".exe"); }
inline const char* sourceDir() { return QUORLIN_SOURCE_DIR; }

// The arguments that start the built quorlin: the program alone, or on a
// cross build the emulator named at configure time before it. The emulator
// keeps LD_PRELOAD to itself, so a preloaded libfaketime freezes the clock
// the emulator reads on the program's behalf.
std::vector<std::string> quorlinCommand();

// Whether quorlin, and these tests, run under an emulator (qemu-user).
inline bool underEmulator() { return QUORLIN_EMULATOR[0] != '\0'; }

// Whether these tests, and so the quorlin under test, are built with
// AddressSanitizer, whose shadow memory takes terabytes of address space.
inline constexpr bool kUnderAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// The least of `low` + k * `step` (k >= 1), up to `high`, at which
// `enough` holds, found by halving: `enough` must hold at `high`, and at
// every value above one where it holds.
rlim_t leastEnough(rlim_t low, rlim_t high, rlim_t step, const std::function<bool(rlim_t)>& enough);

}  // namespace quorlin::testing
