/*
 * Turns a Win32 error code, together with the file operation that met it, into an error number of
 * the failure table. The work goes in two steps: a constant table reduces the many codes to a few
 * causes, then a switch picks the number for the cause, looking at the operation where the cause
 * alone does not settle it. A code with no row is left to errorOfUnnamedCode. Nothing is stored
 * between calls.
 */
#include "textio/host_error.h"

#include <windows.h>

namespace quorlin {
namespace {

// What a Win32 error code means for the failure table, before the
// operation decides between rows.
// Not in every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

enum class Cause {
  kMissingFile,
  kMissingPath,
  kNoHandle,
  kNoMemory,
  kAccessRefused,   // read-only attribute, a directory, no right to it
  kLocked,          // held by another program, or a write-protected medium
  kNoDrive,
  kNotReady,
  kUnknownMedium,
  kDriveFault,
  kNoRoom,
};

// Searched from the top, and the first row with the code wins, so a code belongs here once. A
// further code with a known cause needs only a row.
constexpr struct {
  DWORD code;
  Cause cause;
} kCauses[] = {
    {ERROR_FILE_NOT_FOUND, Cause::kMissingFile},
    {ERROR_PATH_NOT_FOUND, Cause::kMissingPath},
    {ERROR_INVALID_NAME, Cause::kMissingPath},
    {ERROR_BAD_PATHNAME, Cause::kMissingPath},
    {ERROR_DIRECTORY, Cause::kMissingPath},
    {ERROR_TOO_MANY_OPEN_FILES, Cause::kNoHandle},
    {ERROR_NO_SYSTEM_RESOURCES, Cause::kNoHandle},
    {ERROR_NOT_ENOUGH_MEMORY, Cause::kNoMemory},
    {ERROR_OUTOFMEMORY, Cause::kNoMemory},
    {ERROR_ACCESS_DENIED, Cause::kAccessRefused},
    {ERROR_DELETE_PENDING, Cause::kAccessRefused},
    {ERROR_SHARING_VIOLATION, Cause::kLocked},
    {ERROR_LOCK_VIOLATION, Cause::kLocked},
    {ERROR_USER_MAPPED_FILE, Cause::kLocked},
    {ERROR_WRITE_PROTECT, Cause::kLocked},
    {ERROR_INVALID_DRIVE, Cause::kNoDrive},
    {ERROR_BAD_UNIT, Cause::kNoDrive},
    {ERROR_DEV_NOT_EXIST, Cause::kNoDrive},
    {ERROR_DEVICE_NOT_CONNECTED, Cause::kNoDrive},
    {ERROR_NOT_READY, Cause::kNotReady},
    {ERROR_NO_MEDIA_IN_DRIVE, Cause::kNotReady},
    {ERROR_NOT_DOS_DISK, Cause::kUnknownMedium},
    {ERROR_WRONG_DISK, Cause::kUnknownMedium},
    {ERROR_UNRECOGNIZED_MEDIA, Cause::kUnknownMedium},
    {ERROR_CRC, Cause::kDriveFault},
    {ERROR_SEEK, Cause::kDriveFault},
    {ERROR_SECTOR_NOT_FOUND, Cause::kDriveFault},
    {ERROR_WRITE_FAULT, Cause::kDriveFault},
    {ERROR_READ_FAULT, Cause::kDriveFault},
    {ERROR_GEN_FAILURE, Cause::kDriveFault},
    {ERROR_IO_DEVICE, Cause::kDriveFault},
    {ERROR_DISK_FULL, Cause::kNoRoom},
    {ERROR_HANDLE_DISK_FULL, Cause::kNoRoom},
    {kDiskQuotaExceeded, Cause::kNoRoom},
    {ERROR_FILE_TOO_LARGE, Cause::kNoRoom},
    {ERROR_CANNOT_MAKE, Cause::kNoRoom},
};

}  // namespace

ErrorNumber errorFromHost(int code, FileOperation op) {
  // Failing to find a file or path is reported as such only while opening; during any other
  // operation it becomes kPathFileAccessError.
  const bool opening = op == FileOperation::kOpenForReading || op == FileOperation::kOpenForWriting;
  for (const auto& known : kCauses) {
    if (known.code != static_cast<DWORD>(code)) continue;
    // Each case returns. A cause added without a case would drop out of the switch, and its codes
    // would end as unnamed ones.
    switch (known.cause) {
      case Cause::kMissingFile:
        if (op == FileOperation::kOpenForReading) return kFileNotFound;
        return opening ? kPathNotFound : kPathFileAccessError;
      case Cause::kMissingPath:
        return opening ? kPathNotFound : kPathFileAccessError;
      case Cause::kNoHandle:
        return kTooManyFiles;
      case Cause::kNoMemory:
        return kOutOfMemory;
      case Cause::kAccessRefused:
        return kPathFileAccessError;
      case Cause::kLocked:
        return kPermissionDenied;
      case Cause::kNoDrive:
        return kDeviceUnavailable;
      case Cause::kNotReady:
        return kDiskNotReady;
      case Cause::kUnknownMedium:
        return kDiskMediaError;
      case Cause::kDriveFault:
        // These two codes tell the direction themselves, so they override the operation:
        // ERROR_WRITE_FAULT gives kDeviceFault even during kRead. The other drive faults go by the
        // operation, so ERROR_CRC gives kDeviceFault for kWrite and kDeviceIoError for the rest,
        // opens included.
        if (known.code == ERROR_WRITE_FAULT) return kDeviceFault;
        if (known.code == ERROR_READ_FAULT) return kDeviceIoError;
        return op == FileOperation::kWrite ? kDeviceFault : kDeviceIoError;
      case Cause::kNoRoom:
        // A new directory entry that does not fit is "Too many files"; data
        // that does not fit is "Disk full".
        return op == FileOperation::kOpenForWriting ? kTooManyFiles : kDiskFull;
    }
  }
  // No row matched, so the operation alone decides.
  return errorOfUnnamedCode(op);
}

}  // namespace quorlin
