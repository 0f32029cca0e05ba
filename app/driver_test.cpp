#include "app/driver.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <new>
#include <stdexcept>
#include <string>

#include "app/console.h"
#include "news/clock.h"
#include "tests/scratch_dir.h"

namespace quorlin {
namespace {

using testing::sameBytes;
using testing::ScratchDir;

struct CompileRun {
  int status = -1;
  std::string out;
};

// The compile in `dir` with `clock`, in a child without a terminal of its
// own (the console would clear the developer's), standard output caught.
CompileRun compileIn(const ScratchDir& dir, const Clock& clock) {
  const int out = memfd_create("driver-test-stdout", 0);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int in = open("/dev/null", O_RDONLY);
    Console console(TerminalStreams{out, in, STDERR_FILENO});
    _exit(runCompile(console, clock));
  }
  CompileRun run;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out.resize(static_cast<std::size_t>(lseek(out, 0, SEEK_END)));
  if (pread(out, run.out.data(), run.out.size(), 0) < 0) ADD_FAILURE() << "cannot read standard output";
  close(out);
  return run;
}

const std::string kStart = "\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n";

// Memory that runs out is reported like any failure, at the call that was
// under way: here the footer at the end, whose clock reading fails.
TEST(Driver, MemoryThatRunsOutEndsTheRunWithItsReport) {
  const struct {
    const char* name;
    Clock clock;
    std::string report;
  } cases[] = {
      {"no memory", {[]() -> TimeOfDay { throw std::bad_alloc(); }, [] { return CalendarDate{2026, 12, 22}; }},
       "Out of memory"},
      {"no string space",
       {[]() -> TimeOfDay { throw std::length_error("text"); }, [] { return CalendarDate{2026, 12, 22}; }},
       "Out of string space"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("News.TXT", "one line\r\n");
    const CompileRun run = compileIn(dir, c.clock);
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_TRUE(sameBytes(run.out, kStart + "\r\n" + c.report + " in module QUORLIN  at address 1C7A:009E\r\n"))
        << c.name;
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), std::string(20, ' ') + "one line\r\n"))
        << c.name << ": what was written stays";
  }
}

}  // namespace
}  // namespace quorlin
