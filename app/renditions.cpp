#include "app/renditions.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "screen/caller_screen.h"
#include "screen/renditions.h"
#include "textio/file_names.h"
#include "textio/host_file.h"

namespace quorlin {
namespace {

// The files of a run, which no rendition may take the place of, and what
// the run does with each.
constexpr struct {
  std::string_view name;
  std::string_view use;
} kNewsFiles[] = {
    {"News.TXT", "which the run reads"},
    {"News.Ans", "which the run writes"},
    {"Head.Ans", "which the run reads"},
};

// A rendition asked for: its option, and the FILE named after it.
struct Asked {
  std::string_view option;
  const std::string* file;
};

std::vector<Asked> askedIn(const CompileOptions& options) {
  std::vector<Asked> asked;
  if (!options.html.empty()) asked.push_back({"--html", &options.html});
  if (!options.utf8.empty()) asked.push_back({"--utf8", &options.utf8});
  return asked;
}

// Whether two places are one file: the same file where both lead to one,
// or the same name (whatever its letter case, as the tool finds its files)
// in the same directory, whether or not a file is there yet.
bool samePlace(const PathPlace& a, const PathPlace& b) {
  if (a.exists && b.exists && a.file == b.file) return true;
  return a.directoryExists && b.directoryExists && a.directory == b.directory &&
         equalFolded(a.lastPart, b.lastPart);
}

// Where the entry `name` of the current directory leads, found as the
// run finds it.
PathPlace placeOfEntry(std::string_view name) {
  std::optional<std::string> found;
  findEntry(name, found);
  return placeOf(found ? *found : std::string(name));
}

// Bytes to the new file of a replacement, a block at a time. The first
// failure is kept; nothing is written after it.
class FileSink final : public screen::ByteSink {
 public:
  explicit FileSink(HostFile file) : file_(file) {}
  void write(std::string_view bytes) override {
    if (!why_.empty()) return;
    if (buffer_.empty() && bytes.size() >= kBlock) {
      // A whole block or more, as the renditions hand theirs on: written
      // as it lies rather than copied first.
      put(bytes);
      return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) flush();
  }
  void flush() {
    if (!why_.empty() || buffer_.empty()) return;
    put(buffer_);
    buffer_.clear();
  }
  const std::string& why() const { return why_; }

