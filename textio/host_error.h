// The edge where the host's error codes become the system's error numbers.
//
// Every system call for files lives in textio/host_file_<platform>.cpp, and
// every failure of one is turned into a row of the failure table by the one
// function below (host_error_<platform>.cpp), and nowhere else.
#pragma once

#include "textio/error_messages.h"

namespace quorlin {

enum class FileOperation {
  kOpenForReading,  // open of a TextInput
  kOpenForWriting,  // open (or create) of a TextOutput
  kRead,            // a system read
  kWrite,           // a system write, the cut to length zero, or the close
};

// The error number for the host's error code `code` met during `op`: an
// errno value on POSIX systems, a GetLastError code on Windows.
ErrorNumber errorFromHost(int code, FileOperation op);

// What a code that no row of the table names means, by the operation that
// met it: an open for reading found no file, an open for writing no room
// for the file, and anything else is an access error.
inline ErrorNumber errorOfUnnamedCode(FileOperation op) {
  switch (op) {
    case FileOperation::kOpenForReading:
      return kFileNotFound;
    case FileOperation::kOpenForWriting:
      return kTooManyFiles;
    case FileOperation::kRead:
    case FileOperation::kWrite:
      break;
  }
  return kPathFileAccessError;
}

}  // namespace quorlin
