#include "textio/line_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorlin {
namespace {

std::size_t byteByByte(const std::string& s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    const unsigned char b = static_cast<unsigned char>(s[k]);
    if (b == 13 || b == 10 || b == 0 || b == 26) return k;
  }
  return s.size();
}

TEST(NextLineByte, AgreesWithAByteByByteSearch) {
  const char alphabet[] = {'a', ' ', '\t', '\x1b', '\f', '\x1f', '\x80', '\xFF', '\r', '\n', '\0', '\x1A'};
  std::mt19937 random(26);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<std::size_t> length(0, 70);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const std::size_t size = length(random);
    for (std::size_t b = 0; b < size; ++b) {
      // Mostly ordinary bytes, so the found byte lies anywhere in a block.
      text += pick(random) < 3 ? alphabet[pick(random)] : 'q';
    }
    const auto* from = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t expected = byteByByte(text);
    ASSERT_EQ(nextLineByte(from, from + text.size()), expected) << k;
    ASSERT_EQ(nextLineBytePortable(from, from + text.size()), expected) << k;
  }
}

}  // namespace
}  // namespace quorlin
