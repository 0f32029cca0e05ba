#include "app/driver.h"

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/diagnosis.h"
#include "app/process_start.h"
#include "app/status_screen.h"
#include "app/terminal.h"
#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/line_run.h"
#include "news/line_scanner.h"
#include "news/palette.h"
#include "textio/current_directory.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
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

// What one compile shows of itself.
enum class Showing {
  kScreen,      // the status screen, and a failure's report on standard output
  kErrorsOnly,  // a check: nothing on the screen or standard output; the
                // report, its cause and the warnings on standard error
  kNothing,     // a check whose outcome only decides what comes next
};

// One compile: what it shows, and where the bytes of News.Ans go.
struct Pass {
  Showing showing = Showing::kScreen;
  TextOutput::Destination destination = TextOutput::Destination::kInPlace;
  const Replacement* replacement = nullptr;  // with kReplacement: made, and its new file open
  HostFile newFile;
  // A night that loses text of the news puts nothing in place (--atomic).
  bool refuseTextLoss = false;
  // The board's own pause code, and its byte 1 escaped (--board synchronet).
  bool escapeByteOne = false;
};

Pass passOf(Showing showing, TextOutput::Destination destination) {
  Pass pass;
  pass.showing = showing;
  pass.destination = destination;
  return pass;
}

struct Outcome {
  int status = 0;  // 0, 1 after a night refused for the text it loses, or 255 after a failure
  bool warned = false;
  std::string textLoss;  // what of the text seen loses text (TextCensus::textLoss)
};

// How far the run got, for the words of a failure.
struct Progress {
  std::size_t linesRead = 0;  // of News.TXT
  std::string_view line;      // the last line read, valid until the next read
};

void noteNewsText(TextCensus& census, const TextInput& news) {
  census.noteNews(news.sawLf(), news.sawCr(), news.encoding(), news.firstLfLine(), news.ansi());
}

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

// Closes every channel still open after a failure; a close that fails too
// is told, and closing goes on with the rest.
template <typename Tell>
void closeTelling(Channels* channels, Tell&& tell) {
  while (channels != nullptr) {
    try {
      closeAll(channels->ans, channels->news);
      break;
    } catch (const FatalError& again) {
      tell(again);
    }
  }
}

// The fatal path after `failure`: the report, then every channel closed (a
// failing close adds a report of its own and closing goes on), then the key
// prompt when the user sits at the console. Each report's cause in words
// goes to standard error right after it, or, at the console, once the
// terminal has been given back, below whatever the run left on the screen;
// the warnings of what the run saw follow last.
// `channels` is null when the failure was that there was no memory for them.
// `newFile` is the new file of a replacement that the channel on News.Ans
// has not taken yet, or none.
Outcome endWithError(Console& console, Channels* channels, const FatalError& failure, CallSite site,
                     const Progress& progress, TextCensus& census, const Pass& pass, HostFile& newFile) {
  const Location where{kBase, static_cast<std::uint16_t>(site)};
  // A replacement puts nothing in place once the run has failed.
  if (newFile.isOpen()) abandonReplacement(newFile, *pass.replacement);
  if (channels != nullptr) channels->ans.abandon();
  if (pass.showing != Showing::kScreen) {
    // A check: what a run would report, in the lines of standard error.
    std::string words;
    auto tell = [&](const FatalError& what) {
      std::string report = reportLine(what.number(), where);
      while (!report.empty() && (report.front() == '\r' || report.front() == '\n')) report.erase(0, 1);
      while (!report.empty() && (report.back() == '\r' || report.back() == '\n')) report.pop_back();
      words += "quorlin: " + report + "\n" + diagnosisOf(what, site, progress);
    };
    tell(failure);
    closeTelling(channels, tell);
    if (channels != nullptr) noteNewsText(census, channels->news);
    const std::string warnings = census.warnings(hostAdviceStyle());
    if (pass.showing == Showing::kErrorsOnly) console.writeDiagnostic(words + warnings);
    return {255, !warnings.empty(), {}};
  }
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
  closeTelling(channels, tell);
  // Only a run that writes in place leaves a News.Ans of its own.
  if (pass.destination != TextOutput::Destination::kInPlace) {
    const std::string kept = "quorlin: News.Ans is left as it was\n";
    if (holdBack) {
      heldBack += kept;
    } else {
      console.writeDiagnostic(kept);
    }
  }
  if (console.inputIsTerminal() && console.outputIsTerminal()) console.awaitKey();
  console.restore();
  if (holdBack) console.writeDiagnostic(heldBack);
  if (channels != nullptr) noteNewsText(census, channels->news);
  const std::string warnings = census.warnings(hostAdviceStyle());
  console.writeDiagnostic(warnings);
  return {255, !warnings.empty(), {}};
}

