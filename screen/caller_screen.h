// News.Ans as a caller's screen shows it: bytes in, rows of coloured cells
// out, page by page. No file or console calls: the bytes come from the
// caller of `feed`, the rows go to a `ScreenSink`.
//
// The screen is that of a caller's ANSI terminal (ANSI.SYS and the common
// extensions of the terminals boards are called with): 80 columns by 25
// rows, code page 437 with the IBM graphics for the bytes below 0x20 that
// do not act and for 0x7F (cp437_glyphs.h), the 16 VGA colours
// (vga_palette.h). These act:
//   CR        back to column 0 of the row
//   LF        down one row; at the bottom row the screen scrolls up
//   FF        the page ends (without a pause), a new, empty one begins
//   BS        back one column (not past column 0)
//   TAB       on to the next multiple of 8 (not past the last column)
//   BEL       nothing (the terminal beeps)
//   0x01      the pause code: the display program waits for a key here
//   ESC [ n A / B / C / D   the cursor up, down, forward, back (a missing
//             or zero count is 1), ESC [ row ; column H (or f), 1-based,
//             missing parts 1: all clamped at the screen's edges
//   ESC [ s, ESC [ u, ESC 7, ESC 8   save and restore the cursor's place
//   ESC [ n J  erase below (0), above (1) or all (2) of the screen, in the
//             background in force; ESC [ 2 J also homes the cursor and, as
//             a FF does, begins a new page (when the page shows anything)
//   ESC [ n K  erase to the right (0), left (1) or all (2) of the row
//   ESC [ ... m  the colour: 0, 1, 5, 7, 8 (concealed), 22, 25, 27, 28,
//             30-37, 39, 40-47, 49, any number of them; others do nothing
//   ESC [ ? 7 h / l, ESC [ = 7 h / l   the line wrap on and off
// Every other well-formed sequence (a private mode, a font selection)
// draws nothing, as a terminal swallows it, and is named in a warning;
// only a broken one (ESC without [, a control byte inside, overlong,
// unfinished at the end) is drawn as text, ESC as its glyph.
// Writing in column 80 leaves the cursor there with a wrap pending, as a
// PC terminal does: the next glyph starts a new row, but a CR LF after a
// full row makes no blank row.
//
// A row is handed on when it scrolls off the top of the 25 rows or when
// its page ends (every row the cursor reached, top to bottom), so a
// cursor move reaches exactly the rows a caller's screen still shows and
// memory stays flat on a news file of any size.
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
  std::string what;    // in words, e.g. "ESC[?25l does nothing on a caller's screen: left out"
  std::size_t count = 1;  // how often it happened in all
};

class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  // A page begins: the first one before any row, then one after each FF.
  virtual void pageStart(int pageNumber) = 0;  // 1, 2, ...
  // The next row of the current page, top to bottom.
  virtual void row(Row cells) = 0;
  // The pause code was met: `screen` is the rows of the screen the page
  // has reached (those not yet handed on, top to bottom, each as far as it
  // is drawn) and the cursor stands in row `cursorRow` of them (it may be
  // below them, in a row not reached). A preview shows them and waits for
  // a key; a copy ignores it.
  virtual void pause(std::span<const Row> screen, int cursorRow) = 0;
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
  struct ScreenRow {
    std::array<Cell, kColumns> cells;
    int length = 0;  // cells drawn; those to its right are blank
  };
  ScreenRow& rowAt(int row) { return rows_[static_cast<std::size_t>((top_ + row) % kRows)]; }
  void drawGlyph(unsigned char code);
  void drawRun(const unsigned char* first, const unsigned char* last);
  void reach(int row);
  void lineFeed();
  void formFeed();
  void endPage();
  void erase(int row, int from, int to);
  void handOnScreen();
  // An escape sequence so far, and the byte that comes next.
  bool escapeTakes(unsigned char byte);
  // A whole sequence from its ESC to its final byte.
  void act(std::string_view sequence);
  void applyColourCodes(std::string_view codes);
  void drawSequenceAsText(const char* why);
  void warn(std::string what);
  void pauseHere();

  ScreenSink& sink_;
  std::array<ScreenRow, kRows> rows_{};
  int top_ = 0;         // where row 0 of the screen is in rows_
  int rowsReached_ = 0;  // rows of the screen the page has reached
  bool scrolled_ = false;  // a row of the page has scrolled off
  int row_ = 0;
  // The cursor's column; kColumns once the last column is written and a
  // wrap is pending.
  int column_ = 0;
  bool wrap_ = true;
  int savedRow_ = 0, savedColumn_ = 0;
  int page_ = 1;
  bool finished_ = false;

  // The colour codes in force, and the cell colour they make.
  std::uint8_t foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, concealed_ = false;
  Colour colour_;

  enum class Escape : std::uint8_t { kNone, kStarted, kBracket };
  Escape escape_ = Escape::kNone;
  std::string sequence_;  // from its ESC on
  std::size_t sequenceOffset_ = 0;
  std::size_t fed_ = 0;  // bytes fed before the current call

  std::vector<ScreenWarning> warnings_;
};

}  // namespace quorlin::screen
