// The cause of a failed run in plain words: one line for standard error,
// in the form Unix tools use, to follow the report that standard output
// keeps exactly as it is.
//
//   quorlin: News.TXT line 57: DATE[ tag without its closing ]
//   quorlin: cannot open Head.Ans in /srv/bbs/news: No such file or directory
//
// Worked out on the failure path only, from what the driver knows there:
// which of its steps failed, which line of News.TXT it was at, what the
// failing channel told (textio/fatal_error.h), and the current directory,
// where the files were looked for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"

namespace quorlin {

// The driver's steps, as far as the words of a failure depend on them.
enum class RunStep {
  kStart,     // before News.TXT is opened
  kOpenNews,  // opening News.TXT
  kOpenAns,   // opening News.Ans
  kReadNews,  // the end test or reading the line `lineNumber`
  kScanLine,  // scanning the line `lineNumber`, article openings included
  kFinish,    // the last footer, the done mark, closing the files
};

struct FailureFacts {
  ErrorNumber number;
  const FailureDetail& detail;
  RunStep step;
  std::size_t lineNumber = 0;  // of News.TXT, counted from 1; 0 when none applies
  std::string_view line;       // the line being scanned (kScanLine)
  std::string_view directory;  // the current directory's name; empty when the host gave none
};

// "quorlin: " and the cause, ending in a line end.
std::string diagnosis(const FailureFacts& facts);

// 40000 as "40,000".
std::string withThousands(std::size_t n);

}  // namespace quorlin
