#include "app/driver.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "app/status_screen.h"
#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/line_scanner.h"
#include "news/palette.h"
#include "textio/fatal_error.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin {
namespace {

// The location of a failure: one base for the run, and a call site for
// every call the driver makes, so the report tells which step failed.
constexpr std::uint16_t kBase = 0x1C7A;

enum class CallSite : std::uint16_t {
  kShowStart = 0x0016,
  kOpenNews = 0x0034,
  kOpenAns = 0x004B,
  kAtEnd = 0x0062,
  kReadLine = 0x0071,
  kScanLine = 0x0087,
  kFooter = 0x009E,
  kShowDone = 0x00B2,
  kCloseAll = 0x00C9,
};

struct Channels {
  TextInput news;
  TextOutput ans;
};

// The fatal path after the failure `number`: the report, then every
// channel closed (a failing close adds a report of its own and closing goes
// on), then the key prompt when the user sits at the console.
int endWithError(Console& console, Channels& channels, ErrorNumber number, CallSite site) {
  const Location where{kBase, static_cast<std::uint16_t>(site)};
  console.writeReport(reportLine(number, where));
  for (;;) {
    try {
      closeAll(channels.ans, channels.news);
      break;
    } catch (const FatalError& again) {
      console.writeReport(reportLine(again.number(), where));
    }
  }
  if (console.inputIsTerminal() && console.outputIsTerminal()) console.awaitKey();
  console.restore();
  return 255;
}

}  // namespace

int runCompile(Console& console, const Clock& clock) {
  CallSite site = CallSite::kShowStart;
  Channels channels;
  try {
    StatusScreen screen(console);
    screen.showStart();

    const Palette palette = buildPalette();
    CompileState state;
    ArticleFooter footer(palette, channels.ans, clock);
    ArticleHeader header(state, palette, channels.ans, footer);
    LineScanner scanner(state, palette, channels.ans, header);

    site = CallSite::kOpenNews;
    channels.news.open("News.TXT");
    site = CallSite::kOpenAns;
    channels.ans.open("News.Ans", channels.news, "Head.Ans");
    std::string line;
    for (;;) {
      site = CallSite::kAtEnd;
      if (channels.news.atEnd()) break;
      site = CallSite::kReadLine;
      const std::string_view text = channels.news.readLine(line);
      site = CallSite::kScanLine;
      scanner.scan(text);
    }
    site = CallSite::kFooter;
    footer.write();
    site = CallSite::kShowDone;
    screen.showDone();
    site = CallSite::kCloseAll;
    closeAll(channels.ans, channels.news);
  } catch (const FatalError& failure) {
    return endWithError(console, channels, failure.number(), site);
  } catch (const std::bad_alloc&) {
    return endWithError(console, channels, kOutOfMemory, site);
  } catch (const std::length_error&) {
    return endWithError(console, channels, kOutOfStringSpace, site);
  }
  console.restore();
  return 0;
}

}  // namespace quorlin
