#include "news/line_scanner.h"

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
  const char* const s = line.data();
  const std::size_t n = line.size();
  char* const body = state_.body.data();
  std::memset(body, ' ', kIndent);
  std::size_t length = kIndent;
  std::size_t escapeBytes = 0;  // of `length`, taking no column on screen

  // Indices here count from 0: index i is position i + 1 of the line.
  std::size_t i = 0;
  while (i < n) {
    // A pass at a byte that cannot begin a tag only copies it, so the
    // bytes up to the next possible tag are copied in one run.
    if (const std::size_t next = nextTagStart(s, n, i); next > i) {
      if (length + (next - i) > kMaxText) raise(kIllegalFunctionCall);
      std::memcpy(body + length, s + i, next - i);
      length += next - i;
      i = next;
      if (i >= n) break;
    }

    // One pass at a byte that may begin a tag, in the fixed order: each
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
  state_.bodyLength = length;
  state_.bodyEscapeBytes = escapeBytes;
  output_.writeLine(state_.bodyLine());
}

}  // namespace quorlin
