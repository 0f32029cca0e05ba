// Shared expectations of the end-to-end tests.
#pragma once

#include <string>

namespace quorlin::testing {

// The clock every end-to-end run is frozen at, and the footer it gives.
inline constexpr const char* kFrozenAt = "2026-12-22 13:05:09";
std::string frozenFooter();

// What a run writes to a redirected standard output before and after the
// compile.
inline const std::string kStartBytes =
    "\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n";
inline const std::string kDoneBytes = "[  Done   \r\n";

// The report line at the driver's call `site`, as 4 hex digits.
std::string report(const std::string& message, const std::string& site);

}  // namespace quorlin::testing
