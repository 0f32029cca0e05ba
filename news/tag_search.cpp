#include "news/tag_search.h"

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

// Folding with 0x20 maps C and c to c, D and d to d, and so on; no other
// byte folds onto the six letters looked for.
inline bool pairAt(const char* s, std::size_t k) {
  const char first = static_cast<char>(s[k] | 0x20);
  const char second = static_cast<char>(s[k + 1] | 0x20);
  return (first == 'c' && second == 'o') || (first == 'd' && second == 'a') ||
         (first == 's' && second == 'u');
}

std::size_t bytewise(const char* s, std::size_t n, std::size_t i) {
  for (; i + 1 < n; ++i) {
    if (pairAt(s, i)) return i;
  }
  return n;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// A high bit in every zero byte of `v`; the lowest flag is always true,
// higher ones may be false after a borrow.
constexpr std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

}  // namespace

std::size_t nextTagStartPortable(const char* s, std::size_t n, std::size_t i) {
  while (i + 9 <= n) {
    std::uint64_t word;
    std::uint64_t next;
    std::memcpy(&word, s + i, 8);
    std::memcpy(&next, s + i + 1, 8);
    const std::uint64_t first = word | (kOnes * 0x20);
    const std::uint64_t second = next | (kOnes * 0x20);
    // Never later than the first true start; an earlier false flag is
    // settled by looking at the bytes themselves.
    const std::uint64_t flags = (zeroBytes(first ^ (kOnes * 'c')) & zeroBytes(second ^ (kOnes * 'o'))) |
                                (zeroBytes(first ^ (kOnes * 'd')) & zeroBytes(second ^ (kOnes * 'a'))) |
                                (zeroBytes(first ^ (kOnes * 's')) & zeroBytes(second ^ (kOnes * 'u')));
    if (flags != 0) {
      std::size_t k = 0;
      if constexpr (std::endian::native == std::endian::little) {
        k = static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      }
      for (; k < 8; ++k) {
        if (pairAt(s, i + k)) return i + k;
      }
    }
    i += 8;
  }
  return bytewise(s, n, i);
}

#if defined(__SSE2__)
namespace {

// A bit for each of the 16 indices from `at` where a pair may begin; reads
// the 17 bytes from `at`.
inline unsigned pairMask(const char* at) {
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i first = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), fold);
  const __m128i second = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), fold);
  const __m128i co = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('c')),
                                   _mm_cmpeq_epi8(second, _mm_set1_epi8('o')));
  const __m128i da = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('d')),
                                   _mm_cmpeq_epi8(second, _mm_set1_epi8('a')));
  const __m128i su = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('s')),
                                   _mm_cmpeq_epi8(second, _mm_set1_epi8('u')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(co, da), su)));
}

}  // namespace
#elif defined(__aarch64__)
namespace {

// Four bits for each of the 16 indices from `at` where a pair may begin
// (every 64-bit ARM has NEON); reads the 17 bytes from `at`.
inline std::uint64_t pairMask(const char* at) {
  const uint8x16_t fold = vdupq_n_u8(0x20);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(at);
  const uint8x16_t first = vorrq_u8(vld1q_u8(bytes), fold);
  const uint8x16_t second = vorrq_u8(vld1q_u8(bytes + 1), fold);
  const uint8x16_t co = vandq_u8(vceqq_u8(first, vdupq_n_u8('c')), vceqq_u8(second, vdupq_n_u8('o')));
  const uint8x16_t da = vandq_u8(vceqq_u8(first, vdupq_n_u8('d')), vceqq_u8(second, vdupq_n_u8('a')));
  const uint8x16_t su = vandq_u8(vceqq_u8(first, vdupq_n_u8('s')), vceqq_u8(second, vdupq_n_u8('u')));
  const uint8x16_t any = vorrq_u8(vorrq_u8(co, da), su);
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(any), 4)), 0);
}

}  // namespace
#endif

std::size_t nextTagStart(const char* s, std::size_t n, std::size_t i) {
#if defined(__SSE2__)
  if (n < 17) return nextTagStartPortable(s, n, i);
  while (i + 17 <= n) {
    if (const unsigned mask = pairMask(s + i)) return i + static_cast<std::size_t>(std::countr_zero(mask));
    i += 16;
  }
  if (i + 1 >= n) return n;
  // The last 17 bytes of the text, less those before i: no byte is read
  // outside the text.
  const std::size_t base = n - 17;
  const unsigned mask = pairMask(s + base) >> (i - base);
  return mask ? i + static_cast<std::size_t>(std::countr_zero(mask)) : n;
#elif defined(__aarch64__)
  if (n < 17) return nextTagStartPortable(s, n, i);
  while (i + 17 <= n) {
    if (const std::uint64_t mask = pairMask(s + i)) {
      return i + static_cast<std::size_t>(std::countr_zero(mask)) / 4;
    }
    i += 16;
  }
  if (i + 1 >= n) return n;
  // The last 17 bytes of the text, less those before i: no byte is read
  // outside the text.
  const std::size_t base = n - 17;
  const std::uint64_t mask = pairMask(s + base) >> (4 * (i - base));
  return mask ? i + static_cast<std::size_t>(std::countr_zero(mask)) / 4 : n;
#else
  return nextTagStartPortable(s, n, i);
#endif
}

}  // namespace quorlin
