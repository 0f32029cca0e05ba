// Turns one line of News.TXT into one body line of News.Ans.
//
// Tags (any letter case of the tag word):
//   COLOUR[nn]       replaced by the palette entry of code nn ("00"-"15");
//                    a tag with another code simply vanishes
//   DATE[text]       removed; its text becomes the date text of the state
//   SUBJECT[text]    the line opens an article instead of being written
// The scan reads as if it walked the line one position at a time, trying
// at each the colour tag, then the date tag, then the subject tag, then
// copying one character; that fixed order decides which tag directly after
// another is recognised. It stops only where a tag word ends in its "[";
// the bytes between are copied in runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/palette.h"
#include "news/tag_search.h"
#include "news/text_limits.h"
#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/line_bytes.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin {

class LineScanner {
 public:
  static constexpr std::size_t kIndent = 20;

  LineScanner(CompileState& state, const Palette& palette, TextOutput& output,
              ArticleHeader& header);

  // Writes the body line of `line`, or hands the line to the article header
  // at its subject tag. Raises "Overflow" for a date tag without "]" (the
  // line then leaves nothing), "Illegal function call" when the body line
  // would grow beyond 32767 bytes.
  void scan(std::string_view line);

  // The same for a line whose "[" bytes are noted in `brackets` already, as
  // the reading of News.TXT notes them while it finds the line's end.
  // Inline for a line without "[", which holds no tag and is copied whole:
  // most lines of the news are such.
  void scan(std::string_view line, const ByteMarks& brackets) {
    if (brackets.count != 0 || line.size() > kLongestPlain) {
      scanTagged(line, brackets);
      return;
    }
    scanPlain(line);
  }

  // The same for a line that lies where the reading of News.TXT left it,
  // with TextInput::kOverread bytes after it that may be read: its runs of
  // text go in moves of 16 bytes, whatever lies past them.
  void scanRead(std::string_view line, const ByteMarks& brackets) {
    if (brackets.count != 0 || line.size() > kLongestPlain) {
      if (kIndent + line.size() <= kMaxText && escapesFit_) {
        scanTags<false, true>(line, brackets);
      } else {
        scanNearLimit(line, brackets);
      }
      return;
    }
    scanPlain(line);
  }

  // The longest line `scanPlain` takes.
  static constexpr std::size_t kLongestPlain = kMaxText - kIndent;

  // The same for a line that holds no "[", no longer than kLongestPlain:
  // it is copied whole.
  void scanPlain(std::string_view line) {
    char* const body = writePlain(line);
    state_.scanPosition = line.size() + 1;
    state_.body = body;
    state_.bodyLength = kIndent + line.size();
    state_.bodyEscapeBytes = state_.lineControls;
  }

  // The same, the working record left as it is: for a run of plain lines,
  // whose body lines (kIndent bytes longer, all of them columns) nothing
  // else looks at. Returns where the body line was put.
  char* writePlain(std::string_view line) {
    const std::size_t n = line.size();
    char* const body = output_.room(kIndent + n + 2);
    std::memcpy(body, "                        ", kIndent);
    copyLine(body + kIndent, line.data(), n);
    output_.commitLine(kIndent + n);
    return body;
  }

  // The same as copyRun, its tests in the order that suits whole lines,
  // most of them longer than the runs between tags.
  static void copyLine(char* to, const char* from, std::size_t size) {
    if (size <= 32) {
      if (size <= 16) {
        copyRun(to, from, size);
        return;
      }
      std::memcpy(to, from, 16);
    } else if (size <= 256) {
      for (std::size_t k = 0; k + 16 < size; k += 16) std::memcpy(to + k, from + k, 16);
    } else {
      std::memcpy(to, from, size);
      return;
    }
    std::memcpy(to + size - 16, from + size - 16, 16);
  }

