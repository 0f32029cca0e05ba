#include "news/tag_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quorlin {
namespace {

std::size_t byteByByte(const std::string& s, std::size_t i) {
  auto folded = [&](std::size_t k) { return static_cast<char>(s[k] | 0x20); };
  for (; i + 1 < s.size(); ++i) {
    const char a = folded(i);
    const char b = folded(i + 1);
    if ((a == 'c' && b == 'o') || (a == 'd' && b == 'a') || (a == 's' && b == 'u')) return i;
  }
  return s.size();
}

TEST(NextTagStart, FindsEveryPairThatMayBeginATag) {
  const struct {
    std::string text;
    std::size_t from;
    std::size_t expected;
  } cases[] = {
      {"", 0, 0},
      {"c", 0, 1},
      {"co", 0, 0},
      {"plain text with no pair at all, none", 0, 36},
      {"0123456789abcdefghijklmnopqrstuvwxyzCOLOUR[", 0, 36},
      {"xxxxxxxxxxxxxxxxxxxxxxDa", 0, 22},
      {"xxxxxxxxxxxxxxxsU", 0, 15},
      {"cOcO", 1, 2},
      {"\xC3\xCF\xE3\xEF C\xCF", 0, 7},  // folding never reaches bytes from 128 up
      {"Co and da and su", 1, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nextTagStart(c.text.data(), c.text.size(), c.from), c.expected) << c.text;
    EXPECT_EQ(nextTagStartPortable(c.text.data(), c.text.size(), c.from), c.expected) << c.text;
  }
}

TEST(NextTagStart, AgreesWithAByteByByteSearchOnRandomText) {
  const char alphabet[] = "cCoOdDaAsSuUxX #\x83\xA3\xE3\xEF\x43";
  std::mt19937 random(1995);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::uniform_int_distribution<std::size_t> length(0, 80);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const std::size_t size = length(random);
    for (std::size_t b = 0; b < size; ++b) text += k % 3 ? alphabet[pick(random)] : "xyz#"[b % 4];
    const std::size_t from = size ? random() % size : 0;
    const std::size_t expected = byteByByte(text, from);
    ASSERT_EQ(nextTagStart(text.data(), text.size(), from), expected) << text << " from " << from;
    ASSERT_EQ(nextTagStartPortable(text.data(), text.size(), from), expected) << text << " from " << from;
  }
}

}  // namespace
}  // namespace quorlin
