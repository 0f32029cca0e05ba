// End to end, seen from outside: the system calls a run makes on the files
// it opens, as strace shows them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace quorlin::testing {

// One call on a file the run opened: "open", "read", "write", "cut" (an
// ftruncate) or "close", with the name it was opened by; for a read or a
// write the size asked for, and for every call what it returned.
struct TracedCall {
  std::string call;
  std::string file;
  std::size_t asked = 0;
  long done = 0;
};

// Runs quorlin in `dir` under strace, without a terminal, its standard
// streams on the null device, and returns its calls on the files it opened,
// in order. Nothing when strace cannot trace here or the run failed.
std::optional<std::vector<TracedCall>> tracedRun(const ScratchDir& dir);

}  // namespace quorlin::testing
