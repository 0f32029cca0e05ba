#include "app/driver.h"

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "app/diagnosis.h"
#include "app/status_screen.h"
#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/line_scanner.h"
#include "news/palette.h"
#include "textio/current_directory.h"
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

// The two channels of the run and the marks of each line read, all too
// large for the stack: allocated once, at the start of the compile.
struct Channels {
  TextInput news;
  TextOutput ans;
  ByteMarks brackets;  // where each line's tags may end, found as it is read
};

// How far the run got, for the words of a failure.
struct Progress {
  std::size_t linesRead = 0;  // of News.TXT
  std::string_view line;      // the last line read, valid until the next read
};

RunStep stepOf(CallSite site) {
  switch (site) {
    case CallSite::kShowStart:
      return RunStep::kStart;
    case CallSite::kOpenNews:
      return RunStep::kOpenNews;
    case CallSite::kOpenAns:
      return RunStep::kOpenAns;
    case CallSite::kAtEnd:
    case CallSite::kReadLine:
      return RunStep::kReadNews;
    case CallSite::kScanLine:
      return RunStep::kScanLine;
    case CallSite::kFooter:
    case CallSite::kShowDone:
    case CallSite::kCloseAll:
      break;
  }
  return RunStep::kFinish;
}

std::string diagnosisOf(const FatalError& failure, CallSite site, const Progress& progress) {
  // The end test looks at the first byte of the next line.
  const std::size_t lineNumber = site == CallSite::kAtEnd ? progress.linesRead + 1 : progress.linesRead;
  const std::string_view line = site == CallSite::kScanLine ? progress.line : std::string_view();
  const std::string directory = currentDirectoryName();
  const FailureFacts facts{failure.number(), failure.detail(), stepOf(site), lineNumber, line, directory};
  return diagnosis(facts);
}

// The fatal path after `failure`: the report, then every channel closed (a
// failing close adds a report of its own and closing goes on), then the key
// prompt when the user sits at the console. Each report's cause in words
// goes to standard error right after it, or, at the console, once the
// terminal has been given back, below whatever the run left on the screen;
// the warnings of what the run saw follow last.
// `channels` is null when the failure was that there was no memory for them.
int endWithError(Console& console, Channels* channels, const FatalError& failure, CallSite site,
                 const Progress& progress, TextCensus& census) {
  const Location where{kBase, static_cast<std::uint16_t>(site)};
  const bool holdBack = console.outputIsTerminal();
  std::string heldBack;
  auto tell = [&](const FatalError& what) {
    console.writeReport(reportLine(what.number(), where));
    const std::string words = diagnosisOf(what, site, progress);
    if (holdBack) {
      heldBack += words;
    } else {
      console.writeDiagnostic(words);
    }
  };
  tell(failure);
  while (channels != nullptr) {
    try {
      closeAll(channels->ans, channels->news);
      break;
    } catch (const FatalError& again) {
      tell(again);
    }
  }
  if (console.inputIsTerminal() && console.outputIsTerminal()) console.awaitKey();
  console.restore();
  if (holdBack) console.writeDiagnostic(heldBack);
  if (channels != nullptr) {
    census.noteNews(channels->news.sawLf(), channels->news.sawCr(), channels->news.encoding());
  }
  console.writeDiagnostic(census.warnings());
  return 255;
}

}  // namespace

int runCompile(Console& console, const Clock& clock) {
  CallSite site = CallSite::kShowStart;
  std::unique_ptr<Channels> channels;
  Progress progress;
  CompileState state;
  try {
    StatusScreen screen(console);
    screen.showStart();

    const Palette palette = buildPalette();

    // No memory for the channels fails the first open, with the screen
    // already showing the run. Their buffers are not cleared.
    site = CallSite::kOpenNews;
    channels = std::make_unique_for_overwrite<Channels>();
    TextInput& news = channels->news;
    TextOutput& ans = channels->ans;
    ArticleFooter footer(palette, ans, clock);
    ArticleHeader header(state, palette, ans, footer);
    LineScanner scanner(state, palette, ans, header);

    news.open("News.TXT");
    site = CallSite::kOpenAns;
    ans.open("News.Ans", news, "Head.Ans");
    ByteMarks& brackets = channels->brackets;
    brackets.byte = '[';
    // A body line within the screen in bytes is within it in columns.
    auto noteColumns = [&](std::size_t bytes, std::size_t columns) {
      if (bytes > TextCensus::kScreenColumns) state.census.noteBody(columns, progress.linesRead);
    };
    for (;;) {
      // Lines without a tag or a control byte go a run at a time: nothing
      // can fail there but the writing of their body lines. While a body
      // line fits in the waiting block it is put there directly, and the
      // count of lines and the room are kept here; both are handed back
      // before anything that can fail or write: a block that fills, and
      // any other line, which is read and scanned one by one.
      site = CallSite::kScanLine;
      std::size_t linesRead = progress.linesRead;
      TextOutput::LineRoom room = ans.lineRoom();
      news.readLines(
          LineScanner::kLongestPlain,
          [&](std::string_view line) {
            ++linesRead;
            const std::size_t length = LineScanner::kIndent + line.size();
            if (static_cast<std::size_t>(room.end - room.put) >= length + 2) {
              room.put = LineScanner::putPlain(room.put, line);
            } else {
              ans.endLines(room);
              progress.linesRead = linesRead;
              progress.line = line;
              scanner.writePlain(line);
              room = ans.lineRoom();
            }
            if (length > TextCensus::kScreenColumns) state.census.noteBody(length, linesRead);
          },
          [&] {
            ans.endLines(room);
            site = CallSite::kReadLine;
            progress.linesRead = ++linesRead;
            progress.line = news.readLineAfterCheck(&brackets);
            site = CallSite::kScanLine;
            scanner.scan(progress.line, brackets);
            noteColumns(state.bodyLength, state.bodyColumns());
            room = ans.lineRoom();
          });
      ans.endLines(room);
      progress.linesRead = linesRead;
      site = CallSite::kAtEnd;
      if (news.atEnd()) break;
    }
    site = CallSite::kFooter;
    footer.write();
    site = CallSite::kShowDone;
    screen.showDone();
    site = CallSite::kCloseAll;
    closeAll(ans, news);
  } catch (const FatalError& failure) {
    return endWithError(console, channels.get(), failure, site, progress, state.census);
  } catch (const std::bad_alloc&) {
    return endWithError(console, channels.get(), FatalError(kOutOfMemory), site, progress, state.census);
  } catch (const std::length_error&) {
    return endWithError(console, channels.get(), FatalError(kOutOfStringSpace), site, progress, state.census);
  }
  console.restore();
  // What the run saw that deserves a word, once the screen is given back.
  state.census.noteNews(channels->news.sawLf(), channels->news.sawCr(), channels->news.encoding());
  console.writeDiagnostic(state.census.warnings());
  return 0;
}

}  // namespace quorlin
