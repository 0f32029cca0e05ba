// What the host file layer means the same way on every host.

#include "textio/host_file.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorlin {
namespace {

TEST(FileIdentity, OneFileIsOneNodeOnOneDevice) {
  // The lowest bit of the upper half. kHigh | 41 is 4294967337, whose low 32 bits are again 41, so
  // a comparison of only those bits would wrongly find the two equal.
  constexpr std::uint64_t kHigh = std::uint64_t{1} << 32;
  const struct {
    const char* name;
    FileIdentity a;
    FileIdentity b;
    bool same;
  } cases[] = {
      {"the same node on the same device", {3, 41}, {3, 41}, true},
      {"the same node number on another device", {3, 41}, {4, 41}, false},
      {"another node on the same device", {3, 41}, {3, 42}, false},
      {"nodes apart only in their high half", {3, 41}, {3, kHigh | 41}, false},
      {"devices apart only in their high half", {3, 41}, {kHigh | 3, 41}, false},
      {"a device's stream against a file of its number", {~std::uint64_t{0}, 41}, {0, 41}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same) << c.name;
    // Asked both ways round, since equality must not depend on which side an identity stands.
    EXPECT_EQ(c.b == c.a, c.same) << c.name;
  }
}

}  // namespace
}  // namespace quorlin
