/*
 * Looks a byte up in constant 256-entry tables; the UTF-8 views point into them and stay valid.
 */
#include "screen/cp437_glyphs.h"

namespace quorlin::screen {

char32_t cp437Glyph(unsigned char code) { return kCp437Glyphs[code]; }

std::string_view cp437Utf8(unsigned char code) { return {kCp437Utf8[code].bytes, kCp437Utf8[code].length}; }

}  // namespace quorlin::screen
