// Finding the bytes that end or shape a line, many bytes at a time.
//
// One pass over the bytes of a line finds where it ends and, on the way,
// notes where a chosen byte stands in it (the news scanner's "["), so
// nothing has to pass over the line a second time to find its tags.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace quorlin {

// The offsets at which one byte value stands in a line, in order.
struct ByteMarks {
  // More than the longest line, so every byte of one can be noted.
  static constexpr std::size_t kCapacity = 32768;

  unsigned char byte = '[';  // the byte looked for: 32 or more
  std::size_t count = 0;
  std::uint16_t at[kCapacity];  // not cleared: only the first `count` are used
};

// Eight bytes at a time in plain integers: what machines without SSE2 or
// (64-bit ARM's) NEON run, and the 16-byte searches on fewer than 16
// bytes; kept testable everywhere.
// Does what findLineByte below does.
const unsigned char* findLineBytePortable(const unsigned char* from, const unsigned char* end,
                                          ByteMarks* marks = nullptr,
                                          const unsigned char* base = nullptr);

inline bool isLineByte(unsigned char b) { return b == 13 || b == 10 || b == 0 || b == 26; }

// The first CR, LF, NUL or Ctrl-Z from `from` on, or `end` when there is
// none before it. With `marks`, every byte equal to marks->byte met on the
// way is noted as its offset from `base` (which lies at most
// ByteMarks::kCapacity - 1 bytes before `end`). Reads no byte outside
// [from, end). Inline: it runs once or twice for every line.
inline const unsigned char* findLineByte(const unsigned char* from, const unsigned char* end,
                                         ByteMarks* marks = nullptr,
                                         const unsigned char* base = nullptr) {
#if defined(__SSE2__)
  if (end - from < 16) return findLineBytePortable(from, end, marks, base);
  // One unsigned comparison flags the control bytes, one more the marked
  // byte (without marks, NUL: flagged already); each one flagged is looked
  // at.
  const unsigned char byte = marks != nullptr ? marks->byte : 0;
  const __m128i top = _mm_set1_epi8(31);
  const __m128i mark = _mm_set1_epi8(static_cast<char>(byte));
  std::uint16_t* at = marks != nullptr ? marks->at + marks->count : nullptr;
  auto flagged = [&](const unsigned char* load) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(load));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, top), top), _mm_cmpeq_epi8(bytes, mark))));
  };
  // The first line byte flagged in `mask` (bits for the bytes from `p`), the
  // marks before it noted; nullptr when there is none.
  auto settle = [&](const unsigned char* p, unsigned mask) -> const unsigned char* {
    do {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
      const unsigned char b = p[k];
      if (b == byte && at != nullptr) {
        *at++ = static_cast<std::uint16_t>(p + k - base);
      } else if (isLineByte(b)) {
        return p + k;
      }
      mask &= mask - 1;
    } while (mask != 0);
    return nullptr;
  };
  const unsigned char* p = from;
  const unsigned char* found = end;
  // 32 bytes a step, as one mask of two halves: the loop's own work is paid
  // once for both.
  for (; end - p >= 32; p += 32) {
    if (const unsigned mask = flagged(p) | flagged(p + 16) << 16) {
      if (const unsigned char* stop = settle(p, mask)) {
        found = stop;
        goto done;
      }
    }
  }
  if (end - p >= 16) {
    if (const unsigned mask = flagged(p)) {
      if (const unsigned char* stop = settle(p, mask)) {
        found = stop;
        goto done;
      }
    }
    p += 16;
  }
  if (p != end) {
    // The last 16 bytes, less those seen already.
    if (const unsigned mask = flagged(end - 16) >> (16 - (end - p))) {
      if (const unsigned char* stop = settle(p, mask)) found = stop;
    }
  }
done:
  if (marks != nullptr) marks->count = static_cast<std::size_t>(at - marks->at);
  return found;
