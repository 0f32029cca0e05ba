/*
 * Tallies findings for two code pages by weighing bytes above 127 against the byte on either side.
 * The tallies, the block count and the settled flag last from call to call, so evidence adds up
 * over the blocks until the walking stops.
 */
#include "textio/cp1252_census.h"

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
  unsigned char before = ' ';
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    if (b == kCtrlZ) {
      settled_ = true;
      return;
    }
    if (b >= 0x80) {
      // The byte after a block's last is not known yet: taken as a space.
      const unsigned char after = i + 1 < size ? bytes[i + 1] : ' ';
      switch (weigh(before, b, after)) {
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
    }
    before = b;
  }
  // Tested once the whole block is walked, so the findings may run past kEnough.
  if (++blocks_ == kMostBlocks || ansi_ + oem_ >= kEnough) settled_ = true;
}

}  // namespace quorlin
