/*
 * Answers both questions about an error number through one linear search of a constant table. A
 * number without a row gets the fallback text from one function and false from the other, so 255
 * has a text to print but is not a known error.
 */
#include "textio/error_messages.h"

namespace quorlin {
namespace {

struct ErrorText {
  ErrorNumber number;
  std::string_view text;
};

// The texts have to stay string literals: FatalError::what hands out their data() as a C string,
// which needs the closing null.
constexpr ErrorText kErrorMessages[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceFault, "Device fault"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end of file"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

constexpr std::string_view kFallback = "Unprintable error";

const ErrorText* find(ErrorNumber number) {
  for (const ErrorText& entry : kErrorMessages) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string_view errorMessage(ErrorNumber number) {
  const ErrorText* entry = find(number);
  return entry ? entry->text : kFallback;
}

bool isKnownError(ErrorNumber number) { return find(number) != nullptr; }

}  // namespace quorlin
