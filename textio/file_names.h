// File names as a DOS file system sees them: letter case does not matter.
//
// The three names of the system are fixed literals. On a file system that
// tells letter case apart, an existing file is found whatever the case of
// its name (`findEntry`, textio/host_file.h), and a file that has to be
// created is named in capitals.
#pragma once

#include <string>
#include <string_view>

namespace quorlin {

// Folds a-z to A-Z and leaves every other byte, 128-255 included, as it is.
inline char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `a` and `b` are equal once folded by `foldCase`.
bool equalFolded(std::string_view a, std::string_view b);

// `name` with a-z in capitals.
std::string upperCased(std::string_view name);

}  // namespace quorlin
