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

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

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

// Where "]" stands among the 16 bytes at `at`: kCloseBits bits for each
// byte, the lowest for at[0], all set for a "]" and all clear otherwise.
#if defined(__SSE2__)
inline constexpr unsigned kCloseBits = 1;
inline std::uint64_t closesIn16(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']'))));
}
#elif defined(__aarch64__) && defined(__ARM_NEON)
// NEON has no byte mask: the 16 results narrowed to 64 bits, four a byte.
inline constexpr unsigned kCloseBits = 4;
inline std::uint64_t closesIn16(const char* at) {
  const uint8x16_t same = vceqq_u8(vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)), vdupq_n_u8(']'));
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(same), 4)), 0);
}
#else
inline constexpr unsigned kCloseBits = 1;
inline std::uint64_t closesIn16(const char* at) {
  std::uint64_t mask = 0;
  for (unsigned k = 0; k < 16; ++k) mask |= static_cast<std::uint64_t>(at[k] == ']') << k;
  return mask;
}
#endif

}  // namespace tag_search_detail

// The index of the first "]" among the `n` bytes of `s` from index `from`
// on, or `n` when there is none; at least 16 bytes lie from `from` on.
// Inline: it runs for most date tags, whose "]" is most often a few bytes
// on.
inline std::size_t closeAfterRoomy(const char* s, std::size_t from, std::size_t n) {
  using namespace tag_search_detail;
  if (const std::uint64_t mask = closesIn16(s + from)) {
    return from + static_cast<std::size_t>(std::countr_zero(mask)) / kCloseBits;
  }
  const void* close = std::memchr(s + from + 16, ']', n - from - 16);
  return close == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(close) - s);
}

// The same for any `from` up to `n`. Reads no byte outside the `n`.
inline std::size_t closeAfter(const char* s, std::size_t from, std::size_t n) {
  using namespace tag_search_detail;
  const std::size_t left = n - from;
  if (left >= 16) return closeAfterRoomy(s, from, n);
  if (n >= 16 && left != 0) {
    // The last 16 bytes of the line, less those before `from`.
    if (const std::uint64_t mask = closesIn16(s + n - 16) >> ((16 - left) * kCloseBits)) {
      return from + static_cast<std::size_t>(std::countr_zero(mask)) / kCloseBits;
    }
    return n;
  }
  const void* close = left == 0 ? nullptr : std::memchr(s + from, ']', left);
  return close == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(close) - s);
}

namespace tag_search_detail {

// The tag word that ends the folded 8 bytes `bytes`, whose last is the "["
// at index `bracket`.
inline TagStart tagWordEnding(std::uint64_t bytes, std::size_t bracket) {
  // The word is the last 5, 7 or all 8 of them ("[" keeps its value when
  // folded).
  if ((bytes & endingIn("\xFF\xFF\xFF\xFF\xFF\xFF\xFF")) == endingIn("COLOUR[")) {
    return {TagWord::kColour, bracket - 6};
  }
  if ((bytes & endingIn("\xFF\xFF\xFF\xFF\xFF")) == endingIn("DATE[")) return {TagWord::kDate, bracket - 4};
  if (bytes == endingIn("SUBJECT[")) return {TagWord::kSubject, bracket - 7};
  return {TagWord::kNone, 0};
}

}  // namespace tag_search_detail

// The tag word ending in the "[" at index `bracket` (7 or more) of `s`, in
// any letter case. Inline: it runs for every "[" of the news.
inline TagStart tagWordWithin(const char* s, std::size_t bracket) {
  using namespace tag_search_detail;
  return tagWordEnding(folded<std::uint64_t>(s + bracket - 7), bracket);
}

// The same for any `bracket` of a text of 8 bytes or more: nearer its
// start than 7 bytes, the 8 bytes from the start are read and the bytes
// before the start taken as zeros, which spell no word.
inline TagStart tagWordIn8(const char* s, std::size_t bracket) {
  using namespace tag_search_detail;
  if (bracket >= 7) return tagWordWithin(s, bracket);
  const unsigned shift = static_cast<unsigned>(8 * (7 - bracket));
  const std::uint64_t bytes = folded<std::uint64_t>(s);
  return tagWordEnding(std::endian::native == std::endian::little ? bytes << shift : bytes >> shift, bracket);
}

// The same for any `bracket`.
inline TagStart tagWordBefore(const char* s, std::size_t bracket) {
  using namespace tag_search_detail;
  if (bracket >= 7) return tagWordWithin(s, bracket);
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
