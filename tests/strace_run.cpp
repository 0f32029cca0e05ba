/*
 * Runs the quorlin binary under strace in a forked child, waits for it to end, and only then
 * parses the log strace wrote into the scratch directory. The parser follows descriptors through a
 * map: an open enters its result with the file's name, later calls look their first argument up
 * there, and a close takes the entry out. Calls on descriptors outside the map are dropped.
 */
#include "tests/strace_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/run_program.h"

namespace quorlin::testing {

std::optional<std::vector<TracedCall>> tracedRun(const ScratchDir& dir) {
  const std::string log = dir.pathOf("strace.log");
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no terminal to clear
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // LeakSanitizer cannot work under a tracer; the rest of a sanitizer build can.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // With -s 0 no file contents reach the log, so a quote, a bracket or " = " in the data cannot
    // mislead the parser; file names are still printed whole.
    const char* argv[] = {"strace", "-qq", "-e", "trace=open,openat,read,write,ftruncate,close",
                          "-e", "abbrev=all", "-s", "0", "-o", log.c_str(), quorlinBinary(), nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

  // Lines such as
  //   openat(AT_FDCWD, "News.TXT", O_RDONLY|O_CLOEXEC) = 3
  //   read(3, ""..., 512)                     = 512
  //   ftruncate(4, 0)                         = 0
  //   close(3)                                = 0
  std::vector<TracedCall> calls;
  std::map<int, std::string> files;  // open descriptors, by the name they were opened by
  std::istringstream lines(dir.read("strace.log"));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.rfind(" = ");
    const std::size_t open = line.find('(');
    if (equals == std::string::npos || open == std::string::npos) continue;
    const long result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
    const std::string call = line.substr(0, open);
    if (call == "open" || call == "openat") {
      const std::size_t from = line.find('"');
      const std::size_t to = line.find('"', from + 1);
      if (from == std::string::npos || to == std::string::npos || result < 0) continue;
      const std::string name = line.substr(from + 1, to - from - 1);
      files[static_cast<int>(result)] = name;
      calls.push_back({"open", name, 0, result});
      continue;
    }
    const auto file = files.find(std::atoi(line.c_str() + open + 1));
    if (file == files.end()) continue;  // standard output, or not a file the run opened
    TracedCall traced{call == "ftruncate" ? "cut" : call, file->second, 0, result};
    if (call == "read" || call == "write") {
      // The size is the last argument: in read(3, ""..., 512) it stands between the last comma and
      // the closing bracket, giving 512.
      const std::size_t close = line.rfind(')', equals);
      const std::size_t comma = line.rfind(", ", close);
      if (close == std::string::npos || comma == std::string::npos) continue;
      traced.asked = std::stoul(line.substr(comma + 2, close - comma - 2));
    } else if (call == "close") {
      // The kernel gives a closed number out again, so a stale entry would credit later calls to
      // the wrong file.
      files.erase(file);
    }
    calls.push_back(traced);
  }
  return calls;
}

}  // namespace quorlin::testing
