#include "app/preview.h"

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
  }
  void row(screen::Row cells) override {
    if (ended_) return;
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
    const int key = readKey(streams_.in);
    if (key == 'q' || key == 'Q' || key == kEscapeKey || key == kNoKey) ended_ = true;
  }
  void pageEnd() override {}

  void flush() {
    sendBytes(streams_.out, out_);
    out_.clear();
  }
  bool ended() const { return ended_; }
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
};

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
  if (refused || openForReading("News.Ans", file) != kNoError) {
    if (!refused) words = lastHostErrorText();
    const std::string directory = currentDirectoryName();
    sendBytes(streams.err, std::string("quorlin: cannot ") + (refused ? "show" : "open") + " News.Ans" +
                               (directory.empty() ? "" : " in " + directory) + ": " + words + "\n");
    return 1;
  }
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
    if (readBlock(file, block->data(), block->size(), got) != kNoError) {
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
  sendBytes(streams.err, why + screenWarningLines(screen.warnings()));
  return why.empty() ? 0 : 1;
}

}  // namespace quorlin
