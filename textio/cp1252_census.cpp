#include "textio/cp1252_census.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorlin {
namespace {

constexpr unsigned char kCtrlZ = 26;
constexpr unsigned char kCr = 13;

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); a byte above 127 keeps its top bit and never
// passes.
bool isLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

// Where a closing quote stands: after it a space, a line end or punctuation.
bool endsWord(unsigned char b) {
  return b == ' ' || b == kCr || b == '\n' || b == '.' || b == ',' || b == ';' || b == ':' || b == '!' ||
         b == '?' || b == ')';
}

enum class Speaks { kNeither, kCp1252, kCp437 };

Speaks weigh(unsigned char before, unsigned char b, unsigned char after) {
  if (isLetter(before) && isLetter(after)) {
    if (b == 0x92 || b == 0x9C) return Speaks::kCp1252;  // don't, coeur
    if (b >= 0xC0) return b == 0xE1 || b == 0xD7 || b == 0xF7 ? Speaks::kNeither : Speaks::kCp1252;
    // Left here is 0x80 to 0xBF without the two above: 0x82 speaks for code page 437, 0xB0 for
    // neither.
    return b <= 0xA5 ? Speaks::kCp437 : Speaks::kNeither;
  }
  switch (b) {
    case 0x91:
    case 0x93:  // an opening quote
      // The limit on `before` keeps a 0x93 right after another high byte from counting.
      return !isLetter(before) && before < 0x80 && isLetter(after) ? Speaks::kCp1252 : Speaks::kNeither;
    case 0x92:
    case 0x94:  // a closing quote
      return (isLetter(before) || before == '.' || before == ',' || before == '!' || before == '?') &&
                     endsWord(after)
                 ? Speaks::kCp1252
                 : Speaks::kNeither;
    case 0x96:
    case 0x97:  // a dash between words
      return before == ' ' && after == ' ' ? Speaks::kCp1252 : Speaks::kNeither;
    default:
      break;
  }
  return b >= 0xB0 && b <= 0xDF && !isLetter(before) && !isLetter(after) ? Speaks::kCp437 : Speaks::kNeither;
}

}  // namespace

void Cp1252Census::walk(const unsigned char* bytes, std::size_t size, std::size_t line) {
  // A Ctrl-Z ends the text: nothing from it on is weighed, now or later
  // (though it stands after the byte before it).
  const std::size_t full = size;
  if (const void* end = std::memchr(bytes, kCtrlZ, size)) {
    size = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes);
    settled_ = true;
  }
  // Only the bytes above 127 are weighed, each by the bytes beside it: the
  // ASCII between them is passed over eight bytes at a time. The byte
  // before a block's first and after its last are not known: taken as
  // spaces.
  auto weighAt = [&](std::size_t i) {
    const unsigned char before = i > 0 ? bytes[i - 1] : ' ';
    const unsigned char after = i + 1 < full ? bytes[i + 1] : ' ';
    switch (weigh(before, bytes[i], after)) {
      case Speaks::kCp1252:
        if (ansi_++ == 0) {
          firstLine_ = line;
          for (std::size_t k = 0; k < i; ++k) firstLine_ += bytes[k] == kCr;
        }
        break;
      case Speaks::kCp437:
        ++oem_;
        break;
      case Speaks::kNeither:
        break;
    }
  };
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    for (std::uint64_t high = word & kHighBits; high != 0; high &= high - 1) {
      weighAt(i + static_cast<std::size_t>(std::countr_zero(high)) / 8);
    }
  }
  for (; i < size; ++i) {
    if (bytes[i] >= 0x80) weighAt(i);
  }
  if (++blocks_ == kMostBlocks || ansi_ + oem_ >= kEnough) settled_ = true;
}

}  // namespace quorlin
