#include "textio/line_bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace quorlin {
namespace {

inline bool isLineByte(unsigned char b) { return b == 13 || b == 10 || b == 0 || b == 26; }

}  // namespace

std::size_t nextLineBytePortable(const unsigned char* from, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const unsigned char* p = from;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // All four bytes are below 32. The lowest flag is truly such a byte,
    // higher ones may be false; TAB, ESC and the like are flagged too.
    const std::uint64_t low = (word - kOnes * 32) & ~word & kHighs;
    if (low != 0) {
      std::size_t k = 0;
      if constexpr (std::endian::native == std::endian::little) {
        k = static_cast<std::size_t>(std::countr_zero(low)) / 8;
      }
      for (; k < 8; ++k) {
        if (isLineByte(p[k])) return static_cast<std::size_t>(p + k - from);
      }
    }
    p += 8;
  }
  while (p < end && !isLineByte(*p)) ++p;
  return static_cast<std::size_t>(p - from);
}

std::size_t nextLineByte(const unsigned char* from, const unsigned char* end) {
#if defined(__SSE2__)
  // All four bytes are below 32: one unsigned comparison finds the control
  // bytes, and each one found is looked at.
  const __m128i top = _mm_set1_epi8(31);
  const unsigned char* p = from;
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, top), top)));
    while (mask != 0) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
      if (isLineByte(p[k])) return static_cast<std::size_t>(p - from) + k;
      mask &= mask - 1;
    }
    p += 16;
  }
  return static_cast<std::size_t>(p - from) + nextLineBytePortable(p, end);
#elif defined(__aarch64__)
  // Every 64-bit ARM has NEON. The four bytes are compared exactly, and the
  // 16 results narrowed to four bits each of one 64-bit mask.
  const unsigned char* p = from;
  while (end - p >= 16) {
    const uint8x16_t bytes = vld1q_u8(p);
    const uint8x16_t found = vorrq_u8(vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(13)), vceqq_u8(bytes, vdupq_n_u8(10))),
                                      vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(0)), vceqq_u8(bytes, vdupq_n_u8(26))));
    const std::uint64_t mask =
        vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(found), 4)), 0);
    if (mask != 0) return static_cast<std::size_t>(p - from) + static_cast<std::size_t>(std::countr_zero(mask)) / 4;
    p += 16;
  }
  return static_cast<std::size_t>(p - from) + nextLineBytePortable(p, end);
#else
  return nextLineBytePortable(from, end);
#endif
}

}  // namespace quorlin
