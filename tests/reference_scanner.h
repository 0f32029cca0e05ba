// The line scanner read step by step, one position per pass, exactly as
// its rules are written: the yardstick for the fast scanner.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "news/palette.h"

namespace quorlin::testing {

struct ReferenceScan {
  enum class Outcome { kBodyLine, kSubject, kError } outcome;
  std::string body;             // kBodyLine: the whole body line, indent included
  std::size_t escapeBytes = 0;  // kBodyLine: of `body`, the colour escapes'
  std::size_t endAt = 0;        // kBodyLine: the position the last pass leaves, counted from 1
  std::size_t subjectAt = 0;    // kSubject: position of the "S", counted from 1
  int error = 0;                // kError: the error number raised
  std::string dateText;         // the date text afterwards
};

ReferenceScan referenceScan(std::string_view line, const Palette& palette, std::string dateText);

}  // namespace quorlin::testing
