#include "news/line_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "news/colour_codes.h"
#include "news/tag_search.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"

namespace quorlin {
namespace {

// The tables of LineScanner::ColourCodes that do not depend on the palette.
constexpr auto kTens = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(16);
  table['0'] = 0;
  table['1'] = 10;
  return table;
}();
constexpr auto kOnes = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(16);
  for (int digit = 0; digit < 10; ++digit) table['0' + digit] = static_cast<std::uint8_t>(digit);
  return table;
}();

}  // namespace

LineScanner::LineScanner(CompileState& state, const Palette& palette, TextOutput& output,
                         ArticleHeader& header)
    : state_(state), output_(output), header_(header) {
  std::memcpy(codes_.tens, kTens.data(), sizeof codes_.tens);
  std::memcpy(codes_.ones, kOnes.data(), sizeof codes_.ones);
  for (std::size_t sum = 0; sum < ColourCodes::kSums; ++sum) codes_.escapes[sum] = "";
  for (int code = 0; code < 16; ++code) {
    const std::string& escape =
        *colourForCode(palette, static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10));
    codes_.escapes[code] = escape.data();
    codes_.sizes[code] = escape.size();
    escapesFit_ = escapesFit_ && escape.size() <= sizeof codes_.words[code];
    std::memcpy(&codes_.words[code], escape.data(), std::min(escape.size(), sizeof codes_.words[code]));
  }
}

void LineScanner::scan(std::string_view line) {
  ByteMarks brackets;  // not cleared: markBytes fills what is used
  brackets.byte = '[';
  markBytes(reinterpret_cast<const unsigned char*>(line.data()), std::min(line.size(), ByteMarks::kCapacity - 1),
            brackets);
  scan(line, brackets);
}

template <bool kNearLimit>
void LineScanner::scanTags(std::string_view line, const ByteMarks& brackets) {
  const char* const s = line.data();
  const std::size_t n = line.size();
  // Nor is a body line longer than the longest text. The room holds
  // kSpare bytes more, for the fixed-size moves below that write past the
  // bytes they mean to: those past are written over next, or lie past the
  // body line.
  const std::size_t most = kNearLimit ? std::min(kIndent + n, kMaxText) : kIndent + n;
  char* const body = output_.room(most + kSpare);
  std::memcpy(body, "                        ", kIndent);
  char* out = body + kIndent;  // where the next byte of the body line goes
  std::size_t escapeBytes = 0;  // of the body line, taking no column on screen
  auto room = [&](std::size_t more) {
    if (kNearLimit && static_cast<std::size_t>(out - body) + more > kMaxText) raise(kIllegalFunctionCall);
  };

  // Indices here count from 0: index i is position i + 1 of the line.
  //
  // The line is read as if one position at a time: at each, the colour
  // tag, then the date tag, then the subject tag are tried, each at the
  // index the one before left, and then one byte is copied. A pass at a
  // byte where no tag word begins only copies it, so the scan goes from
  // tag word to tag word, each found from its "[", and copies the bytes
  // between in one run. Where a pass has met a tag, the tests after it see
  // the byte that follows the tag: a date or subject tag there is seen in
  // the same pass, but after a colour tag no colour tag is, and after a
  // date tag neither a colour nor a date tag; such a word is plain text,
  // copied with the run after it.
  std::size_t i = 0;           // the bytes before i are scanned
  std::size_t colourFrom = 0;  // the first index where a colour tag is seen
  std::size_t dateFrom = 0;    // the first after the last date tag; i may lie past it

  // The bytes from i up to the tag word at `at` go to the body line, for
  // any `at` up to the line's end.
  auto copyTo = [&](std::size_t at) {
    const std::size_t run = at - i;
    room(run);
    copyBefore(out, s, i, at, n);
    out += run;
    i = at;
  };

  const ColourCodes& codes = codes_;
  // A "[" from here on has no room for its colour tag's "]".
  const std::size_t colourEnd = n > 3 ? n - 3 : 0;
  const std::uint16_t* const marksEnd = brackets.at + brackets.count;
  for (const std::uint16_t* mark = brackets.at; mark != marksEnd; ++mark) {
    // One "[", at index `bracket`. A "[" whose word begins before i lies in
    // a tag already passed.
    const std::size_t bracket = *mark;
    const TagWord word = kNearLimit ? tagWordBefore(s, bracket).word : tagWordIn8(s, bracket).word;
    if (word == TagWord::kColour) {
      const std::size_t at = bracket - 6;
      if (at < colourFrom) continue;
      if (kNearLimit) {
        copyTo(at);
        if (at + 10 > kMaxText) raise(kOverflow);  // the "]" would lie past the last position
      }
      // No "]" 9 bytes on: the word is plain text.
      if (bracket >= colourEnd || s[bracket + 3] != ']') continue;
      if (!kNearLimit) {
        // The tag's 10 bytes lie within the line, so 8 bytes from i do,
        // and 16 for a run of more than 6.
        const std::size_t run = at - i;
        if (run <= 8) {
          std::memcpy(out, s + i, 8);
        } else if (run <= 16) {
          std::memcpy(out, s + i, 16);
        } else {
          copyRun(out, s + i, run);
        }
        out += run;
      }
      const unsigned sum = codes.tens[static_cast<unsigned char>(s[bracket + 1])] +
                           codes.ones[static_cast<unsigned char>(s[bracket + 2])];
      const std::size_t size = codes.sizes[sum];
      if (!kNearLimit) {
        // As 8 bytes: the room holds them (a colour tag leaves 3 of its 10
        // bytes to spare).
        std::memcpy(out, &codes.words[sum], 8);
      } else {
        room(size);
        std::memcpy(out, codes.escapes[sum], size);
      }
      out += size;
      escapeBytes += size;
      i = at + 10;
      colourFrom = i + 1;
    } else if (word == TagWord::kDate) {
      const std::size_t at = bracket - 4;
      if (at < i || at < dateFrom) continue;
      copyTo(at);
      const std::size_t from = bracket + 1;
      const std::size_t close = closeAfter(s, from, n);
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == n) raise(kOverflow);
      char* const date = state_.dateText.take(close - from);
      if (close - from < DateText::kShortSize && n - from >= DateText::kShortSize) {
        std::memcpy(date, s + from, DateText::kShortSize);
      } else {
        copyRun(date, s + from, close - from);
      }
      i = close + 1;
      dateFrom = colourFrom = i + 1;
    } else if (word == TagWord::kSubject) {
      const std::size_t at = bracket - 7;
      if (at < i) continue;
      // The body line is not written, but one too long for the longest
      // text still ends the run.
      room(at - i);
      state_.scanPosition = at + 1;
      state_.body = nullptr;
      state_.bodyLength = 0;
      state_.bodyEscapeBytes = 0;
      header_.open(line);
      return;
    }
  }
  copyTo(n);
  const std::size_t length = static_cast<std::size_t>(out - body);
  // A pass that ends at a tag that ends the line steps past its end.
  state_.scanPosition = colourFrom == n + 1 ? n + 2 : n + 1;
  state_.body = body;
  state_.bodyLength = length;
  state_.bodyEscapeBytes = escapeBytes;
  output_.commitLine(length);
}

template void LineScanner::scanTags<false>(std::string_view line, const ByteMarks& brackets);

void LineScanner::scanNearLimit(std::string_view line, const ByteMarks& brackets) { scanTags<true>(line, brackets); }

}  // namespace quorlin
