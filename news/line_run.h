// The common lines of the news, put as body lines in one walk over the
// flags of the bytes read.
//
// Most lines of the news hold no tag, or colour and date tags only, each
// recognised where it stands: such a line is put as its body line while
// its end is looked for, the runs between its tags copied as the flags of
// its "[" bytes are met, with nothing scanned a second time. Any other line
// (a subject tag, a colour tag without its "]", a tag within a tag passed,
// a date tag whose "]" lies beyond 16 bytes, a control byte, a line too
// long) is left where it begins, to be read and scanned by the
// LineScanner, which gives every
// line the same bytes with every check; the walk goes on after it. The body
// lines are the scanner's, byte for byte, and so are the reads and writes
// of the channels, in their order, and the date text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "news/compile_state.h"
#include "news/line_scanner.h"
#include "news/tag_search.h"
#include "textio/line_bytes.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin {

class LineRun {
 public:
  LineRun(const LineScanner& scanner, CompileState& state, TextInput& input, TextOutput& output);

  // Puts every line that follows, each as its body line, and takes them
  // from the input: the common ones here, each other one through `other`,
  // which reads it and scans it with every check (readLineAfterCheck and
  // the scanner), once `more`, which tells as atEnd does whether text is
  // left, has found a byte of it; returns when `more` finds none. `lines`
  // counts the lines, and, with `line`, names the line whose body line is
  // being written whenever the output is written, as `other` names the
  // line it scans. A line that runs past the bytes read has the next block
  // read for it where the walk stands, through `reading`, which is handed
  // the read to make and makes it: `lines` counts the lines before it
  // then. Out of line: its state stays in registers, whatever its caller
  // keeps in them.
  //
  // `kBeforeArticles` is for the lines before the first article, whose
  // text the census looks for: that walk returns, before `more` says so,
  // once the census needs no such look (TextCensus::preambleSeen), and the
  // walk for every other line goes on from there. Returns whether `more`
  // found no text.
  template <bool kBeforeArticles, typename Reading, typename More, typename Other>
  [[gnu::noinline]] bool putAll(std::size_t& lines, std::string_view& line, Reading&& reading, More&& more,
                                Other&& other);

  // The longest line put.
  static constexpr std::size_t kLongest = LineScanner::kLongestPlain;

  // Copies the `size` bytes at `from` to `to` in moves of 16 bytes, which
  // read and write up to 32 bytes past them: within TextInput::kOverread
  // past the bytes read, and TextOutput::kOverrun past a body line.
  [[gnu::always_inline]] static void copy(char* to, const unsigned char* from, std::size_t size) {
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
    if (size <= 32) return;
    std::memcpy(to + 32, from + 32, 16);
    std::memcpy(to + 48, from + 48, 16);
    if (size <= 64) return;
    if (size > 256) {
      std::memcpy(to + 64, from + 64, size - 64);
      return;
    }
    for (std::size_t k = 64; k < size; k += 16) std::memcpy(to + k, from + k, 16);
  }

  // The same for the run before a tag, most often short: up to 16 bytes
  // past it.
  [[gnu::always_inline]] static void copyShort(char* to, const unsigned char* from, std::size_t size) {
    std::memcpy(to, from, 16);
    if (size <= 16) return;
    std::memcpy(to + 16, from + 16, 16);
    if (size <= 32) return;
    if (size > 256) {
      std::memcpy(to + 32, from + 32, size - 32);
      return;
    }
    for (std::size_t k = 32; k < size; k += 16) std::memcpy(to + k, from + k, 16);
  }

 private:
  // The most one line writes from its start: its body line, its CR LF, and
  // what the fixed-size moves write past them.
  static constexpr std::size_t kLineRoom = LineScanner::kIndent + kLongest + 2 + 64;
  // The room asked for: a line, and a block to put lines in before that.
  static constexpr std::size_t kRoom = kLineRoom + TextOutput::kBlockSize;
  static_assert(kRoom <= TextOutput::kMostRoom);

