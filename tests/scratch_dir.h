// Test helpers: a fresh temporary directory holding real files, and a byte
// comparison that names the first differing offset.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorlin::testing {

// A new, empty directory in the temporary directory (/tmp), removed with
// everything in it when the ScratchDir goes. With `enter`, it is also the
// current directory until then.
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = false);
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // The names of its entries as the directory holds them, in byte order.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
  std::string previous_;  // the current directory before, when entered
};

// Reads a whole file; fails the test when it cannot.
std::string readFile(const std::string& path);

// Shows bytes as C-style text, control bytes and 128-255 escaped.
std::string escaped(std::string_view bytes);

// Equal bytes, or a message with the first differing offset and the bytes
// around it on both sides.
::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

}  // namespace quorlin::testing
