#include "app/preview.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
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
// A board's new page: cleared in the plain colour, the cursor at home.
constexpr std::string_view kNewPage = "\x1b[0m\x1b[2J\x1b[H";

// The pages drawn on the terminal as they come, and the wait at each pause.
class TerminalPages final : public screen::ScreenSink {
 public:
  explicit TerminalPages(TerminalStreams streams) : streams_(streams) {}

  void pageStart(int) override {
    if (ended_) return;
    out_ += kNewPage;
    current_ = {};
    rowsOnPage_ = 0;
  }
  void row(screen::Row cells) override {
    if (ended_) return;
    ++rowsOnPage_;
    // The whole row from column 0: a pause may have shown part of it.
    out_ += '\r';
    appendUtf8Row(cells, current_, out_);
    // The plain colour before the line end, so that a scrolled-in row is
    // blank as on the board.
    if (!(current_ == screen::Colour{})) {
      out_ += "\x1b[0m";
      current_ = {};
    }
    out_ += "\r\n";
    if (out_.size() >= 16 * 1024) flush();
  }
  void pause(screen::Row soFar) override {
    if (ended_) return;
    out_ += '\r';
    appendUtf8Row(soFar, current_, out_);
    flush();
    tallestShown_ = std::max(tallestShown_, rowsOnPage_ + 1);
    const int key = readKey(streams_.in);
    if (key == 'q' || key == 'Q' || key == kEscapeKey || key == kNoKey) ended_ = true;
  }
  void pageEnd() override {}

  void flush() {
    sendBytes(streams_.out, out_);
    out_.clear();
  }
  bool ended() const { return ended_; }
  // The most rows a page had on the screen while it waited for a key.
  int tallestShown() const { return tallestShown_; }
  // The cursor to the start of a line of its own, where a pause left it
  // within a row.
  void endLine() {
    if (ended_) out_ += "\x1b[0m\r\n";
  }

 private:
  TerminalStreams streams_;
  std::string out_;
  screen::Colour current_;
  bool ended_ = false;  // q or Esc: nothing more is drawn
  int rowsOnPage_ = 0;  // rows handed on since the page began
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

  TerminalPages pages(streams);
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
  }
  closeFile(file);
  // Ended at a pause: the shell's prompt goes below the row shown.
  pages.endLine();
  pages.flush();
  giveBackTerminal();
  sendBytes(streams.err, why + screenWarningLines(screen.warnings()) +
                             smallTerminalLines(columns, rows, pages.tallestShown()));
  return why.empty() ? 0 : 1;
}

}  // namespace quorlin