// Opens the channel on News.Ans for `pass`, handing it the new file of a
// replacement. Kept out of the compile's loop, whose code it would crowd.
[[gnu::noinline]] void openAns(TextOutput& ans, const TextInput& news, const Pass& pass, HostFile& newFile) {
  if (pass.destination == TextOutput::Destination::kInPlace) {
    ans.open("News.Ans", news, "Head.Ans");
  } else {
    ans.openFor(pass.destination, "News.Ans", news, "Head.Ans", pass.replacement, std::exchange(newFile, {}));
  }
}

// The words of a night refused for what it loses: the old News.Ans stays.
std::string refusedNight(const std::string& loss) {
  return "quorlin: News.Ans is left as it was: the news would lose text (" + loss + ")\n";
}

Outcome compile(Console& console, const Clock& clock, const Pass& given) {
  // Once held bytes go in place, a failure leaves a News.Ans of the run's
  // own, as a plain run's does.
  Pass pass = given;
  CallSite site = CallSite::kShowStart;
  std::unique_ptr<Channels> channels;
  Progress progress;
  CompileState state;
  // A check also tells of an article taller than the callers' screen.
  if (pass.showing == Showing::kErrorsOnly) state.census.watchArticleHeight();
  // The new file of a replacement, until the channel on News.Ans has it.
  HostFile newFile = pass.newFile;
  auto fail = [&](const FatalError& failure) {
    return endWithError(console, channels.get(), failure, site, progress, state.census, pass, newFile);
  };
  const bool shown = pass.showing == Showing::kScreen;
  try {
    StatusScreen screen(console);
    if (shown) screen.showStart();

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

    news.numberLinesBy(progress.linesRead);
    state.census.countLinesBy(progress.linesRead);
    news.open("News.TXT");
    site = CallSite::kOpenAns;
    openAns(ans, news, pass, newFile);
    if (pass.escapeByteOne) ans.escapeByteOne();
    ByteMarks& brackets = channels->brackets;
    brackets.byte = '[';
    // A body line within the screen in bytes is within it in columns,
    // unless it holds a tab or an escape of its own; the escape bytes the
    // scanner counts tell that, and the colour tags with no code.
    news.flagControlsIn(state.lineControls, TextCensus::kMayHoldControls);
    auto noteColumns = [&] {
      if (state.bodyEscapeBytes >= TextCensus::kNoColourCode) [[unlikely]] {
        state.lineControls = 0;
        state.census.noteBodyLine(state.bodyLine(), state.bodyEscapeBytes, progress.linesRead);
      } else if (state.bodyLength > state.census.quietColumns()) {
        state.census.noteBody(state.bodyColumns(), progress.linesRead);
      }
    };
    LineRun run(scanner, state, news, ans);
    // The common lines go where the walk over the bytes read meets them:
    // nothing can fail there but the reading of the next block for a line
    // and the writing of their body lines. Any other line is read and
    // scanned one by one, once the end test has found a byte of it.
    site = CallSite::kScanLine;
    auto reading = [&](auto&& read) {
      // The next block, for the line being read: read as readLine reads
      // it, the lines before it counted.
      site = CallSite::kReadLine;
      ++progress.linesRead;
      read();
      --progress.linesRead;
      site = CallSite::kScanLine;
    };
    auto more = [&] {
      site = CallSite::kAtEnd;
      const bool more = !news.atEnd();
      site = CallSite::kScanLine;
      return more;
    };
    auto other = [&] {
      site = CallSite::kReadLine;
      ++progress.linesRead;
      progress.line = news.readLineAfterCheck(&brackets);
      site = CallSite::kScanLine;
      scanner.scanRead(progress.line, brackets);
      noteColumns();
    };
    // The lines before the first article first, whose text the census
    // looks for, then the rest. The few lines of the first walk that are
    // not its own are scanned through the scanner's other entry, which
    // gives the same bytes: scanRead stays in the one walk that needs it
    // fast.
    bool ended = false;
    if (!state.census.preambleSeen()) {
      ended = run.putAll<true>(progress.linesRead, progress.line, reading, more, [&] {
        site = CallSite::kReadLine;
        ++progress.linesRead;
        progress.line = news.readLineAfterCheck(&brackets);
        site = CallSite::kScanLine;
        scanner.scan(progress.line, brackets);
        noteColumns();
      });
    }
    if (!ended) run.putAll<false>(progress.linesRead, progress.line, reading, more, other);
    site = CallSite::kFooter;
    footer.write();
    // A run that wants to know what it lost looks past a Ctrl-Z that ended
    // the text; a plain run reads nothing after it.
    if (pass.refuseTextLoss || pass.showing == Showing::kErrorsOnly) {
      site = CallSite::kAtEnd;
      if (news.textAfterCtrlZ()) state.census.noteTextAfterEnd(progress.linesRead);
      site = CallSite::kFooter;
    }
    if (pass.refuseTextLoss) {
      noteNewsText(state.census, news);
      if (std::string loss = state.census.textLoss(); !loss.empty()) {
        // Nothing goes in place: the new file goes, the inputs are closed.
        ans.abandon();
        site = CallSite::kCloseAll;
        closeAll(ans, news);
        console.restore();
        const std::string warnings = state.census.warnings(hostAdviceStyle());
        console.writeDiagnostic(warnings + refusedNight(loss));
        return {1, true, std::move(loss)};
      }
    }
    if (pass.destination == TextOutput::Destination::kHeld) {
      // The compile checked, held whole: now written in place, News.TXT
      // still open so that the refusals of a run hold.
      site = CallSite::kCloseAll;
      ans.close();
      const std::string bytes = ans.takeHeld();
      site = CallSite::kOpenAns;
      ans.open("News.Ans", news, "Head.Ans");
      // Opened, nothing cut yet; from the first write on News.Ans is no
      // longer as it was.
      noteAtStop({});
      pass.destination = TextOutput::Destination::kInPlace;
      // Already escaped as it was held.
      ans.keepByteOne();
      site = CallSite::kCloseAll;
      ans.write(bytes);
      ans.close();
    }
    site = CallSite::kShowDone;
    if (shown) screen.showDone();
    site = CallSite::kCloseAll;
    closeAll(ans, news);
  } catch (const FatalError& failure) {
    return fail(failure);
  } catch (const std::bad_alloc&) {
    return fail(FatalError(kOutOfMemory));
  } catch (const std::length_error&) {
    return fail(FatalError(kOutOfStringSpace));
  }
  console.restore();
  // What the run saw that deserves a word, once the screen is given back.
  state.census.noteEnd(progress.linesRead);
  noteNewsText(state.census, channels->news);
  const std::string warnings = state.census.warnings(hostAdviceStyle());
  if (pass.showing != Showing::kNothing) console.writeDiagnostic(warnings);
  return {0, !warnings.empty(), state.census.textLoss()};
}

}  // namespace

