#include "textio/file_names.h"

#include <dirent.h>

namespace quorlin {

bool equalFolded(std::string_view a, std::string_view b) {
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

std::optional<std::string> findEntry(std::string_view name) {
  DIR* dir = opendir(".");
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (!equalFolded(candidate, name)) continue;
    if (candidate == name) {
      best = std::string(candidate);
      break;
    }
    if (!best || candidate < *best) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

}  // namespace quorlin
