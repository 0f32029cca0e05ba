#include "news/colour_codes.h"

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

}  // namespace

const std::string* colourForCode(const Palette& palette, char first, char second) {
  for (const ColourCode& entry : kColourCodes) {
    if (entry.code[0] == first && entry.code[1] == second) {
      return entry.bright ? &palette.brightOf(entry.colour) : &palette.normalOf(entry.colour);
    }
  }
  return nullptr;
}

}  // namespace quorlin
