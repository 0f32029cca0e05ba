/*
 * Compares and capitalises names byte by byte through foldCase, so both functions agree on which
 * bytes are letters.
 */
#include "textio/file_names.h"

namespace quorlin {

bool equalFolded(std::string_view a, std::string_view b) {
  // Folding never changes a length.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (foldCase(a[k]) != foldCase(b[k])) return false;
  }
  return true;
}

std::string upperCased(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = foldCase(c);
  return out;
}

}  // namespace quorlin
