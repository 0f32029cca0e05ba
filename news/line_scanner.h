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

#include <cstdint>
#include <cstring>
#include <string_view>

#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/palette.h"
#include "news/text_limits.h"
#include "textio/line_bytes.h"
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

  // The longest line `scanPlain` takes.
  static constexpr std::size_t kLongestPlain = kMaxText - kIndent;

  // The same for a line that holds no "[", no longer than kLongestPlain:
  // it is copied whole.
  void scanPlain(std::string_view line) {
    char* const body = writePlain(line);
    state_.scanPosition = line.size() + 1;
    state_.body = body;
    state_.bodyLength = kIndent + line.size();
    state_.bodyEscapeBytes = 0;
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

  // The body line of the same line and its CR LF, put at `to` (room for
  // kIndent + 2 bytes more than the line); returns where they end.
  static char* putPlain(char* to, std::string_view line) {
    const std::size_t n = line.size();
    std::memcpy(to, "                        ", kIndent);
    copyLine(to + kIndent, line.data(), n);
    std::memcpy(to + kIndent + n, "\r\n", 2);
    return to + kIndent + n + 2;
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
      scanTags<false>(line, brackets);
    } else {
      scanNearLimit(line, brackets);
    }
  }
  // scanTags<true>, kept out of line: it is the rare road, and folded into
  // the caller's loop it would take the room the compiler has there for
  // the common one.
  [[gnu::noinline]] void scanNearLimit(std::string_view line, const ByteMarks& brackets);
  // Its tags, in order. Unless `kNearLimit`, the line is short enough that
  // no position and no body line can pass the longest text, and nothing is
  // checked against it.
  template <bool kNearLimit>
  void scanTags(std::string_view line, const ByteMarks& brackets);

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
    std::uint64_t words[kSums];
  };
  ColourCodes codes_{};
  bool escapesFit_ = true;  // every entry is at most 8 bytes
};

}  // namespace quorlin
