#include "tests/reference_scanner.h"

#include <utility>

namespace quorlin::testing {
namespace {

constexpr std::size_t kLimit = 32767;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The characters from position p (from 1) for a count of k, cut short at
// the end of the line.
std::string_view mid(std::string_view line, std::size_t p, std::size_t k) {
  if (p > line.size()) return {};
  return line.substr(p - 1, k);
}

// The characters from position p for the length of `word`, compared with
// `word` (in capitals) without regard to letter case.
bool upperMidIs(std::string_view line, std::size_t p, std::string_view word) {
  if (p + word.size() - 1 > line.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (upper(line[p - 1 + k]) != word[k]) return false;
  }
  return true;
}

const char* const kCodes[16] = {"00", "01", "02", "03", "04", "05", "06", "07",
                                "08", "09", "10", "11", "12", "13", "14", "15"};

}  // namespace

ReferenceScan referenceScan(std::string_view line, const Palette& palette, std::string dateText) {
  // Each code's escape, by the table of colour codes.
  const std::string* const escapes[16] = {
      &palette.normal[0], &palette.normal[4], &palette.normal[3], &palette.normal[6],
      &palette.normal[1], &palette.normal[5], &palette.normal[2], &palette.normal[7],
      &palette.bright[0], &palette.bright[4], &palette.bright[3], &palette.bright[6],
      &palette.bright[1], &palette.bright[5], &palette.bright[2], &palette.bright[7],
  };
  ReferenceScan result{ReferenceScan::Outcome::kBodyLine, {}, 0, 0, {}};
  auto fail = [&](int error) {
    result.outcome = ReferenceScan::Outcome::kError;
    result.error = error;
    result.dateText = std::move(dateText);
    return result;
  };
  std::string body(20, ' ');
  body.reserve(20 + line.size());
  const std::size_t n = line.size();
  std::size_t i = 1;
  while (i <= n) {
    if (upperMidIs(line, i, "COLOUR[")) {
      if (i + 9 > kLimit) return fail(6);
      if (mid(line, i + 9, 1) == "]") {
        const std::string_view code = mid(line, i + 7, 2);
        for (int k = 0; k < 16; ++k) {
          if (code == kCodes[k]) {
            if (body.size() + escapes[k]->size() > kLimit) return fail(5);
            body += *escapes[k];
          }
        }
        i += 10;
      }
    }
    if (upperMidIs(line, i, "DATE[")) {
      dateText.clear();
      std::size_t p = i + 5;
      for (;;) {
        // Past the end of the line every character is empty, so the search
        // goes on until the position passes the limit.
        if (p > kLimit || p > n) return fail(6);
        const std::string_view c = mid(line, p, 1);
        if (c == "]") break;
        dateText += c;
        ++p;
      }
      i = p + 1;
    }
    if (upperMidIs(line, i, "SUBJECT[")) {
      result.outcome = ReferenceScan::Outcome::kSubject;
      result.subjectAt = i;
      result.dateText = std::move(dateText);
      return result;
    }
    if (i <= n) {
      if (body.size() + 1 > kLimit) return fail(5);
      body += line[i - 1];
    }
    ++i;
  }
  result.body = std::move(body);
  result.dateText = std::move(dateText);
  return result;
}

}  // namespace quorlin::testing
