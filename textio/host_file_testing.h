// Small helpers for the tests of textio/host_file.h on each platform: the
// lookups where the directory can be listed, and a file held open.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "textio/host_file.h"

namespace quorlin::testing {

// What findEntry finds where the directory can be listed.
inline std::optional<std::string> entryFor(std::string_view name) {
  std::optional<std::string> found;
  EXPECT_EQ(findEntry(name, found), kNoError) << name;
  return found;
}

// Whether namesFile finds `name` to be the file `identity`, where it can tell.
inline bool isNamed(std::string_view name, const FileIdentity& identity) {
  bool names = true;
  EXPECT_EQ(namesFile(name, identity, names), kNoError) << name;
  return names;
}

// A file opened for reading for the length of a test.
struct Opened {
  HostFile file;
  explicit Opened(const char* name) { EXPECT_EQ(openForReading(name, file), kNoError) << name; }
  ~Opened() { closeFile(file); }
};

// The identity of an open file.
inline FileIdentity identityOf(HostFile file) {
  FileKind kind = FileKind::kOther;
  FileIdentity identity;
  EXPECT_EQ(kindOf(file, kind, &identity), kNoError);
  return identity;
}

}  // namespace quorlin::testing