#elif defined(__aarch64__) && defined(__ARM_NEON)
  if (end - from < 16) return findLineBytePortable(from, end, marks, base);
  // The same two comparisons as with SSE2. NEON has no byte mask: the 16
  // results are narrowed to 64 bits, four for each byte, the lowest four
  // for the first byte.
  const unsigned char byte = marks != nullptr ? marks->byte : 0;
  const uint8x16_t top = vdupq_n_u8(31);
  const uint8x16_t mark = vdupq_n_u8(byte);
  std::uint16_t* at = marks != nullptr ? marks->at + marks->count : nullptr;
  auto flagged = [&](const unsigned char* load) {
    const uint8x16_t bytes = vld1q_u8(load);
    return vorrq_u8(vcleq_u8(bytes, top), vceqq_u8(bytes, mark));
  };
  auto maskOf = [](uint8x16_t flags) -> std::uint64_t {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(flags), 4)), 0);
  };
  // The first line byte flagged in `mask` (four bits for each byte from
  // `p`), the marks before it noted; nullptr when there is none.
  auto settle = [&](const unsigned char* p, std::uint64_t mask) -> const unsigned char* {
    for (mask &= 0x8888888888888888ULL; mask != 0; mask &= mask - 1) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(mask)) / 4;
      const unsigned char b = p[k];
      if (b == byte && at != nullptr) {
        *at++ = static_cast<std::uint16_t>(p + k - base);
      } else if (isLineByte(b)) {
        return p + k;
      }
    }
    return nullptr;
  };
  const unsigned char* p = from;
  const unsigned char* found = end;
  // 32 bytes a step, both halves tested at once; their own masks only when
  // something is flagged.
  for (; end - p >= 32; p += 32) {
    const uint8x16_t low = flagged(p);
    const uint8x16_t high = flagged(p + 16);
    if (maskOf(vorrq_u8(low, high)) != 0) {
      const unsigned char* stop = settle(p, maskOf(low));
      if (stop == nullptr) stop = settle(p + 16, maskOf(high));
      if (stop != nullptr) {
        found = stop;
        goto done;
      }
    }
  }
  if (end - p >= 16) {
    if (const std::uint64_t mask = maskOf(flagged(p))) {
      if (const unsigned char* stop = settle(p, mask)) {
        found = stop;
        goto done;
      }
    }
    p += 16;
  }
  if (p != end) {
    // The last 16 bytes, less those seen already.
    if (const std::uint64_t mask = maskOf(flagged(end - 16)) >> (4 * (16 - (end - p)))) {
      if (const unsigned char* stop = settle(p, mask)) found = stop;
    }
  }
done:
  if (marks != nullptr) marks->count = static_cast<std::size_t>(at - marks->at);
  return found;
#else
  return findLineBytePortable(from, end, marks, base);
#endif
}

// The bytes of a buffer as bits, one 64-bit word for each 64 bytes (bit k
// for byte k of them): a bit is set for a byte below 32 (the line bytes and
// the other control bytes) and for the marked byte. A reader flags each
// block as it comes in; the end of a line and its marks are then found in
// the bits, a word at a time.
constexpr std::size_t kFlagWordBytes = 64;

// Flags the `words` 64-byte words at `bytes` into flags[0, words), with
// `mark` (32 or more) as the marked byte. Returns whether a byte above 127
// is among them. Reads exactly those bytes.
using ByteFlagging = bool (*)(const unsigned char* bytes, std::size_t words, unsigned char mark,
                              std::uint64_t* flags);

// Eight bytes at a time in plain integers, kept testable everywhere.
bool flagBytesPortable(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags);

// The fastest this processor has: on x86-64 AVX2, chosen when the program
// starts, or SSE2; NEON on 64-bit ARM; elsewhere the portable one.
bool flagBytes(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags);

// Each of the ways built into this program for this processor, by name,
// the portable one among them, for the tests to hold against each other.
struct NamedFlagging {
  const char* name;
  ByteFlagging flag;
};
std::size_t flaggingsBuiltIn(NamedFlagging (&out)[4]);

// Notes in `marks` every marks->byte of the `size` bytes at `text`,
// whatever bytes lie between them, searching with `find`.
using LineByteSearch = decltype(&findLineByte);
void markBytes(const unsigned char* text, std::size_t size, ByteMarks& marks,
               LineByteSearch find = findLineByte);

}  // namespace quorlin
