#include "news/line_scanner.h"

#include "news/colour_codes.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"

namespace quorlin {
namespace {

// The tag word `word` begins at position `i` (counted from 1) of `line`.
bool tagAt(std::string_view line, std::size_t i, std::string_view word) {
  if (i > line.size() || line.size() - (i - 1) < word.size()) return false;
  return equalFolded(line.substr(i - 1, word.size()), word);
}

}  // namespace

void LineScanner::append(std::string_view text) {
  if (state_.body.size() + text.size() > kMaxText) raise(kIllegalFunctionCall);
  state_.body += text;
}

void LineScanner::scan(std::string_view line) {
  std::string& body = state_.body;
  body.assign(kIndent, ' ');
  const std::size_t n = line.size();
  std::size_t& i = state_.scanPosition;
  i = 1;
  while (i <= n) {
    // Every tag test of a pass runs on the position the one before left,
    // so a tag right after a colour tag is seen in the same pass only when
    // a later test looks for it.
    if (tagAt(line, i, "COLOUR[")) {
      if (i + 9 > kMaxText) raise(kOverflow);
      if (i + 9 <= n && line[i + 8] == ']') {
        if (const std::string* escape = colourForCode(palette_, line[i + 6], line[i + 7])) {
          append(*escape);
        }
        i += 10;
      }
    }
    if (tagAt(line, i, "DATE[")) {
      const std::size_t close = line.find(']', i + 4);
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == std::string_view::npos) raise(kOverflow);
      state_.dateText.assign(line.substr(i + 4, close - (i + 4)));
      i = close + 2;
    }
    if (tagAt(line, i, "SUBJECT[")) {
      header_.open(line);
      return;
    }
    if (i <= n) append(line.substr(i - 1, 1));
    ++i;
  }
  output_.writeLine(body);
}

}  // namespace quorlin
