// The 16 colours of a VGA text screen, numbered as ANSI numbers them: the
// SGR foreground 30+n is colour n, and with bold it is 8+n.
#pragma once

#include <cstdint>

namespace quorlin::screen {

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour 0-15: black, red, green, brown, blue, magenta, cyan, light grey,
// then their bright forms (dark grey ... white). Anything above 15 is
// taken modulo 16.
Rgb vgaColour(int colour);

}  // namespace quorlin::screen
