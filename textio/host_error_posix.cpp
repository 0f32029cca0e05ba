#include "textio/host_error.h"

#include <cerrno>

namespace quorlin {

ErrorNumber errorFromHost(int err, FileOperation op) {
  const bool opening = op == FileOperation::kOpenForReading || op == FileOperation::kOpenForWriting;
  switch (err) {
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return kOutOfMemory;
    case ENOTDIR:
      return opening ? kPathNotFound : kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:  // a lease or mandatory lock held by another program
      return kPermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kPathFileAccessError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMEDIUMTYPE:
      return kDiskMediaError;
    case EIO:
      return op == FileOperation::kWrite ? kDeviceFault : kDeviceIoError;
    case ENOSPC:
    case EDQUOT:
      // A new directory entry that does not fit is "Too many files"; data
      // that does not fit is "Disk full".
      return op == FileOperation::kOpenForWriting ? kTooManyFiles : kDiskFull;
    case EFBIG:
      return op == FileOperation::kOpenForWriting ? kTooManyFiles : kDiskFull;
    case ENOENT:
      if (op == FileOperation::kOpenForReading) return kFileNotFound;
      return opening ? kPathNotFound : kPathFileAccessError;
    default:
      break;
  }
  return errorOfUnnamedCode(op);
}

}  // namespace quorlin
