#include "news/line_scanner.h"

#include <algorithm>
#include <cstring>

#include "news/colour_codes.h"
#include "news/tag_search.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"

namespace quorlin {
namespace {

// Every palette entry of a colour code is ESC "[n;3nm".
constexpr std::size_t kEscapeSize = 7;

// Runs are copied 16 bytes at a time where the line and the room have them;
// the room is asked for this much beyond the body line.
constexpr std::size_t kSlack = 16;

// The tag word `word` (in capitals) begins at index `i` of the `n` bytes of `s`.
template <std::size_t N>
inline bool tagAt(const char* s, std::size_t n, std::size_t i, const char (&word)[N]) {
  constexpr std::size_t kLength = N - 1;
  if (n - i < kLength) return false;
  for (std::size_t k = 0; k < kLength; ++k) {
    if (foldCase(s[i + k]) != word[k]) return false;
  }
  return true;
}

}  // namespace

void LineScanner::scan(std::string_view line) {
  ByteMarks brackets;  // not cleared: markBytes fills what is used
  brackets.byte = '[';
  markBytes(reinterpret_cast<const unsigned char*>(line.data()), std::min(line.size(), ByteMarks::kCapacity - 1),
            brackets);
  scan(line, brackets);
}

void LineScanner::scan(std::string_view line, const ByteMarks& brackets) {
  const char* const s = line.data();
  const std::size_t n = line.size();
  // No body line is longer than its indent and its line, nor than the
  // longest text: a colour tag gives 7 bytes for 10, a date tag none.
  const std::size_t most = std::min(kIndent + n, kMaxText);
  char* const body = output_.room(most + 2 + kSlack);
  std::memset(body, ' ', kIndent);
  std::size_t length = kIndent;
  std::size_t escapeBytes = 0;  // of `length`, taking no column on screen

  // Indices here count from 0: index i is position i + 1 of the line.
  std::size_t i = 0;
  std::size_t mark = 0;
  while (i < n) {
    // A pass at a byte where no tag word begins only copies it, so the
    // bytes up to the next tag word are copied in one run.
    std::size_t next = n;
    while (mark < brackets.count) {
      const std::size_t start = tagWordBefore(s, brackets.at[mark]);
      if (start != kNoTag && start >= i) {
        next = start;
        break;
      }
      ++mark;
    }
    if (next > i) {
      const std::size_t run = next - i;
      if (length + run > kMaxText) raise(kIllegalFunctionCall);
      if (run <= kSlack && i + kSlack <= n) {
        std::memcpy(body + length, s + i, kSlack);  // a fixed size copies inline
      } else {
        std::memcpy(body + length, s + i, run);
      }
      length += run;
      i = next;
      if (i >= n) break;
    }
    ++mark;

    // One pass at a byte where a tag word begins, in the fixed order: each
    // test works on the index the one before left, so a tag right after a
    // colour tag is seen in the same pass only when a later test looks for
    // it, and the byte after the last tag of the pass is always copied.
    if (tagAt(s, n, i, "COLOUR[")) {
      if (i + 10 > kMaxText) raise(kOverflow);  // the "]" would lie past the last position
      if (i + 9 < n && s[i + 9] == ']') {
        if (const std::string* escape = colourForCode(palette_, s[i + 7], s[i + 8])) {
          if (length + escape->size() > kMaxText) raise(kIllegalFunctionCall);
          if (escape->size() == kEscapeSize) {
            std::memcpy(body + length, escape->data(), kEscapeSize);  // a fixed size copies inline
          } else {
            std::memcpy(body + length, escape->data(), escape->size());
          }
          length += escape->size();
          escapeBytes += escape->size();
        }
        i += 10;
      }
    }
    if (tagAt(s, n, i, "DATE[")) {
      const void* close = std::memchr(s + i + 5, ']', n - (i + 5));
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == nullptr) raise(kOverflow);
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(close) - s);
      state_.dateText.assign(s + i + 5, at - (i + 5));
      i = at + 1;
    }
    if (tagAt(s, n, i, "SUBJECT[")) {
      state_.scanPosition = i + 1;
      state_.body = nullptr;
      state_.bodyLength = 0;
      state_.bodyEscapeBytes = 0;
      header_.open(line);
      return;
    }
    if (i < n) {
      if (length + 1 > kMaxText) raise(kIllegalFunctionCall);
      body[length++] = s[i];
    }
    ++i;
  }
  state_.scanPosition = i + 1;
  state_.body = body;
  state_.bodyLength = length;
  output_.commitLine(length);
}

}  // namespace quorlin
