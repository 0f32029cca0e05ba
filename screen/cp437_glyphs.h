// The glyphs a PC draws for the 256 bytes of code page 437, as Unicode:
// the IBM graphics for 0x01-0x1F and 0x7F (☺ ◄ ⌂ ...), not the control
// characters, and a blank for 0x00.
#pragma once

#include <string_view>

namespace quorlin::screen {

// The code point of the glyph of `code`.
char32_t cp437Glyph(unsigned char code);

// The same glyph in UTF-8 (one to three bytes).
std::string_view cp437Utf8(unsigned char code);

}  // namespace quorlin::screen
