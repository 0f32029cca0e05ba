// Error numbers and their texts: the one table of failure messages.
//
// An error number names a failure of the run. Every failure ends the run
// through the fatal error report, which prints the number's text; a number
// without a text of its own prints the text of 255, "Unprintable error".
#pragma once

#include <cstdint>
#include <string_view>

namespace quorlin {

using ErrorNumber = std::uint8_t;

inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kOutOfStringSpace = 14;
inline constexpr ErrorNumber kDeviceFault = 25;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kDeviceUnavailable = 68;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kPathFileAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
inline constexpr ErrorNumber kUnprintableError = 255;

// The text of `number`; never empty, "Unprintable error" when unknown.
std::string_view errorMessage(ErrorNumber number);

// True when `number` has a text of its own in the table.
bool isKnownError(ErrorNumber number);

}  // namespace quorlin
