/*
 * Turns the two characters of a colour code into a pointer to its palette entry. The characters
 * make a number that indexes the table directly, with no search, so the table has to stand in code
 * order, which is checked at compile time. The pointer leads into the caller's palette and is good
 * only as long as that lives.
 */
#include "news/colour_codes.h"

#include <iterator>

namespace quorlin {
namespace {

struct ColourCode {
  char code[3];
  bool bright;
  Colour colour;
};

// The PC text palette order, except that 02/06 and 10/14 give yellow and
// green the other way round.
constexpr ColourCode kColourCodes[] = {
    {"00", false, Colour::kBlack},   {"01", false, Colour::kBlue},
    {"02", false, Colour::kYellow},  {"03", false, Colour::kCyan},
    {"04", false, Colour::kRed},     {"05", false, Colour::kMagenta},
    {"06", false, Colour::kGreen},   {"07", false, Colour::kWhite},
    {"08", true, Colour::kBlack},    {"09", true, Colour::kBlue},
    {"10", true, Colour::kYellow},   {"11", true, Colour::kCyan},
    {"12", true, Colour::kRed},      {"13", true, Colour::kMagenta},
    {"14", true, Colour::kGreen},    {"15", true, Colour::kWhite},
};

// Entry k must spell k in two digits: entry 14 holds '1' and '4'.
constexpr bool inCodeOrder() {
  for (std::size_t k = 0; k < std::size(kColourCodes); ++k) {
    if (kColourCodes[k].code[0] - '0' != static_cast<int>(k / 10) ||
        kColourCodes[k].code[1] - '0' != static_cast<int>(k % 10)) {
      return false;
    }
  }
  return true;
}
static_assert(inCodeOrder());

}  // namespace

const std::string* colourForCode(const Palette& palette, char first, char second) {
  if (first < '0' || first > '1' || second < '0' || second > '9') return nullptr;
  const std::size_t number = static_cast<std::size_t>(first - '0') * 10 + static_cast<std::size_t>(second - '0');
  // "16" to "19" pass the digit test above and are turned away here.
  if (number >= std::size(kColourCodes)) return nullptr;
  const ColourCode& entry = kColourCodes[number];  // the table is in code order
  return entry.bright ? &palette.brightOf(entry.colour) : &palette.normalOf(entry.colour);
}

}  // namespace quorlin
