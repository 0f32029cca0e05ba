#include "textio/line_bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace quorlin {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Looks at the byte at `p`, which was flagged: true when it ends the search.
inline bool stopsAt(const unsigned char* p, ByteMarks* marks, const unsigned char* base) {
  const unsigned char b = *p;
  if (marks != nullptr && b == marks->byte) {
    marks->at[marks->count++] = static_cast<std::uint16_t>(p - base);
    return false;
  }
  return isLineByte(b);
}

// The exact flags of the 8 bytes of `word` (memory order), as bit k for
// byte k: each comparison works within its byte, so no borrow or carry
// reaches the next one.
inline unsigned flagsOfWord(std::uint64_t word, std::uint64_t mark) {
  const std::uint64_t low7 = word & ~kHighs;
  // High bit set for a byte below 32: its low 7 bits plus 96 stay below
  // 128, and its own high bit is clear.
  const std::uint64_t below32 = ~((low7 + kOnes * 96) | word) & kHighs;
  const std::uint64_t same = word ^ mark;
  // High bit set for a byte equal to the mark: zero after the XOR.
  const std::uint64_t equal = ~(((same & ~kHighs) + ~kHighs) | same) & kHighs;
  std::uint64_t bits = (below32 | equal) >> 7;  // bit 8k for byte k
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  // Gathers bit 8k to bit 56 + k: no two partial products meet.
  return static_cast<unsigned>((bits * 0x0102040810204080ULL) >> 56);
}

}  // namespace

bool flagBytesPortable(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  const std::uint64_t marks = kOnes * mark;
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t out = 0;
    for (unsigned k = 0; k < 8; ++k) {
      std::uint64_t word;
      std::memcpy(&word, bytes + w * kFlagWordBytes + 8 * k, 8);
      any |= word;
      out |= static_cast<std::uint64_t>(flagsOfWord(word, marks)) << (8 * k);
    }
    flags[w] = out;
  }
  return (any & kHighs) != 0;
}

#if defined(__SSE2__)
namespace {

// Both below find the bytes that are not flagged, and flag the rest: a
// saturating add of 0x60 leaves the top bit clear exactly for the bytes
// below 32, and the bytes equal to the mark are taken out of those it sets,
// so one add, one comparison and one mask find them all.
bool flagBytesSse2(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  const __m128i lift = _mm_set1_epi8(0x60);
  const __m128i marks = _mm_set1_epi8(static_cast<char>(mark));
  __m128i any = _mm_setzero_si128();
  // The bytes of the 16 at `at` that are not flagged.
  auto unflagged = [&](const unsigned char* at) -> std::uint64_t {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    any = _mm_or_si128(any, b);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(b, marks), _mm_adds_epu8(b, lift))));
  };
  for (std::size_t w = 0; w < words; ++w) {
    const unsigned char* const at = bytes + w * kFlagWordBytes;
    flags[w] = ~(unflagged(at) | unflagged(at + 16) << 16 | unflagged(at + 32) << 32 | unflagged(at + 48) << 48);
  }
  return _mm_movemask_epi8(any) != 0;
}

// The same 32 bytes a step, for processors that have AVX2 (written out:
// a lambda would not take on the function's target).
__attribute__((target("avx2"))) bool flagBytesAvx2(const unsigned char* bytes, std::size_t words,
                                                    unsigned char mark, std::uint64_t* flags) {
  const __m256i lift = _mm256_set1_epi8(0x60);
  const __m256i marks = _mm256_set1_epi8(static_cast<char>(mark));
  __m256i any = _mm256_setzero_si256();
  std::size_t w = 0;
  // A block of 512 bytes, the common call, unrolled: its eight words, two
  // a step. (A lambda would not take on the function's target.)
  if (words == 8) {
#pragma GCC unroll 4
    for (; w < 8; w += 2) {
      const unsigned char* const at = bytes + w * kFlagWordBytes;
      const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
      const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 64));
      const __m256i b3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 96));
      any = _mm256_or_si256(any, _mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3)));
      const std::uint64_t f0 = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(b0, marks), _mm256_adds_epu8(b0, lift))));
      const std::uint64_t f1 = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(b1, marks), _mm256_adds_epu8(b1, lift))));
      const std::uint64_t f2 = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(b2, marks), _mm256_adds_epu8(b2, lift))));
      const std::uint64_t f3 = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(b3, marks), _mm256_adds_epu8(b3, lift))));
      flags[w] = ~(f0 | f1 << 32);
      flags[w + 1] = ~(f2 | f3 << 32);
    }
  }
  for (; w < words; ++w) {
    const unsigned char* const at = bytes + w * kFlagWordBytes;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    any = _mm256_or_si256(any, _mm256_or_si256(low, high));
    const std::uint64_t lowClear = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(low, marks), _mm256_adds_epu8(low, lift))));
    const std::uint64_t highClear = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(high, marks), _mm256_adds_epu8(high, lift))));
    flags[w] = ~(lowClear | highClear << 32);
  }
  return _mm256_movemask_epi8(any) != 0;
}

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Chosen once as the program starts: no reading of the text comes before.
// The benchmark's build of the SSE2 path (QUORLIN_FLAGGING_SSE2) takes it
// whatever the processor has.
#ifdef QUORLIN_FLAGGING_SSE2
// Called through the pointer all the same, as on a processor without AVX2.
const ByteFlagging bestFlagging = [] {
  ByteFlagging flagging = flagBytesSse2;
  asm("" : "+r"(flagging));
  return flagging;
}();
#else
const ByteFlagging bestFlagging = hasAvx2() ? flagBytesAvx2 : flagBytesSse2;
#endif

}  // namespace