  // A line whose body line passed the end of a block, which waits to be
  // written out until the walk next writes or reads: where it begins, where
  // its CR stands, and its number.
  struct Passed {
    std::size_t start;
    std::size_t cr;
    std::size_t number;
  };
  static constexpr std::size_t kMostPassed = 16;

  // Writes out the `count` blocks of `passed`, each named by its line, and
  // counts the lines put before `put` as written.
  [[gnu::noinline]] void writePassed(const Passed* passed, std::size_t count, const unsigned char* bytes,
                                     char* put, std::size_t& lines, std::string_view& line);

  // A colour tag with no code, its two code bytes at `code`, in the line
  // `line`: told to the census, and true; false, with nothing told, when a
  // CR among them ends the line there, which then holds no tag. Out of
  // line: the walk's registers are not its to spend.
  [[gnu::noinline]] static bool tellCodeless(TextCensus& census, const unsigned char* code, std::size_t line);

  // The scanner's tables of the colour codes, or, for escapes too long for
  // them, tables in which no pair of characters is a code.
  const LineScanner::ColourCodes* codes_;
  CompileState& state_;
  TextInput& input_;
  TextOutput& output_;
};

template <bool kBeforeArticles, typename Reading, typename More, typename Other>
bool LineRun::putAll(std::size_t& lines, std::string_view& line, Reading&& reading, More&& more, Other&& other) {
  using namespace tag_search_detail;
  const LineScanner::ColourCodes& codes = *codes_;
  TextCensus& census = state_.census;
  char* const limit = output_.roomEnd() - kLineRoom;
  Passed passed[kMostPassed];
  for (;;) {
    bool exhausted = false;  // the walk stopped at a line that begins where the bytes read end
    bool atText = false;     // or at a line known to hold text
    if (!input_.ended()) {
      const TextInput::Window in = input_.window();
      const unsigned char* const bytes = in.bytes;
      const std::uint64_t* const flags = in.flags;
      std::size_t count = in.count;
      std::size_t next = input_.position();  // where the line being put begins
      // No line put is longer than the bytes from its start to the end of
      // those read, which is kept within the longest: so no body line put
      // passes the room kept for it.
      exhausted = next >= count;
      if (exhausted || count - next > kLongest) goto decided;
      std::size_t taken = lines;
      // Where the walk goes on once the next block is read, when not in
      // the word the new bytes begin in.
      constexpr std::size_t kNowhere = ~std::size_t{0};
      std::size_t resume = kNowhere;
      // The lines go from `out` on; a line that passes `end` is looked at: it
      // passes the end of the waiting block, `blockEnd`, or `limit`, past
      // which the room left is less than the longest line.
      TextOutput::LineRoom room = output_.lineRoom(kRoom);
      char* out = room.put;
      char* blockEnd = room.end;
      char* end = std::min(blockEnd, limit);
      std::size_t passedCount = 0;
      // As the scanner counts them (as indices of the buffer): a colour tag is
      // recognised from colourFrom on, a date tag from dateFrom on. A tag of a
      // line begins past the last tag of the line before, so they are kept
      // from line to line.
      std::size_t colourFrom = 0;
      std::size_t dateFrom = 0;
      // The flags from `next` on; the LF of a CR LF that ends a line is
      // cleared with its CR when both lie in one word.
      std::size_t first = next - next % kFlagWordBytes;  // the byte of bit 0 of `bits`
      std::uint64_t bits = flags[first / kFlagWordBytes] & (~std::uint64_t{0} << next % kFlagWordBytes);
      char* body;  // where the body line of the line being put begins
      for (;;) {
        body = out;
        std::memcpy(out, "                ", 16);
        std::memcpy(out + 4, "                ", 16);
        out += LineScanner::kIndent;
        // Where the body line's columns are counted from: its start, moved on
        // past every escape put in it, which takes no column.
        char* columns = body;
        std::size_t i = next;  // the bytes of the line before i are put
        for (;;) {
          while (bits == 0) {
            first += kFlagWordBytes;
            if (first >= count) [[unlikely]] {
              // No flag in the bytes read: the line runs on past them. The
              // block after them is read where the buffer has room for it, the
              // blocks the lines before it filled written out first, and the
              // walk goes on in the word the new bytes begin in, or from
              // `resume`. The line's bytes read so far hold no line end, so
              // readLine would read that block for it too.
              exhausted = next >= count;
              if (exhausted || count + TextInput::kBlockSize - next > kLongest || !input_.mayReadOnFor(next)) {
                goto leave;
              }
              if (passedCount != 0) {
                writePassed(passed, passedCount, bytes, body, taken, line);
                passedCount = 0;
              } else {
                output_.endLines({body, blockEnd});
              }
              lines = taken;
              const std::size_t from = std::min(resume, count);
              resume = kNowhere;
              reading([this, next] { input_.readOnFor(next); });
              if (input_.ended()) goto leave;
              count = input_.window().count;
              first = from - from % kFlagWordBytes;
              bits = flags[first / kFlagWordBytes] & (~std::uint64_t{0} << from % kFlagWordBytes);
              continue;
            }
            bits = flags[first / kFlagWordBytes];
          }
          const std::size_t at = first + static_cast<unsigned>(__builtin_ctzll(bits));
          const unsigned char b = bytes[at];
          if (b == TextInput::kCr) [[likely]] {
            if (at + 1 >= count) [[unlikely]] {
              // Whether an LF follows is in the next block, which is read
              // before the walk goes on from here.
              resume = at;
              bits = 0;
              continue;
            }
            // The line ends here.
            const std::size_t run = at - i;
            copy(out, bytes + i, run);
            out += run;
            std::memcpy(out, "\r\n", 2);
            if constexpr (kBeforeArticles) {
              census.noteBodyBeforeArticles(static_cast<std::size_t>(out - columns), ++taken);
            } else {
              census.noteWidth(static_cast<std::size_t>(out - columns), ++taken);
            }
            out += 2;
            const std::size_t lf = bytes[at + 1] == TextInput::kLf ? 1 : 0;
            const std::size_t start = next;
            next = at + 1 + lf;
            bits &= bits - 1;
            bits &= bits - lf;
            if (out > end) [[unlikely]] {
              if (static_cast<std::size_t>(out - body) >= TextOutput::kBlockSize) {
                // A body line of a block or more: written as the scanner's
                // caller writes it, after the blocks before it.
                writePassed(passed, passedCount, bytes, body, taken, line);
                passedCount = 0;
                line = {reinterpret_cast<const char*>(bytes + start), at - start};
                room = output_.passLine(body, out, kRoom);
                out = room.put;
                blockEnd = room.end;
              } else {
                if (out > blockEnd) {
                  passed[passedCount++] = {start, at, taken};
                  blockEnd += TextOutput::kBlockSize;
                }
                if (out > limit || passedCount == kMostPassed) {
                  writePassed(passed, passedCount, bytes, out, taken, line);
                  passedCount = 0;
                  room = output_.lineRoom(kRoom);
                  out = room.put;
                  blockEnd = room.end;
                }
              }
              end = std::min(blockEnd, limit);
            }
            if constexpr (kBeforeArticles) {
              // The census has seen what it looks for: the walk for the
              // other lines goes on from the next line.
              if (census.preambleSeen()) {
                body = out;
                goto leave;
              }
            }
            break;
          }
          if (b == '[') {
            bits &= bits - 1;
            // The tag word ending in this "[", from 7 bytes before it; bytes
            // before the line make no word that is taken here.
            if (at < 7) goto leaveAtTag;
            const std::uint64_t word = folded<std::uint64_t>(reinterpret_cast<const char*>(bytes + at - 7));
            if ((word & endingIn("\xFF\xFF\xFF\xFF\xFF\xFF\xFF")) == endingIn("COLOUR[")) {
              const std::size_t tag = at - 6;
              // Right after a tag it is plain text, which the census is
              // told of; within a tag passed, or with no code or no "]"
              // within the bytes read, the scanner's, which tells it.
              if (tag < colourFrom) {
                if (tag < i) goto leaveAtTag;
                census.noteAt(Slip::kTagAfterTag, taken + 1);
                continue;
              }
              if (at + 3 >= count) {
                // The tag runs on past the bytes read: with nothing flagged
                // after it in them, so does the line, and the next block is
                // read before the walk goes on from here.
                if (bits != 0 || first + kFlagWordBytes < count) goto leaveAtTag;
                resume = at;
                continue;
              }
              if (bytes[at + 3] != ']') goto leaveAtTag;
              // A code that is none (not 00 to 15) puts nothing, the tag
              // gone all the same, and is told to the census; unless a CR
              // in it ends the line there, and the "]" is the next line's.
              const unsigned sum = codes.tens[bytes[at + 1]] + codes.ones[bytes[at + 2]];
              if (sum >= 16) [[unlikely]] {
                if (!tellCodeless(census, bytes + at + 1, taken + 1)) goto leaveAtTag;
              }
              const std::size_t run = tag - i;
              copyShort(out, bytes + i, run);
              out += run;
              std::memcpy(out, &codes.words[sum], 8);
              const std::size_t size = codes.sizes[sum];
              out += size;
              columns += size;
              i = at + 4;
              colourFrom = i + 1;
              continue;
            }
            if ((word & endingIn("\xFF\xFF\xFF\xFF\xFF")) == endingIn("DATE[")) {
              const std::size_t tag = at - 4;
              if (tag < i) goto leaveAtTag;
              if (tag < dateFrom) {
                // Right after a date tag: plain text.
                census.noteAt(Slip::kTagAfterTag, taken + 1);
                continue;
              }
              // Its "]" within 16 bytes and the bytes read, with no flagged
              // byte before it: no line end, no "[".
              const std::uint64_t closes = closesIn16(reinterpret_cast<const char*>(bytes + at + 1));
              const std::size_t close =
                  closes == 0 ? at + 17 : at + 1 + static_cast<std::size_t>(__builtin_ctzll(closes)) / kCloseBits;
              if (close >= count) {
                // The 16 bytes run on past the bytes read: with nothing flagged
                // after the "[" in them, so does the line.
                if (bits != 0 || first + kFlagWordBytes < count) goto leaveAtTag;
                resume = at;
                continue;
              }
              if (closes == 0) goto leaveAtTag;
              const std::size_t within = close - first;
              if (within < kFlagWordBytes) {
                if ((bits & ((std::uint64_t{1} << within) - 1)) != 0) goto leaveAtTag;
              } else if (bits != 0 || (flags[first / kFlagWordBytes + 1] &
                                       ((std::uint64_t{1} << (within - kFlagWordBytes)) - 1)) != 0) {
                goto leaveAtTag;
              }
              const std::size_t run = tag - i;
              copyShort(out, bytes + i, run);
              out += run;
              std::memcpy(state_.dateText.takeShort(close - at - 1), bytes + at + 1, DateText::kShortSize);
              i = close + 1;
              dateFrom = colourFrom = i + 1;
              continue;
            }
            // A subject tag; a misspelt colour tag is plain text, which the
            // census is told of (its word lies within the line: the byte
            // before a line is the CR or LF that ends the one before).
            if (word == endingIn("SUBJECT[")) goto leaveAtTag;
            if ((word & endingIn("\xFF\xFF\xFF\xFF\xFF\xFF")) == endingIn("COLOR[")) [[unlikely]] {
              census.noteAt(Slip::kColorSpelling, taken + 1);
            }
            continue;
          }
          if (at < next) {
            // The LF of the last line's CR LF, begun in the word before.
            bits &= bits - 1;
            continue;
          }
          goto leave;
        }
      }
    leaveAtTag:
      // Its line holds a byte of text at least, which the end test would
      // find: it is not asked.
      atText = true;
    leave:
      // The line being put is left, its body line not written.
      if (passedCount != 0) {
        writePassed(passed, passedCount, bytes, body, taken, line);
      } else {
        output_.endLines({body, blockEnd});
      }
      input_.takeLinesTo(next);
      lines = taken;
    }
  decided:
    if (!atText && !more()) return true;
    if (!exhausted) other();
    if constexpr (kBeforeArticles) {
      if (census.preambleSeen()) return false;
    }
  }
}

}  // namespace quorlin
