// News.Ans as a caller's screen shows it: bytes in, rows of coloured cells
// out, page by page. No file or console calls: the bytes come from the
// caller of `feed`, the rows go to a `ScreenSink`.
//
// The screen is a PC's: 80 columns, code page 437 with the IBM graphics
// for 0x01-0x1F and 0x7F (cp437_glyphs.h), the 16 VGA colours
// (vga_palette.h). Of the bytes below 0x20 only these act:
//   CR        back to column 0 of the row
//   LF        down one row (a new row at the end of the page)
//   FF        the page ends (without a pause) and a new, empty one begins
//   0x01      the pause code: the display program waits for a key here;
//             it ends nothing by itself, the row goes on after it
//   ESC [ ... m with the codes 0, 1, 5, 7, 30-37, 40-47 (';' between them,
//             an empty code meaning 0): the colour of what follows
// Every other byte, and every escape sequence that is not such a colour
// code (cursor movement in a banner, say), is drawn as its glyph: the
// sequence appears as text (ESC as its glyph ←) and is named in a warning.
// Writing in column 80 leaves the cursor there with a wrap pending, as a
// PC terminal does: the next glyph starts a new row, but a CR LF after a
// full row makes no blank row.
//
// Rows are handed on as soon as the cursor has left them for good (a LF,
// a wrap, a FF or the end), so memory stays flat on a news file of any
// size; a page is unbounded (a long article scrolls on a real screen).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin::screen {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;  // a caller's screen, for the preview

// The colour of one cell: foreground 0-15 (bright is 8-15, never a bold
// font), background 0-7, and blinking.
struct Colour {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool blink = false;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// One cell: the code page 437 byte drawn there, in its colour.
struct Cell {
  unsigned char code = ' ';
  Colour colour;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A row as far as anything was drawn in it (at most kColumns cells); the
// cells to its right are blank, in the default colour.
using Row = std::span<const Cell>;

// Something the news does that a caller's screen cannot show as meant.
struct ScreenWarning {
  std::size_t offset;  // of the first byte, in the bytes fed
  std::string what;    // in words, e.g. "ESC[2J is not a colour code: shown as text"
  std::size_t count = 1;  // how often it happened in all
};

class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // A page begins: the first one before any row, then one after each FF.
  virtual void pageStart(int pageNumber) = 0;  // 1, 2, ...
  // The next row of the current page, top to bottom.
  virtual void row(Row cells) = 0;
  // The pause code was met: `soFar` is the row that `row` will hand on
  // next, as far as it is drawn at that moment (the cursor stands after
  // it). A preview shows it and waits for a key; a copy ignores it.
  virtual void pause(Row soFar) = 0;
  // The current page has ended (at a FF or at the end of the bytes).
  virtual void pageEnd() = 0;
};

class CallerScreen {
 public:
  explicit CallerScreen(ScreenSink& sink);
  // The next bytes of the news; an escape sequence may be split anywhere
  // between calls.
  void feed(std::span<const unsigned char> bytes);
  // The end of the bytes: an unfinished escape sequence is drawn as text,
  // the last row and page are handed on.
  void finish();
  // What the screen could not show as meant, each kind of thing once with
  // where it first happened and how often (a banner repeats per article).
  const std::vector<ScreenWarning>& warnings() const;

 private:
  void drawGlyph(unsigned char code);
  void drawRun(const unsigned char* first, const unsigned char* last);
  void openRow();
  void handOnRow();
  void lineFeed();
  void formFeed();
  // An escape sequence so far, and the byte that comes next.
  bool escapeTakes(unsigned char byte);
  bool appliedColourCodes(std::string_view codes);
  void drawSequenceAsText(const char* why);
  void warn(std::string what);

  ScreenSink& sink_;
  std::array<Cell, kColumns> cells_{};
  int length_ = 0;  // cells drawn in the current row
  // The cursor's column; kColumns once the last column is written and a
  // wrap is pending.
  int column_ = 0;
  bool rowOpen_ = false;  // the cursor's row has been reached
  int page_ = 1;
  bool finished_ = false;

  // The colour codes in force, and the cell colour they make.
  std::uint8_t foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  Colour colour_;

  enum class Escape : std::uint8_t { kNone, kStarted, kBracket };
  Escape escape_ = Escape::kNone;
  std::string sequence_;  // from its ESC on
  std::size_t sequenceOffset_ = 0;
  std::size_t fed_ = 0;  // bytes fed before the current call

  std::vector<ScreenWarning> warnings_;
};

}  // namespace quorlin::screen
