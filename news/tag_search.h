// Finding the tags of a line from their brackets.
//
// Every tag word ends in "[" (COLOUR[, DATE[, SUBJECT[) and the three words
// end in different letters, so each "[" of a line can stand at the end of
// one tag word at most; looking backwards from the "[" tells which, if any.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorlin {

enum class TagWord { kNone, kColour, kDate, kSubject };

struct TagStart {
  TagWord word;       // kNone: the bytes before the "[" spell no tag word
  std::size_t index;  // where the tag word begins
};

namespace tag_search_detail {

// The bytes of `text` as the number they make in memory on this machine.
template <typename Number, std::size_t N>
constexpr Number packed(const char (&text)[N]) {
  static_assert(N - 1 == sizeof(Number));
  Number value = 0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    const std::size_t at = std::endian::native == std::endian::little ? k : N - 2 - k;
    value = static_cast<Number>(value | static_cast<Number>(static_cast<unsigned char>(text[k])) << (8 * at));
  }
  return value;
}

// Clearing bit 5 of each byte folds a-z onto A-Z; of all 256 bytes only a
// letter and its small form land on that capital, so a folded word compares
// equal to the capitals exactly when it is the word in some letter case.
template <typename Number>
inline Number folded(const char* at) {
  Number value;
  std::memcpy(&value, at, sizeof value);
  return static_cast<Number>(value & static_cast<Number>(0xDFDFDFDFDFDFDFDFULL));
}

// The number 8 bytes of memory make on this machine when their last N - 1
// bytes are `text` (with `text` all 0xFF: the mask of those bytes), the
// others zero.
template <std::size_t N>
constexpr std::uint64_t endingIn(const char (&text)[N]) {
  static_assert(N - 1 <= 8);
  std::uint64_t value = 0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    const std::size_t at = 8 - (N - 1) + k;
    const std::size_t shift = std::endian::native == std::endian::little ? at : 7 - at;
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[k])) << (8 * shift);
  }
  return value;
}

}  // namespace tag_search_detail

// The tag word ending in the "[" at index `bracket` of `s`, in any letter
// case. Inline: it runs for every "[" of the news.
inline TagStart tagWordBefore(const char* s, std::size_t bracket) {
  using namespace tag_search_detail;
  if (bracket >= 7) {
    // The 8 bytes that end in the "[", folded at once: the word is the last
    // 5, 7 or all 8 of them ("[" keeps its value when folded).
    const std::uint64_t bytes = folded<std::uint64_t>(s + bracket - 7);
    if ((bytes & endingIn("\xFF\xFF\xFF\xFF\xFF\xFF\xFF")) == endingIn("COLOUR[")) {
      return {TagWord::kColour, bracket - 6};
    }
    if ((bytes & endingIn("\xFF\xFF\xFF\xFF\xFF")) == endingIn("DATE[")) return {TagWord::kDate, bracket - 4};
    if (bytes == endingIn("SUBJECT[")) return {TagWord::kSubject, bracket - 7};
    return {TagWord::kNone, 0};
  }
  // Near the start of the line: the 4 bytes before the "[", folded, tell
  // the word; the longer two have their first letters looked at too.
  if (bracket < 4) return {TagWord::kNone, 0};
  const std::uint32_t last = folded<std::uint32_t>(s + bracket - 4);
  if (last == packed<std::uint32_t>("DATE")) return {TagWord::kDate, bracket - 4};
  if (last == packed<std::uint32_t>("LOUR")) {
    if (bracket >= 6 && folded<std::uint16_t>(s + bracket - 6) == packed<std::uint16_t>("CO")) {
      return {TagWord::kColour, bracket - 6};
    }
  } else if (last == packed<std::uint32_t>("JECT")) {
    if (bracket >= 7 && folded<std::uint32_t>(s + bracket - 7) == packed<std::uint32_t>("SUBJ")) {
      return {TagWord::kSubject, bracket - 7};
    }
  }
  return {TagWord::kNone, 0};
}

}  // namespace quorlin