int runCompile(Console& console, const Clock& clock, const CompileOptions& options) {
  using Destination = TextOutput::Destination;
  const bool escape = options.board == Board::kSynchronet;
  auto passOf = [&](Showing showing, Destination destination) {
    Pass pass = quorlin::passOf(showing, destination);
    pass.escapeByteOne = escape;
    return pass;
  };
  if (options.check) {
    // Only what would lose text is worth a night: the rest is cosmetic.
    const Outcome outcome = compile(console, clock, passOf(Showing::kErrorsOnly, Destination::kNowhere));
    return outcome.status != 0 ? outcome.status : !outcome.textLoss.empty() ? 1 : 0;
  }
  if (!options.atomic) return compile(console, clock, passOf(Showing::kScreen, Destination::kInPlace)).status;

  // A signal from here on removes the new file and says the old one stays.
  removeUnfinishedFilesAtStop();
  noteAtStop("quorlin: News.Ans is left as it was\n");
  Replacement replacement;
  HostFile newFile;
  std::string why;
  if (beginReplacement("News.Ans", replacement, newFile, why)) {
    Pass pass = passOf(Showing::kScreen, Destination::kReplacement);
    pass.replacement = &replacement;
    pass.newFile = newFile;
    pass.refuseTextLoss = true;
    const int status = compile(console, clock, pass).status;
    noteAtStop({});
    return status;
  }
  // Without a replacement, the compile is held whole and written in place
  // only once it has succeeded: a failure found first leaves News.Ans
  // whole; what can still fail while it is written (a full disk) leaves it
  // cut short.
  const std::string fallback = "quorlin: cannot replace News.Ans in one step: " + why +
                               "; the news is checked first, and News.Ans written in place only if it passes\n";
  const bool atTerminal = console.outputIsTerminal();
  if (!atTerminal) console.writeDiagnostic(fallback);
  Pass run = passOf(Showing::kScreen, Destination::kHeld);
  run.refuseTextLoss = true;
  const int status = compile(console, clock, run).status;
  noteAtStop({});
  if (atTerminal) console.writeDiagnostic(fallback);
  return status;
}

}  // namespace quorlin
