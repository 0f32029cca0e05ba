#include "app/preview.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/renditions.h"
#include "screen/caller_screen.h"
#include "screen/renditions.h"
#include "textio/current_directory.h"
#include "textio/host_file.h"

namespace quorlin {
namespace {

constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
// A board's new page: cleared in light grey on black, the cursor at home.
constexpr std::string_view kNewPage = "\x1b[0;37;40m\x1b[2J\x1b[H";
constexpr std::string_view kPlain = "\x1b[0;37;40m";

// The pages drawn on the terminal as they come, and the wait at each pause.
// The rows a page scrolls off the screen, and those it ends with, are put
// as lines; at a pause the rows on the screen are put after them, and what
// comes next is put over those again from their top: the terminal shows
// what the caller's screen shows, and scrolls as it does.
class TerminalPages final : public screen::ScreenSink {
 public:
  TerminalPages(TerminalStreams streams, int rows) : streams_(streams), terminalRows_(std::max(rows, 1)) {}

  void pageStart(int) override {
    if (ended_) return;
    clearPending_ = true;
    drawn_ = skip_ = 0;
    lineOpen_ = false;
    rowsOnPage_ = 0;
  }
  void row(screen::Row cells) override {
    if (ended_) return;
    beginDrawing();
    ++rowsOnPage_;
    putLine(cells);
    if (out_.size() >= 16 * 1024) flush();
  }
  void pause(std::span<const screen::Row> rows, int) override {
    if (ended_) return;
    beginDrawing();
    for (const screen::Row& r : rows) putLine(r);
    drawn_ = static_cast<int>(rows.size());
    flush();
    tallestShown_ = std::max(tallestShown_, rowsOnPage_ + drawn_);
    const int key = readKey(streams_.in);
    if (key == 'q' || key == 'Q' || key == kEscapeKey || key == kNoKey) ended_ = true;
  }
  void pageEnd() override {}

  // What is put so far goes to the terminal, a page just begun cleared.
  void show() {
    if (!ended_ && clearPending_) beginDrawing();
    flush();
  }
  void flush() {
    sendBytes(streams_.out, out_);
    out_.clear();
  }
  bool ended() const { return ended_; }
  // The most rows a page had on the screen while it waited for a key.
  int tallestShown() const { return tallestShown_; }
  // The cursor to the start of a line of its own, after the last row.
  void endLine() {
    out_ += "\x1b[0m";
    if (lineOpen_ || drawn_ > 0) out_ += "\r\n";
  }

 private:
  // The page's clear-screen, put only once something follows it (or the
  // bytes read so far end): a run of empty pages clears the screen once.
  // Then the cursor goes back to the top of the rows shown at the last
  // pause, as far as the terminal still shows them.
  void beginDrawing() {
    if (clearPending_) {
      out_ += kNewPage;
      current_ = {};
      clearPending_ = false;
    }
    if (drawn_ > 0) {
      const int up = std::min(drawn_ - 1, terminalRows_ - 1);
      out_ += '\r';
      if (up > 0) out_ += "\x1b[" + std::to_string(up) + "A";
      skip_ = drawn_ - 1 - up;
      drawn_ = 0;
      lineOpen_ = false;
    }
  }
  // A row on a line of its own, over what the line showed before.
  void putLine(screen::Row cells) {
    if (skip_ > 0) {  // above the top of the terminal
      --skip_;
      if (skip_ == 0) lineOpen_ = false;
      return;
    }
    if (lineOpen_) out_ += "\r\n";
    appendUtf8Row(cells, current_, out_);
    if (!(current_ == screen::Colour{})) {
      out_ += kPlain;
      current_ = {};
    }
    // The rest of the line erased; a full row leaves the cursor on its last
    // cell, which the erase would take too.
    if (cells.size() < screen::kColumns) out_ += "\x1b[K";
    lineOpen_ = true;
  }

