// Finding the tags of a line from their brackets.
//
// Every tag word ends in "[" (COLOUR[, DATE[, SUBJECT[) and the three words
// end in different letters, so each "[" of a line can stand at the end of
// one tag word at most; looking backwards from the "[" tells which, if any.
#pragma once

#include <cstddef>

namespace quorlin {

// Where the tag word ending in the "[" at index `bracket` of `s` begins, in
// any letter case; `kNoTag` when the bytes before it spell no tag word.
inline constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);
std::size_t tagWordBefore(const char* s, std::size_t bracket);

}  // namespace quorlin
