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

// Clearing bit 5 folds a-z onto A-Z; of all 256 bytes only a letter and its
// small form land on that capital.
inline bool isLetter(char c, char capital) { return (c & ~0x20) == capital; }

template <std::size_t N>
inline bool spells(const char* s, std::size_t from, const char (&word)[N]) {
  for (std::size_t k = 0; k + 1 < N; ++k) {
    if (!isLetter(s[from + k], word[k])) return false;
  }
  return true;
}

// The capitals of `text` as the little-endian number its bytes make.
template <std::size_t N>
constexpr std::uint64_t packed(const char (&text)[N]) {
  std::uint64_t value = 0;
  for (std::size_t k = N - 1; k-- > 0;) value = value << 8 | static_cast<unsigned char>(text[k]);
  return value;
}

}  // namespace tag_search_detail

// The tag word ending in the "[" at index `bracket` of `s`, in any letter
// case. Inline: it runs for every "[" of the news.
inline TagStart tagWordBefore(const char* s, std::size_t bracket) {
  using namespace tag_search_detail;
  if constexpr (std::endian::native == std::endian::little) {
    if (bracket >= 8) {
      // The 8 bytes before the "[", folded, hold the word at their top.
      std::uint64_t before;
      std::memcpy(&before, s + bracket - 8, 8);
      before &= 0xDFDFDFDFDFDFDFDFULL;
      if (before >> 16 == packed("COLOUR")) return {TagWord::kColour, bracket - 6};
      if (before >> 32 == packed("DATE")) return {TagWord::kDate, bracket - 4};
      if (before >> 8 == packed("SUBJECT")) return {TagWord::kSubject, bracket - 7};
      return {TagWord::kNone, 0};
    }
  }
  if (bracket < 4) return {TagWord::kNone, 0};
  const char last = static_cast<char>(s[bracket - 1] & ~0x20);
  if (last == 'R' && bracket >= 6 && spells(s, bracket - 6, "COLOU")) return {TagWord::kColour, bracket - 6};
  if (last == 'E' && spells(s, bracket - 4, "DAT")) return {TagWord::kDate, bracket - 4};
  if (last == 'T' && bracket >= 7 && spells(s, bracket - 7, "SUBJEC")) return {TagWord::kSubject, bracket - 7};
  return {TagWord::kNone, 0};
}

}  // namespace quorlin
