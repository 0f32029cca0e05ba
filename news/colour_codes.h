// The two-character codes of the colour tag and the palette entry of each.
#pragma once

#include <string>

#include "news/palette.h"

namespace quorlin {

// The palette entry of the code `first` `second` ("00" to "15"), or nullptr
// when the two characters are not one of the sixteen codes.
const std::string* colourForCode(const Palette& palette, char first, char second);

}  // namespace quorlin
