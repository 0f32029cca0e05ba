#include "tests/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/scratch_dir.h"

extern char** environ;

namespace quorlin::testing {
namespace {

// Everything written to `capture`, which is closed afterwards.
std::string drained(FILE* capture) {
  std::string bytes;
  std::fflush(capture);
  std::rewind(capture);
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, capture)) > 0) bytes.append(chunk, got);
  std::fclose(capture);
  return bytes;
}

}  // namespace

std::string fakeTimeLibrary() {
  const char* library = QUORLIN_FAKETIME_LIBRARY;
  return *library != '\0' && access(library, R_OK) == 0 ? library : "";
}

namespace {

constexpr uid_t kNobody = 65534;

// wine runs programs only in a prefix that belongs to the user who runs
// it: an unprivileged run of the Windows program (`command` is wine-run
// PREFIX PROGRAM) gets a prefix of its own, in a directory of that user
// beside the usual one; its HOME is that directory. False for any other
// command.
bool moveToUnprivilegedPrefix(std::vector<std::string>& command, std::vector<std::string>& env) {
  if (!testingWindowsProgram() || command.size() < 3) return false;
  const std::string home = command[1] + "-unprivileged";
  mkdir(home.c_str(), 0755);
  if (chown(home.c_str(), kNobody, kNobody) != 0) return false;
  command[1] = home + "/wineprefix";
  env.push_back("HOME=" + home);
  return true;
}

// Runs `argv` as nobody and waits for it.
void runAsNobody(std::vector<char*> argv, char** envp) {
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(121);
    execve(argv[0], argv.data(), envp);
    _exit(122);
  }
  waitpid(child, nullptr, 0);
}

}  // namespace

std::vector<std::string> quorlinEmulator() {
  std::vector<std::string> words;
  std::string_view list = QUORLIN_EMULATOR;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    words.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return words;
}

std::vector<std::string> quorlinCommand() {
  std::vector<std::string> command = quorlinEmulator();
  command.emplace_back(quorlinBinary());
  return command;
}

void signalWhileWriting(const ScratchDir& dir, const std::vector<std::string>& arguments,
                        const std::function<bool(const std::string&)>& isNew, int signal, bool& seen, int& status) {
  std::vector<std::string> command = quorlinCommand();
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::signal(SIGINT, SIG_DFL);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(122);
  }
  seen = false;
  for (int k = 0; k < 50000 && !seen; ++k) {
    for (const std::string& name : dir.entries()) {
      struct stat info {};
      if (isNew(name) && stat(dir.pathOf(name).c_str(), &info) == 0 && info.st_size > (1 << 20)) seen = true;
    }
    if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child, signal);
  status = 0;
  waitpid(child, &status, 0);
}

rlim_t leastEnough(rlim_t low, rlim_t high, rlim_t step, const std::function<bool(rlim_t)>& enough) {
  // Steps above `low`: not enough at `below`, enough at `above`.
  rlim_t below = 0;
  rlim_t above = (high - low) / step;
  while (above - below > 1) {
    const rlim_t middle = below + (above - below) / 2;
    if (enough(low + middle * step)) {
      above = middle;
    } else {
      below = middle;
    }
  }
  return low + above * step;
}

RunResult runQuorlin(const RunOptions& options) {
  RunResult result;
  FILE* capture = std::tmpfile();
  FILE* errorCapture = std::tmpfile();
  if (capture == nullptr || errorCapture == nullptr) {
    ADD_FAILURE() << "no temporary file for standard output";
    return result;
  }
  int pipeFds[2] = {-1, -1};
  if (options.stdoutReaderGone) {
    if (pipe(pipeFds) != 0) std::abort();
    close(pipeFds[0]);
  }

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("TZ=UTC");
  for (const std::string& extra : options.environment) env.push_back(extra);
  if (options.frozenClock) {
    env.push_back("LD_PRELOAD=" + fakeTimeLibrary());
    env.push_back("FAKETIME=" + *options.frozenClock);
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    // A sanitizer build wants its runtime first; libfaketime is preloaded
    // before it, which is harmless here.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  std::vector<std::string> command = quorlinCommand();
  const bool ownPrefix = options.unprivileged && geteuid() == 0 && moveToUnprivilegedPrefix(command, env);
  // Tests run side by side share that prefix: one run in it at a time, so
  // that no run's stop of the prefix ends another run. (wine-run's own
  // PREFIX.lock guards the prefix's making, by nobody.)
  const int prefixLock =
      ownPrefix ? open((command[1] + "-runs.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (prefixLock >= 0) flock(prefixLock, LOCK_EX);
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  command.insert(command.begin(), options.wrapper.begin(), options.wrapper.end());

  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string memoryFile = "/tmp/quorlin-peak-memory-" + std::to_string(getpid());
  std::vector<char*> argv;
  if (options.ownMemory) {
    for (const char* word : {"/usr/bin/time", "-f", "%M", "-o"}) argv.push_back(const_cast<char*>(word));
    argv.push_back(const_cast<char*>(memoryFile.c_str()));
  }
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: nothing reaches the developer's screen
    if (chdir(options.directory.c_str()) != 0) _exit(120);
    if (options.directoryDeleted && rmdir(options.directory.c_str()) != 0) _exit(123);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(options.stdoutReaderGone ? pipeFds[1] : fileno(capture), 1);
    dup2(fileno(errorCapture), 2);
    if (options.fileSizeLimit) {
      signal(SIGXFSZ, SIG_DFL);  // as `ulimit -f` leaves it: the tool must cope
      rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.openFileLimit) {
      rlimit limit{*options.openFileLimit, *options.openFileLimit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.stackLimit) {
      rlimit limit{*options.stackLimit, *options.stackLimit};
      setrlimit(RLIMIT_STACK, &limit);
    }
    if (options.addressSpaceLimit) {
      rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    // Close everything else so the descriptor limit counts only the tool's own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int fd : options.closedDescriptors) close(fd);
    if (options.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(121);
    }
    if (options.timeLimitSeconds) {
      signal(SIGALRM, SIG_DFL);
      alarm(*options.timeLimitSeconds);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(122);
  }
  if (options.stdoutReaderGone) close(pipeFds[1]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.maxRssKiB = usage.ru_maxrss;
  if (options.ownMemory) {
    // The last line is the figure (a line about a failing status may
    // come before it).
    std::ifstream figures(memoryFile);
    result.maxRssKiB = -1;
    for (std::string line; std::getline(figures, line);) {
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) result.maxRssKiB = std::stol(line);
    }
    std::remove(memoryFile.c_str());
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
  if (ownPrefix) {
    // That prefix's server and services end with the run.
    char stop[] = "--stop";
    runAsNobody({command[0].data(), command[1].data(), stop}, envp.data());
  }
  if (prefixLock >= 0) close(prefixLock);

  result.output = drained(capture);
  result.errors = drained(errorCapture);
  return result;
}

}  // namespace quorlin::testing