 private:
  void put(std::string_view bytes) {
    if (writeBlock(file_, bytes.data(), bytes.size()) != kNoError) {
      why_ = lastHostErrorText();
      if (why_.empty()) why_ = "the write failed";
    }
  }
  static constexpr std::size_t kBlock = 64 * 1024;
  HostFile file_;
  std::string buffer_;
  std::string why_;  // empty while every write succeeded
};

// The bytes of the file `name`, a block at a time, to `each`; the cause
// in words when it cannot be read.
template <typename Each>
std::string readBlocks(std::string_view name, Each&& each) {
  HostFile file;
  if (openForShowing(name, file) != kNoError) return lastHostErrorText();
  std::string why;
  auto block = std::make_unique<std::array<unsigned char, 64 * 1024>>();
  for (;;) {
    std::size_t got = 0;
    if (readShownBlock(file, block->data(), block->size(), got) != kNoError) {
      why = lastHostErrorText();
      break;
    }
    if (got == 0) break;
    each(std::span<const unsigned char>(block->data(), got));
  }
  closeFile(file);
  return why;
}

// The bytes of News.Ans, read back, to `each`; the cause in words when
// they cannot be.
template <typename Each>
std::string readNews(Each&& each) {
  // Read back only from a regular file: a device or a pipe would not give
  // the bytes just written again, or would wait for a writer.
  const PathPlace news = placeOfEntry("News.Ans");
  if (!news.exists || news.kind != FileKind::kRegular) return "News.Ans is not a file that can be read back";
  const std::string why = readBlocks("News.Ans", each);
  return why.empty() ? why : "cannot read News.Ans back: " + why;
}

// Feeds News.Ans to `screen` through `each`; the cause in words when it
// cannot be read.
template <typename Each>
std::string readNewsInto(screen::CallerScreen& screen, Each&& each) {
  const std::string why = readNews([&](std::span<const unsigned char> bytes) { each(screen, bytes); });
  screen.finish();
  return why;
}

// Why the file a rendition is about to be renamed over, `target` (links
// followed), must not be: one of the run's files as they are now, News.Ans
// written (a link that led nowhere before the compile may lead to it now),
// or a rendition written before (`written`). Empty when it may.
std::string landsOnRunFile(const std::string& target, const std::vector<PathPlace>& written) {
  const PathPlace place = placeOf(target);
  for (const auto& news : kNewsFiles) {
    if (samePlace(place, placeOfEntry(news.name))) {
      return "it is " + std::string(news.name) + ", " + std::string(news.use) + ", and is left as it was";
    }
  }
  for (const PathPlace& other : written) {
    if (samePlace(place, other)) return "it is the file the other rendition was just written to";
  }
  return {};
}

// Writes one rendition of News.Ans over the file at `path` itself, where one
// step cannot replace it (`cause`) but a write in place keeps what that
// would lose (its owner, group, attributes). The cause in words when it
// cannot be written.
template <typename Rendition, typename Make, typename Feed>
std::string writeInPlace(const std::string& path, const std::string& cause, Make&& make, Feed&& feed,
                         std::vector<screen::ScreenWarning>& warnings, std::vector<PathPlace>& written,
                         std::string& note) {
  if (std::string why = landsOnRunFile(path, written); !why.empty()) return why;
  note = "quorlin: cannot replace " + path + " in one step: " + cause + "; it is written in place\n";
  HostFile file;
  if (openExistingForWriting(path, file) != kNoError || !file.isOpen()) {
    return cause + "; and it cannot be written in place: " + lastHostErrorText();
  }
  if (cutToZero(file) != kNoError) {
    std::string why = "cannot cut it to write it in place: " + lastHostErrorText();
    closeFile(file);
    return why;
  }
  FileSink bytes(file);
  Rendition rendition = make(bytes);
  screen::CallerScreen screen(rendition);
  std::string why = readNewsInto(
      screen, [&](screen::CallerScreen& s, std::span<const unsigned char> b) { feed(rendition, s, b); });
  rendition.finish();
  bytes.flush();
  if (why.empty()) why = bytes.why();
  if (closeFile(file) != kNoError && why.empty()) why = lastHostErrorText();
  if (!why.empty()) return why;
  written.push_back(placeOf(path));
  warnings = screen.warnings();
  return {};
}

// Writes one rendition of News.Ans to `path`: made by `make` on the file's
// bytes, drawn (the bytes going through `feed`), then finished. The cause
// in words when it cannot be, and the screen's warnings into `warnings`.
// Never over a file of the run, nor over one of `written`, to which the
// file written is added.
template <typename Rendition, typename Make, typename Feed>
std::string writeOne(const std::string& path, Make&& make, Feed&& feed, std::vector<screen::ScreenWarning>& warnings,
                     std::vector<PathPlace>& written, std::string& note) {
  Replacement replacement;
  HostFile file;
  std::string why;
  if (!beginReplacementAt(path, replacement, file, why)) {
    if (!replacement.inPlaceInstead) return why;
    return writeInPlace<Rendition>(path, why, make, feed, warnings, written, note);
  }
  why = landsOnRunFile(replacement.target, written);
  if (!why.empty()) {
    abandonReplacement(file, replacement);
    return why;
  }
  noteAtStop("quorlin: " + path + " is left as it was\n");
  FileSink bytes(file);
  Rendition rendition = make(bytes);
  screen::CallerScreen screen(rendition);
  why = readNewsInto(screen,
                     [&](screen::CallerScreen& s, std::span<const unsigned char> b) { feed(rendition, s, b); });
  rendition.finish();
  bytes.flush();
  if (why.empty()) why = bytes.why();
  // Checked again as it is put in place: what the path leads to may have
  // changed while it was drawn.
  if (why.empty()) why = landsOnRunFile(replacement.target, written);
  if (!why.empty()) {
    abandonReplacement(file, replacement);
    noteAtStop({});
    return why;
  }
  const ErrorNumber failed = finishReplacement(file, replacement);
  noteAtStop({});
  if (failed != kNoError) return lastHostErrorText();
  written.push_back(placeOf(replacement.target));
  warnings = screen.warnings();
  return {};
}

// The sysop's style sheet for the page, as a style element holds it: the
// line ends as the page's parser reads them (LF), without a byte order
// mark; the cause in words when it cannot be read or put in a page.
std::string readStyleSheet(const std::string& path, std::string& style) {
  constexpr std::size_t kMostStyle = 1024 * 1024;
  bool afterCr = false;
  std::string why = readBlocks(path, [&](std::span<const unsigned char> bytes) {
    for (const unsigned char c : bytes) {
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (style.size() <= kMostStyle) style += c == '\r' ? '\n' : static_cast<char>(c);
    }
  });
  if (!why.empty()) return "cannot read " + path + ": " + why;
  if (style.starts_with("\xEF\xBB\xBF")) style.erase(0, 3);
  if (style.size() > kMostStyle) return "the style sheet " + path + " is over 1 MiB";
  std::string folded = style;
  for (char& c : folded) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (folded.find("</style") != std::string::npos) {
    return "the style sheet " + path + " holds \"</style\", which would end it in the page";
  }
  return {};
}

}  // namespace

std::string screenWarningLines(const std::vector<screen::ScreenWarning>& warnings) {
  std::string lines;
  for (const screen::ScreenWarning& w : warnings) {
    lines += "quorlin: warning: News.Ans byte " + std::to_string(w.offset) + ": " + w.what;
    if (w.count > 1) lines += " (" + std::to_string(w.count) + " times)";
    lines += '\n';
  }
  return lines;
}

std::string pageTitle(const CalendarDate& date) {
  auto digits = [](int value, int count) {
    std::string text(static_cast<std::size_t>(count), '0');
    for (int k = count - 1; k >= 0 && value > 0; --k, value /= 10) text[static_cast<std::size_t>(k)] += value % 10;
    return text;
  };
  return "News of the board, compiled " + digits(date.year, 4) + "-" + digits(date.month, 2) + "-" +
         digits(date.day, 2);
}

std::string renditionRefusal(const CompileOptions& options) {
  const std::vector<Asked> asked = askedIn(options);
  std::vector<PathPlace> places;
  for (const Asked& a : asked) {
    const PathPlace place = placeOf(*a.file);
    for (const auto& news : kNewsFiles) {
      if (samePlace(place, placeOfEntry(news.name))) {
        return "quorlin: " + std::string(a.option) + " " + *a.file + " is " + std::string(news.name) + ", " +
               std::string(news.use) + ": the rendition needs a file of its own\n";
      }
    }
    places.push_back(place);
  }
  if (places.size() == 2 && samePlace(places[0], places[1])) {
    return "quorlin: --html " + options.html + " and --utf8 " + options.utf8 +
           " name one file: each rendition needs a file of its own\n";
  }
  return {};
}

int writeRenditions(Console& console, const CompileOptions& options, const Clock& clock) {
  const std::vector<Asked> asked = askedIn(options);
  if (asked.empty()) return 0;
  // A signal while a new file is being written removes it. One file is
  // written at a time, so that one is all there is to remove.
  removeUnfinishedFilesAtStop();
  int status = 0;
  std::vector<screen::ScreenWarning> warnings;
  std::vector<PathPlace> written;
  for (const Asked& a : asked) {
    std::string why;
    std::string note;  // a write in place instead of a replacement, and why
    if (a.file == &options.html) {
      const std::string title = options.title.empty() ? pageTitle(clock.date()) : options.title;
      std::string style;
      if (!options.css.empty()) why = readStyleSheet(options.css, style);
      const std::string_view language = options.language.empty() ? std::string_view("en") : options.language;
      const screen::PageSettings settings{title, language, style};
      // The list of articles at the top, from a first reading of the news.
      auto listed = [&](screen::HtmlRendition& page) {
        screen::ArticleOpenings openings;
        const std::string unread = readNews([&](std::span<const unsigned char> bytes) {
          while (!bytes.empty()) {
            bytes = bytes.subspan(openings.read(bytes));
            if (openings.found()) page.listArticle(openings.subject());
          }
        });
        static_cast<void>(unread);  // the second reading names the cause
      };
      screen::ArticleOpenings openings;
      auto feedOpenings = [&](screen::HtmlRendition& page, screen::CallerScreen& s,
                              std::span<const unsigned char> bytes) {
        while (!bytes.empty()) {
          const std::size_t read = openings.read(bytes);
          s.feed(bytes.first(read));
          bytes = bytes.subspan(read);
          if (openings.found()) page.articleBegins(openings.subject());
        }
      };
      if (why.empty()) {
        why = writeOne<screen::HtmlRendition>(
            *a.file,
            [&](screen::ByteSink& out) {
              screen::HtmlRendition page(out, settings);
              listed(page);
              return page;
            },
            feedOpenings, warnings, written, note);
      }
    } else {
      why = writeOne<screen::Utf8Rendition>(
          *a.file, [](screen::ByteSink& out) { return screen::Utf8Rendition(out); },
          [](screen::Utf8Rendition&, screen::CallerScreen& s, std::span<const unsigned char> bytes) { s.feed(bytes); },
          warnings, written, note);
    }
    console.writeDiagnostic(note);
    if (!why.empty()) {
      console.writeDiagnostic("quorlin: cannot write " + *a.file + ": " + why + "\n");
      status = 1;
    }
  }
  // The same screen for each rendition: its warnings once.
  console.writeDiagnostic(screenWarningLines(warnings));
  return status;
}

}  // namespace quorlin
