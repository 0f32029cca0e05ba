#include "news/line_run.h"

#include <cstring>

namespace quorlin {
namespace {

// For a palette whose escapes do not all fit in 8 bytes: no pair of
// characters is a code, so every colour tag is left to the scanner.
const LineScanner::ColourCodes kNoCodes = [] {
  LineScanner::ColourCodes none{};
  std::memset(none.tens, 16, sizeof none.tens);
  return none;
}();

}  // namespace

LineRun::LineRun(const LineScanner& scanner, CompileState& state, TextInput& input, TextOutput& output)
    : codes_(scanner.shortColourCodes() != nullptr ? scanner.shortColourCodes() : &kNoCodes),
      state_(state),
      input_(input),
      output_(output) {}

void LineRun::writePassed(const Passed* passed, std::size_t count, const unsigned char* bytes, char* put,
                          std::size_t& lines, std::string_view& line) {
  // The count of lines goes back as it stands once the blocks are out.
  const std::size_t taken = lines;
  for (std::size_t k = 0; k < count; ++k) {
    lines = passed[k].number;
    line = {reinterpret_cast<const char*>(bytes + passed[k].start), passed[k].cr - passed[k].start};
    output_.passBlock();
  }
  lines = taken;
  output_.endLines({put, nullptr});
}

bool LineRun::tellCodeless(TextCensus& census, const unsigned char* code, std::size_t line) {
  if (code[0] == TextInput::kCr || code[1] == TextInput::kCr) return false;
  census.noteAt(Slip::kColourCode, line);
  return true;
}

}  // namespace quorlin
