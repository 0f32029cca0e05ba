#include "textio/line_bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>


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

}  // namespace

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