  // Copies the `size` bytes at `from` to `to` in a few fixed-size moves, the
  // last of them ending at the last byte: the runs between tags are most
  // often short.
  static void copyRun(char* to, const char* from, std::size_t size) {
    if (size <= 16) {
      if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
      } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
      } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
      }
      return;
    }
    if (size <= 32) {
      std::memcpy(to, from, 16);
    } else if (size <= 256) {
      for (std::size_t k = 0; k + 16 < size; k += 16) std::memcpy(to + k, from + k, 16);
    } else {
      std::memcpy(to, from, size);
      return;
    }
    std::memcpy(to + size - 16, from + size - 16, 16);
  }

  // Kept together, so that one register reaches all of them.
  struct ColourCodes {
    // A code's two characters, each by its own table: the sum is the
    // code's number, or 16 or more (up to 32) when they are no code ("00"
    // to "15").
    static constexpr std::size_t kSums = 33;
    std::uint8_t tens[256];
    std::uint8_t ones[256];
    // By that sum: the palette entry, and the same as a number of 8 bytes
    // for the common escape of at most 8 bytes (the rest of it zero); a sum
    // that is no code has an empty entry.
    const char* escapes[kSums];
    std::size_t sizes[kSums];
    // The same, and TextCensus::kNoColourCode for a sum that is no code:
    // added up over a line, they count the tags with no code too, at no
    // cost of their own.
    std::size_t counts[kSums];
    std::uint64_t words[kSums];
  };
  // The tables, for a walk over the lines that puts their colour tags
  // itself (news/line_run.h); null when an entry is longer than 8 bytes.
  const ColourCodes* shortColourCodes() const { return escapesFit_ ? &codes_ : nullptr; }

 private:
  // The room a tagged line asks for beyond its longest body line.
  static constexpr std::size_t kSpare = 16;

  // A line with a "[", or too long to be copied whole.
  void scanTagged(std::string_view line, const ByteMarks& brackets) {
    // No body line is longer than its indent and its line: a colour tag
    // gives 7 bytes for 10, a date tag none; nor can a position of a line
    // that short pass the longest text in any test. (A palette of longer
    // escapes than 8 bytes is scanned with every check, and so is a line
    // of fewer than 8 bytes, whose tag words are not read 8 bytes at a
    // time.)
    if (kIndent + line.size() <= kMaxText && line.size() >= 8 && escapesFit_) {
      scanTags<false, false>(line, brackets);
    } else {
      scanNearLimit(line, brackets);
    }
  }
  // scanTags<true, false>, kept out of line: it is the rare road, and folded into
  // the caller's loop it would take the room the compiler has there for
  // the common one.
  [[gnu::noinline]] void scanNearLimit(std::string_view line, const ByteMarks& brackets);
  // The slips the census is told of, off the common road: a subject tag
  // at `bracket` whose text holds a tag word at one of the marks from
  // `mark` to `end`; a "[" that is no tag word but a misspelt one.
  [[gnu::noinline]] void noteSubjectRunOn(std::string_view line, std::size_t bracket, const std::uint16_t* mark,
                                          const std::uint16_t* end);
  [[gnu::noinline]] void noteNearMiss(const char* s, std::size_t bracket);
  // Its tags, in order. Unless `kNearLimit`, the line is short enough that
  // no position and no body line can pass the longest text, and nothing is
  // checked against it. With `kSlack`, TextInput::kOverread bytes past the
  // line may be read (a line as the reading of News.TXT leaves it).
  // Folded into its callers always: called, its work for each line costs
  // a call and the registers saved around it, and the compiler's choice to
  // fold it in turns on the size of all around the driver's loop.
  template <bool kNearLimit, bool kSlack>
  [[gnu::always_inline]] void scanTags(std::string_view line, const ByteMarks& brackets);

  // Copies the `size` bytes at `from` to `to`, a short run in moves of 16
  // bytes, which read and write up to 15 bytes past it.
  static void copyOver(char* to, const char* from, std::size_t size) {
    std::memcpy(to, from, 16);
    if (size <= 16) return;
    if (size > 64) {
      std::memcpy(to + 16, from + 16, size - 16);
      return;
    }
    for (std::size_t k = 16; k < size; k += 16) std::memcpy(to + k, from + k, 16);
  }

  // Copies the bytes of `s` from `from` up to `to` (at most `n`, the size
  // of `s`) to `out`, which has 16 bytes of room past them and 16 bytes of
  // the body line before it. Reads no byte outside the `n`.
  static void copyBefore(char* out, const char* s, std::size_t from, std::size_t to, std::size_t n) {
    const std::size_t run = to - from;
    if (run <= 16 && n - from >= 16) {
      std::memcpy(out, s + from, 16);
    } else if (run <= 16 && to >= 16) {
      // Near the end of the line: the 16 bytes that end at `to` go to end
      // at the end of the run, and the 16 before the run (at least the
      // indent's), which they write over, are written back.
      std::uint64_t before0;
      std::uint64_t before1;
      std::memcpy(&before0, out - 16, 8);
      std::memcpy(&before1, out - 8, 8);
      std::memcpy(out + run - 16, s + to - 16, 16);
      std::memcpy(out - 16, &before0, 8);
      std::memcpy(out - 8, &before1, 8);
    } else {
      copyRun(out, s + from, run);
    }
  }

  CompileState& state_;
  TextOutput& output_;
  ArticleHeader& header_;
  ColourCodes codes_{};
  bool escapesFit_ = true;  // every entry is at most 8 bytes
};

