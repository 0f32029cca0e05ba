// A directory of files held in memory, behind the same calls as the host's
// real files (textio/host_file.h, textio/current_directory.h).
//
// Linked in place of host_file_posix.cpp, it lets the whole compile run over
// byte buffers: the in-memory fuzz target puts News.TXT and Head.Ans here,
// runs the compile and reads News.Ans back. Names are matched as on the
// host, whatever their letter case, and a file that is created gets its name
// in capitals. Every file is a regular one and no two names share a file.
// Nothing here ever fails except a missing file; one process, one directory,
// one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlin::memory_files {

// Removes every file. Closes nothing: call it with no channel open.
void clear();

// Makes the file `name` (exactly as written) hold `bytes`.
void put(std::string_view name, std::string_view bytes);

// The bytes of the file named exactly `name`, or nullptr when there is none.
const std::string* find(std::string_view name);

// How many files are open now.
std::size_t openCount();

}  // namespace quorlin::memory_files
