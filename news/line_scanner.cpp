#include "news/line_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "news/colour_codes.h"
#include "news/tag_search.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"

namespace quorlin {
namespace {

// A colour code's two characters, each by its own table: the sum is the
// code, or 16 or more when they are no code ("00" to "15").
constexpr auto kTens = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(64);
  table['0'] = 0;
  table['1'] = 10;
  return table;
}();
constexpr auto kOnes = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(64);
  for (int digit = 0; digit < 10; ++digit) table['0' + digit] = static_cast<std::uint8_t>(digit);
  return table;
}();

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
    const std::string& escape = *escapes_[code];
    escapeSizes_[code] = escape.size();
    escapesFit_ = escapesFit_ && escape.size() <= sizeof escapeBytes_[code];
    std::memcpy(escapeBytes_[code], escape.data(), std::min(escape.size(), sizeof escapeBytes_[code]));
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
  // short pass the longest text in any test. (A palette of longer escapes
  // than 8 bytes is scanned with every check.)
  if (kIndent + line.size() <= kMaxText && escapesFit_) {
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
  char* out = body + kIndent;  // where the next byte of the body line goes
  std::size_t escapeBytes = 0;  // of the body line, taking no column on screen
  auto room = [&](std::size_t more) {
    if (kNearLimit && static_cast<std::size_t>(out - body) + more > kMaxText) raise(kIllegalFunctionCall);
  };

  // Indices here count from 0: index i is position i + 1 of the line.
  std::size_t i = 0;
  const std::uint16_t* mark = brackets.at;
  const std::uint16_t* const marksEnd = brackets.at + brackets.count;
  while (i < n) {
    // A pass at a byte where no tag word begins only copies it, so the
    // bytes up to the next tag word are copied in one run. A "[" whose
    // word begins before i lies in a tag already passed.
    TagStart next{TagWord::kNone, n};
    while (mark != marksEnd) {
      const TagStart found = tagWordBefore(s, *mark++);
      if (found.word != TagWord::kNone && found.index >= i) {
        next = found;
        break;
      }
    }
    if (next.index > i) {
      const std::size_t run = next.index - i;
      room(run);
      if (next.word == TagWord::kNone) {
        // No tag word further on: the rest of the line.
        copyRun(out, s + i, run);
        out += run;
        i = n;
        break;
      }
      if (!kNearLimit && run - 3 <= 8 - 3) {
        // Before a tag word, which holds at least 5 bytes: the 8 bytes from
        // i lie within the line, and the room holds them (no body line is
        // longer than its indent and the bytes scanned). Those past the
        // run are written over next.
        std::memcpy(out, s + i, 8);
      } else {
        copyRun(out, s + i, run);
      }
      out += run;
      i = next.index;
    }

    // One pass at a byte where a tag word begins, in the fixed order: each
    // test works on the index the one before left, so a tag right after a
    // colour tag is seen in the same pass only when a later test looks for
    // it, and the byte after the last tag of the pass is always copied.
    // `word` is the tag word at i: known at the start of the pass, read
    // where a tag has moved i on.
    TagWord word = next.word;
    if (word == TagWord::kColour) {
      word = TagWord::kNone;  // the bytes of a colour tag begin no other word
      if (kNearLimit && i + 10 > kMaxText) raise(kOverflow);  // the "]" would lie past the last position
      if (i + 9 < n && s[i + 9] == ']') {
        const unsigned code = kTens[static_cast<unsigned char>(s[i + 7])] + kOnes[static_cast<unsigned char>(s[i + 8])];
        if (code < 16) {
          const std::size_t size = escapeSizes_[code];
          room(size);
          if (!kNearLimit) {
            // As 8 bytes: the room holds them (a colour tag leaves 3 of
            // its 10 bytes to spare), and any past the escape are
            // written over next.
            std::memcpy(out, escapeBytes_[code], 8);
          } else {
            std::memcpy(out, escapes_[code]->data(), size);
          }
          out += size;
          escapeBytes += size;
        }
        i += 10;
        if (i < n) {
          const int first = s[i] & ~0x20;
          if (first == 'D' && tagAt(s, n, i, "DATE[")) {
            word = TagWord::kDate;
          } else if (first == 'S' && tagAt(s, n, i, "SUBJECT[")) {
            word = TagWord::kSubject;
          }
        }
      }
    }
    if (word == TagWord::kDate) {
      const void* close = std::memchr(s + i + 5, ']', n - (i + 5));
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == nullptr) raise(kOverflow);
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(close) - s);
      state_.dateText.assign(s + i + 5, end - (i + 5));
      i = end + 1;
      word = i < n && (s[i] & ~0x20) == 'S' && tagAt(s, n, i, "SUBJECT[") ? TagWord::kSubject : TagWord::kNone;
    }
    if (word == TagWord::kSubject) {
      state_.scanPosition = i + 1;
      state_.body = nullptr;
      state_.bodyLength = 0;
      state_.bodyEscapeBytes = 0;
      header_.open(line);
      return;
    }
    if (i < n) {
      room(1);
      *out++ = s[i];
    }
    ++i;
  }
  const std::size_t length = static_cast<std::size_t>(out - body);
  state_.scanPosition = i + 1;
  state_.body = body;
  state_.bodyLength = length;
  state_.bodyEscapeBytes = escapeBytes;
  output_.commitLine(length);
}

}  // namespace quorlin
