/*
 * Checks errorFromHost against a table of code, operation and expected error number, walked by one
 * loop. Several codes appear under more than one operation, since the same code can give different
 * numbers: ERROR_DISK_FULL is kTooManyFiles when opening for writing but kDiskFull when writing.
 * The last rows use a code that has no cause of its own, to pin down the fallback for three
 * operations.
 */
#include "textio/host_error.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quorlin {
namespace {

using Op = FileOperation;

TEST(ErrorFromHost, MapsWin32CausesToTheFailureTable) {
  // A row added to the mapping is not exercised until a row is added here too. The quota code
  // stands as a bare number because the mapping's constant for it is local to its own source file.
  const struct {
    DWORD code;
    Op op;
    ErrorNumber expected;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, Op::kOpenForReading, kFileNotFound},
      {ERROR_FILE_NOT_FOUND, Op::kOpenForWriting, kPathNotFound},  // the directory itself is gone
      {ERROR_PATH_NOT_FOUND, Op::kOpenForReading, kPathNotFound},  // not folded into "File not found"
      {ERROR_PATH_NOT_FOUND, Op::kOpenForWriting, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, Op::kOpenForReading, kTooManyFiles},
      {ERROR_DISK_FULL, Op::kOpenForWriting, kTooManyFiles},  // no room for a new entry
      {ERROR_CANNOT_MAKE, Op::kOpenForWriting, kTooManyFiles},
      {ERROR_ACCESS_DENIED, Op::kOpenForReading, kPathFileAccessError},  // a directory
      {ERROR_ACCESS_DENIED, Op::kOpenForWriting, kPathFileAccessError},  // the read-only attribute
      // Held by another program: not the access error the C runtime makes of it.
      {ERROR_SHARING_VIOLATION, Op::kOpenForReading, kPermissionDenied},
      {ERROR_SHARING_VIOLATION, Op::kOpenForWriting, kPermissionDenied},
      {ERROR_LOCK_VIOLATION, Op::kRead, kPermissionDenied},
      {ERROR_LOCK_VIOLATION, Op::kWrite, kPermissionDenied},
      {ERROR_USER_MAPPED_FILE, Op::kWrite, kPermissionDenied},
      {ERROR_WRITE_PROTECT, Op::kOpenForWriting, kPermissionDenied},
      {ERROR_NOT_ENOUGH_MEMORY, Op::kOpenForReading, kOutOfMemory},
      {ERROR_INVALID_DRIVE, Op::kOpenForReading, kDeviceUnavailable},
      {ERROR_DEV_NOT_EXIST, Op::kRead, kDeviceUnavailable},
      {ERROR_NOT_READY, Op::kOpenForReading, kDiskNotReady},
      {ERROR_NO_MEDIA_IN_DRIVE, Op::kRead, kDiskNotReady},
      {ERROR_UNRECOGNIZED_MEDIA, Op::kRead, kDiskMediaError},
      {ERROR_NOT_DOS_DISK, Op::kOpenForReading, kDiskMediaError},
      {ERROR_WRITE_FAULT, Op::kWrite, kDeviceFault},
      {ERROR_GEN_FAILURE, Op::kWrite, kDeviceFault},
      {ERROR_CRC, Op::kRead, kDeviceIoError},
      {ERROR_READ_FAULT, Op::kRead, kDeviceIoError},
      {ERROR_IO_DEVICE, Op::kRead, kDeviceIoError},
      {ERROR_DISK_FULL, Op::kWrite, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, Op::kWrite, kDiskFull},
      {1295, Op::kWrite, kDiskFull},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_INVALID_PARAMETER, Op::kOpenForReading, kFileNotFound},  // any other refusal
      {ERROR_INVALID_PARAMETER, Op::kOpenForWriting, kTooManyFiles},
      {ERROR_INVALID_PARAMETER, Op::kWrite, kPathFileAccessError},
  };
  // EXPECT_EQ does not stop the test, so one run reports every row that fails. The message gives
  // the code and the operation, and no two rows share that pair, so it is enough to find the row.
  for (const auto& c : cases) {
    EXPECT_EQ(errorFromHost(static_cast<int>(c.code), c.op), c.expected)
        << "Win32 error " << c.code << " during operation " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace quorlin