template <bool kNearLimit, bool kSlack>
inline void LineScanner::scanTags(std::string_view line, const ByteMarks& brackets) {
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
  // Of the body line, taking no column on screen, and kNoColourCode for
  // every colour tag with no code (CompileState::bodyEscapeBytes).
  std::size_t escapeBytes = state_.lineControls;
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
    if (kSlack) {
      copyOver(out, s + i, run);
    } else {
      copyBefore(out, s, i, at, n);
    }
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
      if (at < colourFrom) {
        // Inside the text of a date tag, or right after a tag.
        state_.census.note(at < i ? Slip::kDateRunsOn : Slip::kTagAfterTag);
        continue;
      }
      if (kNearLimit) {
        copyTo(at);
        if (at + 10 > kMaxText) raise(kOverflow);  // the "]" would lie past the last position
      }
      // No "]" 9 bytes on: the word is plain text.
      if (bracket >= colourEnd || s[bracket + 3] != ']') {
        state_.census.note(Slip::kColourShort);
        continue;
      }
      if (!kNearLimit) {
        // The tag's 10 bytes lie within the line, so 8 bytes from i do,
        // and 16 for a run of more than 6.
        const std::size_t run = at - i;
        if (kSlack) {
          copyOver(out, s + i, run);
        } else if (run <= 8) {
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
      escapeBytes += codes.counts[sum];
      i = at + 10;
      colourFrom = i + 1;
    } else if (word == TagWord::kDate) {
      const std::size_t at = bracket - 4;
      if (at < i || at < dateFrom) {
        state_.census.note(at < i ? Slip::kDateRunsOn : Slip::kTagAfterTag);
        continue;
      }
      copyTo(at);
      const std::size_t from = bracket + 1;
      const std::size_t close = closeAfter(s, from, n);
      // Without a "]" the search runs on past the end of the line until
      // the position passes the limit.
      if (close == n) raise(kOverflow);
      char* const date = state_.dateText.take(close - from);
      if (close - from < DateText::kShortSize && (kSlack || n - from >= DateText::kShortSize)) {
        std::memcpy(date, s + from, DateText::kShortSize);
      } else {
        copyRun(date, s + from, close - from);
      }
      i = close + 1;
      dateFrom = colourFrom = i + 1;
    } else if (word == TagWord::kSubject) {
      const std::size_t at = bracket - 7;
      if (at < i) {
        state_.census.note(Slip::kDateRunsOn);
        continue;
      }
      if (mark + 1 != marksEnd) noteSubjectRunOn(line, bracket, mark + 1, marksEnd);
      for (std::size_t tags = escapeBytes % TextCensus::kMayHoldControls / TextCensus::kNoColourCode; tags > 0;
           --tags) {
        state_.census.note(Slip::kColourCode);
      }
      // The body line is not written, but one too long for the longest
      // text still ends the run.
      room(at - i);
      state_.scanPosition = at + 1;
      state_.body = nullptr;
      state_.bodyLength = 0;
      state_.bodyEscapeBytes = 0;
      header_.open(line);
      return;
    } else {
      noteNearMiss(s, bracket);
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


}  // namespace quorlin
