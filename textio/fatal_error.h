// The one road out of a failed run.
//
// No operation of the system hands a failure back to its caller: the failing
// code calls `raise` with an error number, which throws `FatalError`. The
// compile driver catches it once, where the channels still live, writes the
// report line made by `reportLine`, closes every channel and ends the run
// with status 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "textio/error_messages.h"

namespace quorlin {

// What a channel knows of its failure, for the diagnostic in words that
// follows the report. The report itself shows the number alone.
struct FailureDetail {
  enum class Step { kNone, kOpen, kRead, kWrite, kClose };

  std::string file;            // the channel's file name as its caller gave it; empty: no file
  Step step = Step::kNone;     // what the channel was doing
  std::string hostText;        // the host's own words, when the host refused
  std::size_t lineLength = 0;  // a line over the limit: its length, as far as it was counted
  bool lineLengthExact = true; // false: the count stopped short of the line's end; it is longer still
  bool oldKept = false;        // the new file of a replacement failed: the file it was to replace is as it was
};

class FatalError : public std::exception {
 public:
  explicit FatalError(ErrorNumber number) : number_(number) {}
  FatalError(ErrorNumber number, FailureDetail detail) : number_(number), detail_(std::move(detail)) {}
  ErrorNumber number() const { return number_; }
  const FailureDetail& detail() const { return detail_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
  FailureDetail detail_;
};

// Ends the current operation and, through the driver, the run.
[[noreturn]] void raise(ErrorNumber number);
[[noreturn]] void raise(ErrorNumber number, FailureDetail detail);

// Where in the run a failure happened: one base for the whole run and the
// call site of the driver's call that was under way.
struct Location {
  std::uint16_t base;
  std::uint16_t callSite;
};

// The report for `number` at `where`, exactly as it goes to standard output:
// CR LF, the message, " in module QUORLIN  at address BBBB:CCCC", CR LF.
std::string reportLine(ErrorNumber number, Location where);

}  // namespace quorlin
