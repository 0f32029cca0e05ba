// Finding where a tag may begin, many bytes at a time.
//
// Every tag word begins with CO, DA or SU in some letter case, so a byte
// before which no such pair starts can only ever be copied by the scanner.
#pragma once

#include <cstddef>

namespace quorlin {

// The first index k >= i (k < n) at which s[k] and s[k+1] read CO, DA or SU
// in any letter case; n when there is none.
std::size_t nextTagStart(const char* s, std::size_t n, std::size_t i);

// The same, eight bytes at a time in plain integers: what machines without
// SSE2 or 64-bit NEON run (armhf, for one), kept testable everywhere.
std::size_t nextTagStartPortable(const char* s, std::size_t n, std::size_t i);

}  // namespace quorlin