bool flagBytes(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  return bestFlagging(bytes, words, mark, flags);
}

std::size_t flaggingsBuiltIn(NamedFlagging (&out)[4]) {
  std::size_t n = 0;
  out[n++] = {"portable", flagBytesPortable};
  out[n++] = {"SSE2", flagBytesSse2};
  if (hasAvx2()) out[n++] = {"AVX2", flagBytesAvx2};
  return n;
}

#elif defined(__aarch64__) && defined(__ARM_NEON)
namespace {

bool flagBytesNeon(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  const uint8x16_t top = vdupq_n_u8(31);
  const uint8x16_t marks = vdupq_n_u8(mark);
  // Each flagged byte keeps the bit of its place among 8; pairwise sums
  // then gather 64 flags into 64 bits.
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  uint8x16_t any = vdupq_n_u8(0);
  auto flagged = [&](const unsigned char* at) {
    const uint8x16_t b = vld1q_u8(at);
    any = vorrq_u8(any, b);
    return vandq_u8(vorrq_u8(vcleq_u8(b, top), vceqq_u8(b, marks)), weights);
  };
  for (std::size_t w = 0; w < words; ++w) {
    const unsigned char* const at = bytes + w * kFlagWordBytes;
    const uint8x16_t a = vpaddq_u8(flagged(at), flagged(at + 16));
    const uint8x16_t b = vpaddq_u8(flagged(at + 32), flagged(at + 48));
    const uint8x16_t sum = vpaddq_u8(a, b);
    flags[w] = vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(sum, sum)), 0);
  }
  return vmaxvq_u8(any) >= 0x80;
}

}  // namespace

bool flagBytes(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  return flagBytesNeon(bytes, words, mark, flags);
}

std::size_t flaggingsBuiltIn(NamedFlagging (&out)[4]) {
  out[0] = {"portable", flagBytesPortable};
  out[1] = {"NEON", flagBytesNeon};
  return 2;
}

#else

bool flagBytes(const unsigned char* bytes, std::size_t words, unsigned char mark, std::uint64_t* flags) {
  return flagBytesPortable(bytes, words, mark, flags);
}

std::size_t flaggingsBuiltIn(NamedFlagging (&out)[4]) {
  out[0] = {"portable", flagBytesPortable};
  return 1;
}

#endif

const unsigned char* findLineBytePortable(const unsigned char* from, const unsigned char* end,
                                          ByteMarks* marks, const unsigned char* base) {
  const std::uint64_t mark = kOnes * (marks != nullptr ? marks->byte : 0);
  const unsigned char* p = from;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Bytes below 32, and bytes equal to the mark. The lowest flag of each
    // is true, higher ones may be false after a borrow; TAB, ESC and the
    // like are flagged too. Every flagged byte is looked at.
    const std::uint64_t low = (word - kOnes * 32) & ~word & kHighs;
    const std::uint64_t same = word ^ mark;
    const std::uint64_t flags = low | (marks != nullptr ? (same - kOnes) & ~same & kHighs : 0);
    if (flags != 0) {
      std::size_t k = 0;
      if constexpr (std::endian::native == std::endian::little) {
        k = static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      }
      for (; k < 8; ++k) {
        if (stopsAt(p + k, marks, base)) return p + k;
      }
    }
    p += 8;
  }
  for (; p < end; ++p) {
    if (stopsAt(p, marks, base)) return p;
  }
  return end;
}

void markBytes(const unsigned char* text, std::size_t size, ByteMarks& marks, LineByteSearch find) {
  marks.count = 0;
  const unsigned char* const end = text + size;
  for (const unsigned char* p = text; (p = find(p, end, &marks, text)) != end;) ++p;
}

}  // namespace quorlin
