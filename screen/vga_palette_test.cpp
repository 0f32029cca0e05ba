#include "screen/vga_palette.h"

#include <gtest/gtest.h>

namespace quorlin::screen {
namespace {

// The VGA's text-mode palette as its DAC is loaded: each of red, green
// and blue is 2/3 of full scale when the colour has it, plus 1/3 for the
// bright colours (6-bit values 0x2A and 0x15); brown is the one exception,
// its green at 1/3. Colours numbered as ANSI does: red 1, green 2, blue 4.
TEST(VgaPalette, EveryColourIsTheDacsValueScaledToEightBits) {
  const auto scale = [](int sixBits) { return static_cast<std::uint8_t>((sixBits * 255 + 31) / 63); };
  for (int n = 0; n < 16; ++n) {
    const int bright = n >= 8 ? 0x15 : 0;
    const int red = (n & 1 ? 0x2A : 0) + bright;
    int green = (n & 2 ? 0x2A : 0) + bright;
    const int blue = (n & 4 ? 0x2A : 0) + bright;
    if (n == 3) green = 0x15;
    EXPECT_EQ(vgaColour(n), (Rgb{scale(red), scale(green), scale(blue)})) << "colour " << n;
  }
  EXPECT_EQ(vgaColour(3), (Rgb{0xAA, 0x55, 0x00}));   // brown
  EXPECT_EQ(vgaColour(12), (Rgb{0x55, 0x55, 0xFF}));  // bright blue
}

}  // namespace
}  // namespace quorlin::screen
