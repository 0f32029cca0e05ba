#include "news/tag_search.h"

namespace quorlin {
namespace {

// Clearing bit 5 folds a-z onto A-Z; of all 256 bytes only a letter and its
// small form land on that capital.
inline bool isLetter(char c, char capital) { return (c & ~0x20) == capital; }

template <std::size_t N>
inline bool spells(const char* s, std::size_t from, const char (&word)[N]) {
  for (std::size_t k = 0; k + 1 < N; ++k) {
    if (!isLetter(s[from + k], word[k])) return false;
  }
  return true;
}

}  // namespace

std::size_t tagWordBefore(const char* s, std::size_t bracket) {
  if (bracket < 4) return kNoTag;
  const char last = static_cast<char>(s[bracket - 1] & ~0x20);
  if (last == 'R') return bracket >= 6 && spells(s, bracket - 6, "COLOU") ? bracket - 6 : kNoTag;
  if (last == 'E') return spells(s, bracket - 4, "DAT") ? bracket - 4 : kNoTag;
  if (last == 'T') return bracket >= 7 && spells(s, bracket - 7, "SUBJEC") ? bracket - 7 : kNoTag;
  return kNoTag;
}

}  // namespace quorlin
