// The one road out of a failed run.
//
// No operation of the system hands a failure back to its caller: the failing
// code calls `raise` with an error number, which throws `FatalError`. The
// compile driver catches it once, where the channels still live, writes the
// report line made by `reportLine`, closes every channel and ends the run
// with status 255.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "textio/error_messages.h"

namespace quorlin {

class FatalError : public std::exception {
 public:
  explicit FatalError(ErrorNumber number) : number_(number) {}
  ErrorNumber number() const { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

// Ends the current operation and, through the driver, the run.
[[noreturn]] void raise(ErrorNumber number);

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
