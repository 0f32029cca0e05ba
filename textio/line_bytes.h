// Finding the bytes that end or shape a line, many bytes at a time.
#pragma once

#include <cstddef>

namespace quorlin {

// The offset from `from` of the first CR, LF, NUL or Ctrl-Z before `end`;
// end - from when there is none.
std::size_t nextLineByte(const unsigned char* from, const unsigned char* end);

// The same, eight bytes at a time in plain integers: what machines without
// SSE2 or 64-bit NEON run (armhf, for one), kept testable everywhere.
std::size_t nextLineBytePortable(const unsigned char* from, const unsigned char* end);

}  // namespace quorlin
