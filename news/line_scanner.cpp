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

LineScanner::LineScanner(CompileState& state, const Palette& palette, TextOutput& output,
                         ArticleHeader& header)
    : state_(state), output_(output), header_(header) {
  for (int code = 0; code < 16; ++code) {
    escapes_[code] = colourForCode(palette, static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10));
  }
}

void LineScanner::scan(std::string_view line) {
  ByteMarks brackets;  // not cleared: markBytes fills what is used
  brackets.byte = '[';
  markBytes(reinterpret_cast<const unsigned char*>(line.data()), std::min(line.size(), ByteMarks::kCapacity - 1),
            brackets);
  scan(line, brackets);
}

void LineScanner::scanTagged(std::string_view line, const ByteMarks& brackets) {
  // No body line is longer than its indent and its line: a colour tag gives
  // 7 bytes for 10, a date tag none; nor can a position of a line that
  // short pass the longest text in any test.
  if (kIndent + line.size() <= kMaxText) {
    scanTags<false>(line, brackets);
  } else {
    scanTags<true>(line, brackets);
  }
}

template <bool kNearLimit>
void LineScanner::scanTags(std::string_view line, const ByteMarks& brackets) {
  const char* const s = line.data();
  const std::size_t n = line.size();
  // Nor is a body line longer than the longest text.
  const std::size_t most = std::min(kIndent + n, kMaxText);
  char* const body = output_.room(most + 2);
  std::memcpy(body, "                        ", kIndent);
  std::size_t length = kIndent;
  std::size_t escapeBytes = 0;  // of `length`, taking no column on screen

  // Indices here count from 0: index i is position i + 1 of the line.
  std::size_t i = 0;
  std::size_t mark = 0;
  while (i < n) {
    // A pass at a byte where no tag word begins only copies it, so the
    // bytes up to the next tag word are copied in one run.
    TagStart next{TagWord::kNone, n};
    while (mark < brackets.count) {
      const TagStart found = tagWordBefore(s, brackets.at[mark]);
      if (found.word != TagWord::kNone && found.index >= i) {
        next = found;
        break;
      }
      ++mark;
    }
    if (next.index > i) {
      const std::size_t run = next.index - i;
      if (kNearLimit && length + run > kMaxText) raise(kIllegalFunctionCall);
      copyRun(body + length, s + i, run);
      length += run;
      i = next.index;
      if (i >= n) break;
    }
    ++mark;

    // One pass at a byte where a tag word begins, in the fixed order: each
    // test works on the index the one before left, so a tag right after a
    // colour tag is seen in the same pass only when a later test looks for
    // it, and the byte after the last tag of the pass is always copied.
    // At the index of the pass the word is known; elsewhere it is read.
    const std::size_t at = i;
    auto tagHere = [&](TagWord word, const auto& spelled) {
      if (i == at) return next.word == word;
      return i < n && (s[i] & ~0x20) == spelled[0] && tagAt(s, n, i, spelled);
    };
    if (next.word == TagWord::kColour) {
      if (kNearLimit && i + 10 > kMaxText) raise(kOverflow);  // the "]" would lie past the last position
      if (i + 9 < n && s[i + 9] == ']') {
        const unsigned first = static_cast<unsigned char>(s[i + 7]) - '0';
        const unsigned second = static_cast<unsigned char>(s[i + 8]) - '0';
        if (first <= 1 && second <= 9 && first * 10 + second < 16) {
          const std::string& escape = *escapes_[first * 10 + second];
          if (kNearLimit && length + escape.size() > kMaxText) raise(kIllegalFunctionCall);
          if (escape.size() == kEscapeSize) {
            // As 8 bytes: the one past the escape lies within the room
            // and is written over next.
            std::memcpy(body + length, escape.c_str(), kEscapeSize + 1);
          } else {
            std::memcpy(body + length, escape.data(), escape.size());
          }
          length += escape.size();
        }
        i += 10;
      }
    }
    if (tagHere(TagWord::kDate, "DATE[")) {
      const void* close = std::memchr(s + i + 5, ']', n - (i + 5));
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == nullptr) raise(kOverflow);
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(close) - s);
      state_.dateText.assign(s + i + 5, end - (i + 5));
      i = end + 1;
    }
    if (tagHere(TagWord::kSubject, "SUBJECT[")) {
      state_.scanPosition = i + 1;
      state_.body = nullptr;
      state_.bodyLength = 0;
      state_.bodyEscapeBytes = 0;
      header_.open(line);
      return;
    }
    if (i < n) {
      if (kNearLimit && length + 1 > kMaxText) raise(kIllegalFunctionCall);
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
