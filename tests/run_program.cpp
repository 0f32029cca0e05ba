#include "tests/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

std::vector<std::string> quorlinCommand() {
  std::vector<std::string> command;
  std::istringstream emulator(QUORLIN_EMULATOR);
  for (std::string word; emulator >> word;) command.push_back(word);
  command.emplace_back(quorlinBinary());
  return command;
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
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> command = quorlinCommand();
  const std::string memoryFile = "/tmp/quorlin-peak-memory-" + std::to_string(getpid());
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
    // Close everything else so the descriptor limit counts only the tool's own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int fd : options.closedDescriptors) close(fd);
    if (options.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(121);
    }
    std::vector<char*> argv;
    if (options.ownMemory) {
      for (const char* word : {"/usr/bin/time", "-f", "%M", "-o"}) argv.push_back(const_cast<char*>(word));
      argv.push_back(const_cast<char*>(memoryFile.c_str()));
    }
    for (std::string& word : command) argv.push_back(word.data());
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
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

  result.output = drained(capture);
  result.errors = drained(errorCapture);
  return result;
}

}  // namespace quorlin::testing
