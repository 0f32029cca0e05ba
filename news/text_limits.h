// The limits of texts and text positions.
#pragma once

#include <cstddef>

namespace quorlin {

// No text grows beyond this many bytes, and no position in a text goes
// beyond it.
inline constexpr std::size_t kMaxText = 32767;

}  // namespace quorlin
