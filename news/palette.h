// The ANSI colour strings written into News.Ans.
//
// Built once at the start of a run and never changed. The colour numbers are
// the ANSI ones (1 red, 4 blue), not those of the PC console.
#pragma once

#include <array>
#include <string>

namespace quorlin {

enum class Colour { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

struct Palette {
  std::array<std::string, 8> normal;  // ESC "[0;3Xm", indexed by Colour
  std::array<std::string, 8> bright;  // ESC "[1;3Xm", indexed by Colour
  std::string reset;                  // ESC "[0m"

  const std::string& normalOf(Colour c) const { return normal[static_cast<int>(c)]; }
  const std::string& brightOf(Colour c) const { return bright[static_cast<int>(c)]; }
};

// The eight normal entries, then the eight bright ones, then the reset.
Palette buildPalette();

}  // namespace quorlin