  TerminalStreams streams_;
  int terminalRows_;
  std::string out_;
  screen::Colour current_;
  bool ended_ = false;  // q or Esc: nothing more is drawn
  bool clearPending_ = false;
  bool lineOpen_ = false;  // the cursor stands at the end of a line put
  int drawn_ = 0;          // rows put at the last pause, the cursor on the last
  int skip_ = 0;           // rows to come that the terminal no longer shows
  int rowsOnPage_ = 0;     // rows handed on since the page began
  int tallestShown_ = 0;
};

// What a terminal smaller than a caller's screen made of the pages: rows
// of 80 cells wrapped onto two, or the top of a page scrolled away before
// its pause (a page longer than a caller's screen scrolls there too).
std::string smallTerminalLines(int columns, int rows, int tallestShown) {
  std::string lines;
  if (columns < screen::kColumns) {
    lines += "quorlin: warning: the terminal has " + std::to_string(columns) + " columns and a caller's screen " +
             std::to_string(screen::kColumns) + ": the rows wider than " + std::to_string(columns) + " wrapped\n";
  }
  if (rows < screen::kRows && tallestShown > rows) {
    lines += "quorlin: warning: the terminal has " + std::to_string(rows) + " rows and a caller's screen " +
             std::to_string(screen::kRows) + ": the top of a page of " + std::to_string(tallestShown) +
             " rows scrolled away before its pause\n";
  }
  return lines;
}

// Why the News.Ans there is cannot be shown although it may open: it is
// no regular file. A pipe would wait for a writer before it opened, a
// device might never end, and a directory holds no text; each is said
// before the screen is touched. Empty for a regular file, and where there
// is no News.Ans (opening it then tells why).
std::string whyNotShown() {
  std::optional<std::string> found;
  findEntry("News.Ans", found);
  const PathPlace news = placeOf(found ? *found : std::string("News.Ans"));
  if (!news.exists || news.kind == FileKind::kRegular) return {};
  return news.kind == FileKind::kDirectory ? "it is a directory"
                                           : "it is not a regular file but a device or a pipe";
}

}  // namespace

int runPreview(TerminalStreams streams) {
  if (!isConsole(streams.in) || !isConsole(streams.out)) {
    sendBytes(streams.err,
              "quorlin: --preview needs a terminal: standard input and output are not both one\n");
    return 1;
  }
  HostFile file;
  std::string words = whyNotShown();
  const bool refused = !words.empty();
  if (refused || openForShowing("News.Ans", file) != kNoError) {
    if (!refused) words = lastHostErrorText();
    const std::string directory = currentDirectoryName();
    sendBytes(streams.err, std::string("quorlin: cannot ") + (refused ? "show" : "open") + " News.Ans" +
                               (directory.empty() ? "" : " in " + directory) + ": " + words + "\n");
    return 1;
  }
  int columns = screen::kColumns, rows = screen::kRows;
  consoleSize(streams.out, columns, rows);
  borrowTerminal(streams, kGiveBack, ConsoleText::kUtf8);
  markDrawn();
  takeKeys(streams.in);
  recordDrawnState(kHideCursor);
  sendBytes(streams.out, kHideCursor);

  TerminalPages pages(streams, rows);
  screen::CallerScreen screen(pages);
  std::string why;
  auto block = std::make_unique<std::array<unsigned char, 16 * 1024>>();
  while (!pages.ended()) {
    std::size_t got = 0;
    if (readShownBlock(file, block->data(), block->size(), got) != kNoError) {
      why = "quorlin: cannot read News.Ans: " + lastHostErrorText() + "\n";
      break;
    }
    if (got == 0) {
      screen.finish();
      break;
    }
    screen.feed({block->data(), got});
    pages.show();
  }
  closeFile(file);
  // The shell's prompt goes below the rows shown.
  pages.endLine();
  pages.flush();
  giveBackTerminal();
  sendBytes(streams.err, why + screenWarningLines(screen.warnings()) +
                             smallTerminalLines(columns, rows, pages.tallestShown()));
  return why.empty() ? 0 : 1;
}

}  // namespace quorlin
