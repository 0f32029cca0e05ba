// The name of the process's current directory, where the three files are
// looked for: the diagnostic of a file that cannot be opened says which
// directory was searched.
//
// One implementation per platform: current_directory_posix.cpp,
// current_directory_win32.cpp.
#pragma once

#include <string>

namespace quorlin {

// The absolute name of the current directory as the host spells it
// ("/srv/bbs/news", "C:\BBS\news"), or empty when the host cannot give one
// (the directory has been removed, or its name is too long). Asked on the
// failure path only.
std::string currentDirectoryName();

}  // namespace quorlin
