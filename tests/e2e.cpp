/*
 * Builds the texts that end-to-end tests expect of a run, and the bulky input for runs stopped
 * midway.
 */
#include "tests/e2e.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/news_fixture.h"

namespace quorlin::testing {

std::string frozenFooter() { return fixedFooter(); }  // 13:05:09 on 12-22-2026

std::string report(const std::string& message, const std::string& site) {
  return "\r\n" + message + " in module QUORLIN  at address 1C7A:" + site + "\r\n";
}

std::string directoryAsNamed(const std::string& path) {
  // Throws when the path does not exist, so the directory must be made first.
  std::string name = std::filesystem::canonical(path).string();
  if (testingWindowsProgram()) {
    // wine shows the host's whole file system as drive Z:.
    std::replace(name.begin(), name.end(), '/', '\\');
    name = "Z:" + name;
  }
  return name;
}

bool writeLongNews(const std::string& path, int mebibytes) {
  // Only whole lines go in, so the chunk passes 1 MiB by 40 bytes: 22,796 lines of 46.
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += "COLOUR[11]a line of the news of a long night\r\n";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = true;
  for (int k = 0; k < mebibytes && written; ++k) {
    written = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
  }
  // The close comes first so that it happens even after a failed write; buffered bytes may fail
  // only here.
  return std::fclose(out) == 0 && written;
}

std::string inDirectory(std::string text, const std::string& path) {
  const std::string name = directoryAsNamed(path);
  // Searching on from behind the inserted name keeps a path that itself contains the mark from
  // being expanded without end.
  for (std::size_t at = text.find(kHere); at != std::string::npos; at = text.find(kHere, at + name.size())) {
    text.replace(at, kHere.size(), name);
  }
  return text;
}

}  // namespace quorlin::testing
