#include "textio/utf8_census.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin {
namespace {

constexpr unsigned char kCtrlZ = 26;

}  // namespace

bool Utf8Census::hasHighByte(const unsigned char* bytes, std::size_t room) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each OR reads its word straight from memory; a whole 512-byte block, the
  // common room, is one straight run of them, with no loop to pay for.
  const auto at = [bytes](std::size_t k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + k)); };
  __m128i a = _mm_setzero_si128();
  __m128i b = _mm_setzero_si128();
  for (; i + 512 <= room; i += 512) {
#pragma GCC unroll 16
    for (std::size_t k = 0; k < 512; k += 32) {
      a = _mm_or_si128(a, at(i + k));
      b = _mm_or_si128(b, at(i + k + 16));
    }
  }
  for (; i < room; i += 16) a = _mm_or_si128(a, at(i));
  return _mm_movemask_epi8(_mm_or_si128(a, b)) != 0;
#else
  std::uint64_t any = 0;
  for (; i < room; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    any |= word;
  }
  return (any & 0x8080808080808080ULL) != 0;
#endif
}

void Utf8Census::noteAnywhere(const unsigned char* bytes, std::size_t size) {
  if (settled_ || size == 0) return;
  if (!started_) noteStart(bytes, size);
  if (pending_ == 0) {
    bool high = false;
    if (size >= 16) {
      // The first and the last 16 bytes in words, which covers the bytes
      // outside the aligned ones; those the aligned words.
      std::uint64_t words[4];
      std::memcpy(&words[0], bytes, 8);
      std::memcpy(&words[1], bytes + 8, 8);
      std::memcpy(&words[2], bytes + size - 16, 8);
      std::memcpy(&words[3], bytes + size - 8, 8);
      high = ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0;
      const auto address = reinterpret_cast<std::uintptr_t>(bytes);
      const std::size_t head = (kAlignment - address % kAlignment) % kAlignment;
      const std::size_t aligned = (size - head) / kAlignment * kAlignment;
      if (!high && aligned > 0) high = hasHighByte(bytes + head, aligned);
    } else {
      for (std::size_t k = 0; k < size && !high; ++k) high = bytes[k] >= 0x80;
    }
    if (!high) return;
  }
  walk(bytes, size);
}

void Utf8Census::noteStart(const unsigned char* bytes, std::size_t size) {
  started_ = true;
  byteOrderMark_ = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

void Utf8Census::walk(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    if (pending_ > 0) {
      if (b < low_ || b > high_) {
        notUtf8_ = settled_ = true;
        return;
      }
      low_ = 0x80;
      high_ = 0xBF;
      if (--pending_ == 0) ++sequences_;
      continue;
    }
    if (b < 0x80) {
      if (b == kCtrlZ) {
        settled_ = true;
        return;
      }
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) low_ = 0xA0;   // no overlong forms
      if (b == 0xED) high_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;  // nothing beyond U+10FFFF
    } else {
      notUtf8_ = settled_ = true;
      return;
    }
  }
}

}  // namespace quorlin
