#include "tests/reference_scanner.h"

#include <utility>

namespace quorlin::testing {
namespace {

constexpr std::size_t kLimit = 32767;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Whether the character at position p (from 1) is `c`; past the end of the
// line there is none.
bool charIs(std::string_view line, std::size_t p, char c) { return p <= line.size() && line[p - 1] == c; }

// The characters from position p for the length of `word`, compared with
// `word` (in capitals) without regard to letter case.
template <std::size_t N>
bool upperMidIs(std::string_view line, std::size_t p, const char (&word)[N]) {
  constexpr std::size_t length = N - 1;
  if (p > line.size() || upper(line[p - 1]) != word[0]) return false;  // the common case, first
  if (p + length - 1 > line.size()) return false;
  for (std::size_t k = 0; k < length; ++k) {
    if (upper(line[p - 1 + k]) != word[k]) return false;
  }
  return true;
}

constexpr char kCodes[16][3] = {"00", "01", "02", "03", "04", "05", "06", "07",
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
  ReferenceScan result{ReferenceScan::Outcome::kBodyLine, {}, 0, 0, 0, 0, {}};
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
      if (charIs(line, i + 9, ']')) {
        for (int k = 0; k < 16; ++k) {
          if (charIs(line, i + 7, kCodes[k][0]) && charIs(line, i + 8, kCodes[k][1])) {
            if (body.size() + escapes[k]->size() > kLimit) return fail(5);
            body += *escapes[k];
            result.escapeBytes += escapes[k]->size();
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
        if (charIs(line, p, ']')) break;
        dateText += line[p - 1];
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
  result.endAt = i;
  result.dateText = std::move(dateText);
  return result;
}

}  // namespace quorlin::testing
