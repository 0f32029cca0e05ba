/*
 * Throws the exception that ends a run and formats the report line for it, taking the words from
 * the message table.
 */
#include "textio/fatal_error.h"

namespace quorlin {
namespace {

// The trailing space of this field and the leading one of " at address " make the two spaces in
// the report.
constexpr char kModuleField[] = "QUORLIN ";  // exactly 8 characters
static_assert(sizeof kModuleField - 1 == 8);

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Highest digit first: 0x1C7A gives 1, C, 7, A at shifts 12, 8, 4 and 0.
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

const char* FatalError::what() const noexcept { return errorMessage(number_).data(); }

void raise(ErrorNumber number) { throw FatalError(number); }

void raise(ErrorNumber number, FailureDetail detail) { throw FatalError(number, std::move(detail)); }

std::string reportLine(ErrorNumber number, Location where) {
  std::string line = "\r\n";
  line += errorMessage(number);
  line += " in ";
  line += "module ";
  line += kModuleField;
  line += " at address ";
  appendHex4(line, where.base);
  line += ':';
  appendHex4(line, where.callSite);
  line += "\r\n";
  return line;
}

}  // namespace quorlin
