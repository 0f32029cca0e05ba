// The edge where the host's error codes become the system's error numbers.
//
// Every system call for files lives in textio/, and every failure of one is
// turned into a row of the failure table here, and nowhere else.
#pragma once

#include "textio/error_messages.h"

namespace quorlin {

enum class FileOperation {
  kOpenForReading,  // open of a TextInput
  kOpenForWriting,  // open (or create) of a TextOutput
  kRead,            // a system read
  kWrite,           // a system write, the cut to length zero, or the close
};

// The error number for the host error `err` (an errno value) met during `op`.
ErrorNumber errorFromErrno(int err, FileOperation op);

}  // namespace quorlin
