/*
 * Gives a test a directory of its own under the system's temporary directory, which lasts as long
 * as the object and can become the current directory meanwhile. The file helpers work on names
 * inside it, and failures to read or write are recorded as test failures without throwing. The
 * free functions at the end compare byte strings and print the place where they part.
 */
#include "tests/scratch_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace quorlin::testing {

ScratchDir::ScratchDir(bool enter) {
  namespace fs = std::filesystem;
  std::random_device seed;
  std::mt19937_64 pick(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) std::abort();
    const fs::path candidate = base / ("quorlin-test-" + std::to_string(pick() % 1'000'000'000));
    std::error_code failed;
    // False both for a name already taken and for an error, so either leads to another random
    // name; after 100 failed tries the process aborts.
    if (fs::create_directory(candidate, failed)) {
      path_ = candidate.generic_string();
      break;
    }
  }
  // Reachable by a child without privileges.
  std::error_code ignored;
  // Replaces the mode outright with rwxr-xr-x, whatever the umask left.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec, ignored);
  if (enter) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  // Set only when the constructor entered the directory. Going back comes first, so the process
  // isn't left in a removed directory.
  if (!previous_.empty()) {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  std::error_code ignored;
  // A test may have taken away the owner's rights, without which the contents can't be listed or
  // deleted.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << pathOf(name);
}

std::string ScratchDir::read(std::string_view name) const { return readFile(pathOf(name)); }

bool ScratchDir::exists(std::string_view name) const {
  std::error_code ignored;
  // The link itself is examined, not its target, so a dangling symlink counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(pathOf(name), ignored));
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string escaped(std::string_view bytes) {
  std::string out;
  // Unsigned, so byte 0xE9 is 233 and prints as \xE9, not as a sign-extended negative.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case 27: out += "\\e"; break;
      default:
        if (c < 32 || c >= 127) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // A difference at offset 100 shows bytes 76 to 135 of each side; one at offset 10 shows them
  // from 0. When one side is a prefix of the other, the offset is the shorter length.
  const std::size_t from = at > 24 ? at - 24 : 0;
  auto around = [&](std::string_view s) {
    return from >= s.size() ? std::string("<end>") : escaped(s.substr(from, 60));
  };
  return ::testing::AssertionFailure()
         << "bytes differ at offset " << at << " (actual " << actual.size() << " bytes, expected "
         << expected.size() << ")\n  actual:   ..." << around(actual)
         << "\n  expected: ..." << around(expected);
}

}  // namespace quorlin::testing
