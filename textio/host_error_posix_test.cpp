/*
 * Runs pairs of errno value and file operation through errorFromHost and compares the error
 * numbers. The function works from its two arguments alone, so no real file has to fail.
 */
#include "textio/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorlin {
namespace {

using Op = FileOperation;

TEST(ErrorFromHost, MapsHostCausesToTheFailureTable) {
  // Several codes appear under more than one operation because the operation decides the result:
  // ENOSPC is "Too many files" on an open for writing but "Disk full" on a write, and EIO is an
  // I/O error on a read but a device fault on a write. ELOOP and EINVAL have no case of their own
  // and reach errorOfUnnamedCode.
  const struct {
    int err;
    Op op;
    ErrorNumber expected;
  } cases[] = {
      {ENOENT, Op::kOpenForReading, kFileNotFound},
      {ENOENT, Op::kOpenForWriting, kPathNotFound},  // the directory itself is gone
      {ENOTDIR, Op::kOpenForReading, kPathNotFound},
      {EMFILE, Op::kOpenForReading, kTooManyFiles},
      {ENFILE, Op::kOpenForWriting, kTooManyFiles},
      {ENOSPC, Op::kOpenForWriting, kTooManyFiles},  // no room for a new entry
      {EACCES, Op::kOpenForReading, kPathFileAccessError},
      {EACCES, Op::kOpenForWriting, kPathFileAccessError},
      {EISDIR, Op::kOpenForWriting, kPathFileAccessError},
      {EROFS, Op::kOpenForWriting, kPermissionDenied},
      {ETXTBSY, Op::kOpenForWriting, kPermissionDenied},
      {EAGAIN, Op::kRead, kPermissionDenied},
      {ENOMEM, Op::kOpenForReading, kOutOfMemory},
      {ENXIO, Op::kOpenForReading, kDeviceUnavailable},
      {ENOMEDIUM, Op::kRead, kDiskNotReady},
      {EMEDIUMTYPE, Op::kRead, kDiskMediaError},
      {EIO, Op::kRead, kDeviceIoError},
      {EIO, Op::kWrite, kDeviceFault},
      {ENOSPC, Op::kWrite, kDiskFull},
      {EFBIG, Op::kWrite, kDiskFull},
      {EDQUOT, Op::kWrite, kDiskFull},
      {EISDIR, Op::kRead, kPathFileAccessError},
      {ELOOP, Op::kOpenForReading, kFileNotFound},  // any other refusal
      {ELOOP, Op::kOpenForWriting, kTooManyFiles},
      {EINVAL, Op::kWrite, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    // The operation is printed as its position in the enum, from 0 for an open for reading to 3
    // for a write.
    EXPECT_EQ(errorFromHost(c.err, c.op), c.expected)
        << "errno " << c.err << " during operation " << static_cast<int>(c.op);
  }
}

}  // namespace
}  // namespace quorlin
