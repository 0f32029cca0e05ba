/*
 * Builds the escape strings by number, so an array index is also the ANSI colour digit.
 */
#include "news/palette.h"

namespace quorlin {

Palette buildPalette() {
  Palette palette;
  for (int colour = 0; colour < 8; ++colour) {
    // The sum is an int; cast back to char, colour 4 gives "[0;34m" after the ESC.
    palette.normal[colour] = std::string("\x1b[0;3") + static_cast<char>('0' + colour) + 'm';
  }
  for (int colour = 0; colour < 8; ++colour) {
    palette.bright[colour] = std::string("\x1b[1;3") + static_cast<char>('0' + colour) + 'm';
  }
  palette.reset = "\x1b[0m";
  return palette;
}

}  // namespace quorlin
