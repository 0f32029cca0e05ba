// End to end: --html FILE and --utf8 FILE write the web page and the UTF-8
// copy of the News.Ans a run has just written, each renamed into place once
// whole; the run itself (its screen, standard output, News.Ans and status)
// stays a plain run's. A failed compile writes none, a FILE that is one of
// the run's files is refused before the compile, and a FILE that cannot be
// written is named on standard error with status 1. The UTF-8 copy is
// played through a terminal emulator and compared row for row with the
// caller's screen drawn from News.Ans.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/renditions.h"
#include "screen/caller_screen.h"
#include "screen/cp437_glyphs.h"
#include "screen/renditions.h"
#include "screen/screen_recorder.h"
#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/scratch_mount.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

std::string example(const char* name) { return readFile(std::string(sourceDir()) + "/examples/" + name); }

// The compile date of every end-to-end run.
const std::string kTitle = "News of the board, compiled 2026-12-22";

class StringSink final : public screen::ByteSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The renditions of `news` as the screen library makes them.
std::string htmlOf(std::string_view news) {
  StringSink out;
  screen::HtmlRendition html(out, screen::PageSettings{kTitle});
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(news.data()), news.size());
  // The list of articles, then the pages, each opening told as it is read.
  screen::ArticleOpenings listed;
  for (auto rest = bytes; !rest.empty();) {
    rest = rest.subspan(listed.read(rest));
    if (listed.found()) html.listArticle(listed.subject());
  }
  screen::CallerScreen screen(html);
  screen::ArticleOpenings openings;
  for (auto rest = bytes; !rest.empty();) {
    const std::size_t read = openings.read(rest);
    screen.feed(rest.first(read));
    rest = rest.subspan(read);
    if (openings.found()) html.articleBegins(openings.subject());
  }
  screen.finish();
  html.finish();
  return out.text;
}
std::string utf8Of(std::string_view news) {
  StringSink out;
  screen::Utf8Rendition utf8(out);
  screen::CallerScreen screen(utf8);
  screen.feed({reinterpret_cast<const unsigned char*>(news.data()), news.size()});
  screen.finish();
  utf8.finish();
  return out.text;
}

class Renditions : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    dir.write("News.TXT", example("News.TXT"));
    dir.write("Head.Ans", example("Head.Ans"));
  }
  // A plain run of the same files in a directory of its own: what every
  // run with the options must also give.
  RunResult plainRun(std::string& news) {
    ScratchDir plain;
    plain.write("News.TXT", dir.read("News.TXT"));
    plain.write("Head.Ans", dir.read("Head.Ans"));
    RunOptions options;
    options.directory = plain.path();
    options.frozenClock = kFrozenAt;
    const RunResult result = runQuorlin(options);
    news = plain.read("NEWS.ANS");
    return result;
  }
  RunResult runWith(std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    return run(options);
  }
};

TEST_F(Renditions, ACompileThatSucceededWritesThemBesideARunLeftAsItWas) {
  std::string news;
  const RunResult plain = plainRun(news);
  ASSERT_EQ(plain.exitStatus, 0);
  ASSERT_EQ(mkdir(dir.pathOf("www").c_str(), 0755), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string html;  // where each is found, relative to the directory
    std::string utf8;
  } cases[] = {
      {{"--html", "news.html"}, "news.html", ""},
      {{"--utf8=news.utf8"}, "", "news.utf8"},
      {{"--html=www/news.html", "--utf8", "www/news.utf8"}, "www/news.html", "www/news.utf8"},
      {{"--atomic", "--utf8", dir.pathOf("www/copy.ans"), "--html", dir.pathOf("page.htm")}, "page.htm",
       "www/copy.ans"},
  };
  for (const auto& c : cases) {
    const std::string label = c.arguments.front() + " " + c.arguments.back();
    // An older page is replaced.
    if (!c.html.empty()) dir.write(c.html, "yesterday's page");
    const RunResult result = runWith(c.arguments);
    EXPECT_EQ(result.exitStatus, 0) << label;
    EXPECT_TRUE(sameBytes(result.output, plain.output)) << label;
    EXPECT_EQ(result.errors, "") << label;
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), news)) << label;
    if (!c.html.empty()) {
      EXPECT_TRUE(sameBytes(dir.read(c.html), htmlOf(news))) << label;
    }
    if (!c.utf8.empty()) {
      EXPECT_TRUE(sameBytes(dir.read(c.utf8), utf8Of(news))) << label;
    }
  }
  // No new file is left beside them.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Head.Ans", "NEWS.ANS", "News.TXT", "news.html", "news.utf8",
                                                     "page.htm", "www"}));
  EXPECT_TRUE(dir.read("news.html").find("<title>" + kTitle + "</title>") != std::string::npos);
}

TEST_F(Renditions, AtATerminalTheScreenIsAPlainRunsScreen) {
  auto screenOfRun = [&](std::vector<std::string> arguments) {
    ScratchDir here;
    here.write("News.TXT", dir.read("News.TXT"));
    here.write("Head.Ans", dir.read("Head.Ans"));
    TerminalSession term;
    TerminalSession::Options options;
    options.directory = here.path();
    options.arguments = std::move(arguments);
    term.start(options);
    EXPECT_TRUE(term.waitForExit(10000));
    EXPECT_EQ(term.exitStatus(), 0);
    EXPECT_TRUE(term.cursorVisible());
    return term.screenText();
  };
  EXPECT_EQ(screenOfRun({"--html", "news.html", "--utf8", "news.utf8"}), screenOfRun({}));
}

// Body lines before any subject whose News.Ans is `size` bytes long.
std::string newsOfSize(std::size_t size) {
  const std::size_t kLine = 22;  // the indent and CR LF of each line
  std::size_t left = size - frozenFooter().size();
  std::string news;
  while (left > 60 + 2 * kLine) {
    news += std::string(60, 'n') + "\r\n";
    left -= 60 + kLine;
  }
  if (left <= 60 + kLine) return news + std::string(left - kLine, 'e') + "\r\n";
  const std::size_t rest = left - 2 * kLine;
  return news + std::string(rest / 2, 'e') + "\r\n" + std::string(rest - rest / 2, 'f') + "\r\n";
}

TEST_F(Renditions, ANewsAnsOfManyBlocksIsReadBackWhole) {
  for (const std::size_t size : {65535u, 65536u, 65537u, 2u * 65536u}) {
    dir.write("News.TXT", newsOfSize(size));
    const RunResult result = runWith({"--html", "news.html", "--utf8", "news.utf8"});
    EXPECT_EQ(result.exitStatus, 0) << size;
    const std::string news = dir.read("NEWS.ANS");
    ASSERT_EQ(news.size(), size);
    EXPECT_TRUE(sameBytes(dir.read("news.html"), htmlOf(news))) << size;
    EXPECT_TRUE(sameBytes(dir.read("news.utf8"), utf8Of(news))) << size;
  }
}

TEST_F(Renditions, AFailedCompileWritesNoneAndLeavesAnOldOneAsItWas) {
  unlink(dir.pathOf("Head.Ans").c_str());  // the first article's banner fails
  dir.write("news.html", "yesterday's page");
  const RunResult result = runWith({"--html", "news.html", "--utf8", "news.utf8"});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_TRUE(sameBytes(result.output, kStartBytes + report("File not found", "0087")));
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot open Head.Ans in " + directoryAsNamed(dir.path()) + ": " +
                                           hostWords(HostCause::kNoSuchFile) + "\n"));
  EXPECT_EQ(dir.read("news.html"), "yesterday's page");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"NEWS.ANS", "News.TXT", "news.html"}));
}

TEST_F(Renditions, AFileOfTheRunOrOneFileForBothIsRefusedBeforeTheCompile) {
  dir.write("News.Ans", "old news\r\n");
  ASSERT_EQ(symlink("News.TXT", dir.pathOf("link.html").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--html", "News.TXT"}, "quorlin: --html News.TXT is News.TXT, which the run reads"},
      {{"--utf8", "news.ans"}, "quorlin: --utf8 news.ans is News.Ans, which the run writes"},
      {{"--html=./HEAD.ANS"}, "quorlin: --html ./HEAD.ANS is Head.Ans, which the run reads"},
      {{"--html", dir.pathOf("News.Ans")}, "quorlin: --html " + dir.pathOf("News.Ans") + " is News.Ans"},
      {{"--utf8", "link.html"}, "quorlin: --utf8 link.html is News.TXT"},
      {{"--html", "page", "--utf8", "./PAGE"}, "quorlin: --html page and --utf8 ./PAGE name one file"},
      {{"--html", "News.TXT", "--check"}, "quorlin: --html News.TXT is News.TXT"},
  };
  const std::vector<std::string> before = dir.entries();
  for (const auto& c : cases) {
    const RunResult result = runWith(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.errors;
    EXPECT_EQ(result.output, "") << c.errors;
    EXPECT_TRUE(result.errors.starts_with(c.errors)) << escaped(result.errors);
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << escaped(result.errors);
    EXPECT_EQ(dir.read("News.Ans"), "old news\r\n") << c.errors;
    EXPECT_EQ(dir.entries(), before) << c.errors;
  }
}

TEST_F(Renditions, AMissingFileIsAUsageError) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--html"}, {"--utf8="}, {"--html", "--atomic"}, {"--utf8", "a", "--utf8", "b"}}) {
    const RunResult result = runWith(arguments);
    EXPECT_EQ(result.exitStatus, 2) << arguments.front();
    EXPECT_EQ(result.output, "") << arguments.front();
    EXPECT_TRUE(result.errors.starts_with("quorlin: " + arguments.front().substr(0, 6))) << escaped(result.errors);
    EXPECT_NE(result.errors.find("\nUsage: quorlin "), std::string::npos) << escaped(result.errors);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Head.Ans", "News.TXT"})) << arguments.front();
  }
}

TEST_F(Renditions, OneThatCannotBeWrittenIsNamedAndTheRunEndsWithStatusOne) {
  std::string news;
  const RunResult plain = plainRun(news);
  ASSERT_EQ(mkdir(dir.pathOf("closed").c_str(), 0555), 0);
  // The run without privileges writes News.Ans all the same.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  ASSERT_EQ(mkdir(dir.pathOf("page.html").c_str(), 0755), 0);
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
    bool unprivileged;  // root would write into the closed directory
  } cases[] = {
      {{"--html", "closed/news.html"},
       "quorlin: cannot write closed/news.html: " + hostWords(HostCause::kNoPermission) + "\n", true},
      {{"--utf8", "missing/news.utf8", "--html", "news.html"},
       "quorlin: cannot write missing/news.utf8: " +
           std::string(testingWindowsProgram() ? "Path not found" : "No such file or directory") + "\n",
       false},
      {{"--html", "page.html"}, "quorlin: cannot write page.html: it is a directory", false},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.arguments = c.arguments;
    options.unprivileged = c.unprivileged;
    const RunResult result = run(options);
    // wine, at the first runs in the prefix it makes for nobody, puts a
    // line of its own before the program's.
    const std::size_t own = result.errors.find("quorlin: ");
    const std::string errors = own == std::string::npos ? result.errors : result.errors.substr(own);
    EXPECT_EQ(result.exitStatus, 1) << c.errors;
    EXPECT_TRUE(sameBytes(result.output, plain.output)) << c.errors;
    EXPECT_TRUE(errors.starts_with(c.errors)) << escaped(errors);
    EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), news)) << c.errors;
  }
  EXPECT_EQ(readFile(dir.pathOf("news.html")), htmlOf(news)) << "the other one is written";
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"Head.Ans", "NEWS.ANS", "News.TXT", "closed", "news.html", "page.html"}));
}

TEST_F(Renditions, ThePagesTitleLanguageAndStyleSheetAreTheSysops) {
  std::string news;
  const RunResult plain = plainRun(news);
  // A style sheet saved on Windows: a byte order mark, CR LF line ends.
  dir.write("board.css", "\xEF\xBB\xBFpre{color:#55f}\r\n.f4{color:#55f}\r\n");
  const RunResult result =
      runWith({"--html", "news.html", "--title=Caf\xC3\xA9 news", "--lang", "fr", "--css", "board.css"});
  EXPECT_EQ(result.exitStatus, 0) << escaped(result.errors);
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), news));
  const std::string page = dir.read("news.html");
  EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
  // A Windows program gets its command line in the ANSI code page: what
  // is not UTF-8 there shows as U+FFFD.
  const std::string title = testingWindowsProgram() ? "Caf\xEF\xBF\xBD news" : "Caf\xC3\xA9 news";
  EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos) << escaped(page.substr(0, 600));
  const std::string style = "pre{color:#55f}\n.f4{color:#55f}\n";
  EXPECT_NE(page.find("<style>" + style + "</style>"), std::string::npos);
  EXPECT_NE(page.find(" 'sha256-" + screen::sha256Base64(style) + "';"), std::string::npos);
  // A style sheet that cannot be read, or would end its element early:
  // no page, and the run says why.
  dir.write("closing.css", "p{}</STYLE><script>alert(1)</script>");
  for (const auto& [css, why] : std::vector<std::pair<std::string, std::string>>{
           {"missing.css", "quorlin: cannot write page.html: cannot read missing.css: "},
           {"closing.css", "quorlin: cannot write page.html: the style sheet closing.css holds \"</style\""}}) {
    const RunResult refused = runWith({"--html", "page.html", "--css", css});
    const std::size_t own = refused.errors.find("quorlin: ");
    EXPECT_EQ(refused.exitStatus, 1) << css;
    EXPECT_TRUE(own != std::string::npos && refused.errors.substr(own).starts_with(why)) << escaped(refused.errors);
    EXPECT_TRUE(sameBytes(refused.output, plain.output)) << css;
    EXPECT_FALSE(dir.exists("page.html")) << css;
  }
}

TEST_F(Renditions, AFullDiskLeavesAnOldPageWholeAndNoNewFileBehind) {
  dir.write("News.TXT", newsOfSize(65536));  // a page of more than the disk takes
  std::string news;
  const RunResult plain = plainRun(news);
  ASSERT_EQ(mkdir(dir.pathOf("www").c_str(), 0755), 0);
  ScratchMount mount(dir.pathOf("www"), "16k");
  SKIP_UNLESS_MOUNTED(mount);
  dir.write("www/news.html", "yesterday's page");
  const RunResult result = runWith({"--html", "www/news.html"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(sameBytes(result.output, plain.output));
  EXPECT_TRUE(sameBytes(result.errors, "quorlin: cannot write www/news.html: " + hostWords(HostCause::kNoRoom) + "\n"));
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), news));
  EXPECT_EQ(dir.read("www/news.html"), "yesterday's page");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.pathOf("www"))) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"news.html"}) << "no new file left";
}

// A signal while a page is written ends the run as it ends a plain one,
// and the new file goes with it.
TEST_F(Renditions, ASignalWhileAPageIsWrittenLeavesNoNewFileAndTheOldPageWhole) {
  SKIP_FOR_WINDOWS_PROGRAM("a signal to wine ends wine, not the program by its console's events");
  ASSERT_TRUE(writeLongNews(dir.pathOf("News.TXT"), 16));
  dir.write("news.html", "yesterday's page");
  for (const int signal : {SIGTERM, SIGINT}) {
    // Sent once the new page has taken some of the news.
    bool writing = false;
    int status = 0;
    signalWhileWriting(
        dir, {"--html", "news.html"}, [](const std::string& name) { return name.starts_with(".news.html."); },
        signal, writing, status);
    EXPECT_TRUE(writing) << strsignal(signal) << ": the new page was never seen";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal) << ": status " << status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Head.Ans", "NEWS.ANS", "News.TXT", "news.html"}))
        << strsignal(signal);
    EXPECT_EQ(dir.read("news.html"), "yesterday's page") << strsignal(signal);
  }
}

TEST_F(Renditions, ACheckBesideThemWritesNothingAndSaysSo) {
  const RunResult result = runWith({"--check", "--html", "news.html", "--utf8=news.utf8"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "quorlin: --check writes no file: no web page or UTF-8 copy is made\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Head.Ans", "News.TXT"}));
}

TEST_F(Renditions, WhatTheScreenCannotShowIsWarnedOfOnStandardError) {
  dir.write("Head.Ans", "\x1b[?25l\x1b[1;33mBANNER\r\n");  // a banner that hides the cursor
  dir.write("News.TXT", "SUBJECT[One]\r\nfirst\r\nSUBJECT[Two]\r\nsecond\r\n");
  std::string news;
  const RunResult plain = plainRun(news);
  std::vector<screen::ScreenWarning> warnings;
  screen::screenOf(news, &warnings);
  ASSERT_EQ(warnings.size(), 1u);
  const RunResult result = runWith({"--utf8", "news.utf8", "--html", "news.html"});
  EXPECT_EQ(result.exitStatus, 0);
  const std::string expected = "quorlin: warning: News.Ans byte " + std::to_string(warnings[0].offset) +
                               ": ESC[?25l does nothing on a caller's screen: left out (2 times)\n";
  EXPECT_EQ(screenWarningLines(warnings), expected);
  EXPECT_TRUE(sameBytes(result.errors, plain.errors + expected)) << "once, for both";
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), news));
}

// A libvterm screen of 80 by 25, bright as bold shows it on a PC.
class Emulator {
 public:
  explicit Emulator(int rows = screen::kRows) : vterm_(vterm_new(rows, screen::kColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  void feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
  // The cell at `row`, `column` (from 0) in the words of modelText.
  std::string cellText(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    const char32_t ch = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
    auto index = [](const VTermColor& c, bool fg) {
      if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return fg ? 7 : 0;
      return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : -1;
    };
    int fg = index(cell.fg, true);
    if (cell.attrs.bold && fg >= 0 && fg < 8) fg += 8;
    if (ch == U' ') return "blank bg " + std::to_string(index(cell.bg, false));
    return "U+" + std::to_string(static_cast<unsigned long>(ch)) + " fg " + std::to_string(fg) + " bg " +
           std::to_string(index(cell.bg, false)) + (cell.attrs.blink ? " blink" : "");
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

// A blank shows only its background.
std::string modelText(const screen::Cell& cell) {
  if (screen::cp437Glyph(cell.code) == U' ') return "blank bg " + std::to_string(cell.colour.background);
  return "U+" + std::to_string(static_cast<unsigned long>(screen::cp437Glyph(cell.code))) + " fg " +
         std::to_string(cell.colour.foreground) + " bg " + std::to_string(cell.colour.background) +
         (cell.colour.blink ? " blink" : "");
}

// News whose News.Ans holds every colour, the bytes 0x02-0xFF that a body
// line passes on, rows of exactly 80 columns and longer, and a page taller
// than the screen.
std::string everyColourNews() {
  std::string news = "SUBJECT[Every colour]\r\n";
  for (int colour = 0; colour < 16; ++colour) {
    news += "COLOUR[" + std::string(colour < 10 ? "0" : "") + std::to_string(colour) + "]";
    for (int k = 0; k < 40; ++k) news += static_cast<char>(0x80 + (colour * 40 + k) % 128);
    news += "\r\n";
  }
  news += "COLOUR[07]";
  for (int k = 0x02; k < 0x20; ++k) {
    if (k != '\n' && k != '\r' && k != '\f' && k != 0x1a && k != 0x1b) news += static_cast<char>(k);
  }
  news += "\x7f\r\n" + std::string(60, '=') + "\r\n" + std::string(75, '+') + "\r\n";
  news += "SUBJECT[Taller than the screen]\r\n";
  for (int k = 0; k < 30; ++k) news += "COLOUR[1" + std::to_string(k % 6) + "]row " + std::to_string(k) + "\r\n";
  return news;
}

// News.Ans read as a terminal that speaks code page 437 reads it: every
// byte that draws as its glyph, the line ends, BEL, BS, TAB and escape
// sequences as they are, the pause code waited out (left out here), one page at each form
// feed. The pages, as a terminal of UTF-8 takes them.
std::vector<std::string> cp437Pages(std::string_view news) {
  std::vector<std::string> pages(1);
  for (std::size_t i = 0; i < news.size(); ++i) {
    const auto b = static_cast<unsigned char>(news[i]);
    if (b == '\f') {
      pages.emplace_back();
    } else if (b == 0x01) {
    } else if (b == '\r' || b == '\n' || b == '\a' || b == '\b' || b == '\t') {
      pages.back() += static_cast<char>(b);
    } else if (b == 0x1b && i + 1 < news.size() && news[i + 1] == '[') {
      const std::size_t end = news.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      pages.back() += news.substr(i, end - i + 1);
      i = end;
    } else {
      pages.back() += screen::cp437Utf8(b);
    }
  }
  return pages;
}

// A banner as ANSI editors save art: runs of spaces as ESC[nC, a second
// row reached by the 80-column wrap alone, a word drawn over the first row
// after ESC[A and ESC[nD, the cursor put back below it, and a SAUCE record
// after Ctrl-Z (only the first line of Head.Ans is the banner). Its news
// is a table set out with tabs.
std::string artHead() {
  std::string sauce = "SAUCE00";
  for (const auto& [text, width] : {std::pair{"Banner", 35}, {"The sysop", 20}, {"The board", 20}, {"20261222", 8}}) {
    sauce += text;
    sauce += std::string(static_cast<std::size_t>(width) - std::strlen(text), ' ');
  }
  sauce += std::string("\x90\0\0\0\1\1\x50\0\2\0\0\0\0\0\0\1", 16) + "IBM VGA" + std::string(15, '\0');
  return "\x1b[0;1;36m\xdc\x1b[10CQUORLIN\x1b[5CNEWS\x1b[50C\xdc\x1b[0;34m" + std::string(82, '\xdf') +
         "\x1b[A\x1b[5D\x1b[1;33mART\x1b[0m\x1b[B\r\n\x1a" + sauce;
}
std::string artNews() {
  return "SUBJECT[File areas]\r\nCOLOUR[11]Area\tFiles\tNew\r\nCOLOUR[14]Games\t12\t3\r\n"
         "COLOUR[10]Demo scene\t1024\t17\r\n\t\t\t\t\t\t\tlast\tcolumn\r\n";
}

TEST_F(Renditions, TheUtf8CopyPlaysInATerminalAsTheCallersScreenShowsIt) {
  ASSERT_EQ(artHead().size(), artHead().find('\x1a') + 129) << "a SAUCE record is 128 bytes";
  const std::pair<std::string, std::string> sources[] = {
      {example("News.TXT"), example("Head.Ans")},
      {everyColourNews(), example("Head.Ans")},
      {artNews(), artHead()},
  };
  for (const auto& [source, head] : sources) {
    ScratchDir here;
    here.write("News.TXT", source);
    here.write("Head.Ans", head);
    RunOptions options;
    options.directory = here.path();
    options.frozenClock = kFrozenAt;
    options.arguments = {"--utf8", "news.utf8"};
    const RunResult result = runQuorlin(options);
    ASSERT_EQ(result.exitStatus, 0) << escaped(result.errors);
    const std::string copy = here.read("news.utf8");
    const screen::ScreenRecorder model = screen::screenOf(here.read("NEWS.ANS"));
    // Read whole: no page clears the screen, every row of every page
    // follows the last, and a terminal as tall as all of them shows them.
    EXPECT_EQ(copy.find("\x1b[2J"), std::string::npos);
    std::vector<const std::vector<screen::Cell>*> rows;
    for (const auto& page : model.pages) {
      for (const auto& row : page.rows) rows.push_back(&row);
    }
    ASSERT_GE(model.pages.size(), 2u);
    Emulator whole(static_cast<int>(rows.size()));
    whole.feed(copy);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (int column = 0; column < screen::kColumns; ++column) {
        const screen::Cell cell = column < static_cast<int>(rows[r]->size()) ? (*rows[r])[column] : screen::Cell{};
        ASSERT_EQ(whole.cellText(static_cast<int>(r), column), modelText(cell))
            << "row " << r + 1 << " column " << column + 1;
      }
    }
    bool scrolled = false;
    for (std::size_t p = 0; p < model.pages.size(); ++p) {
      const auto& page = model.pages[p].rows;
      // A page taller than the screen has scrolled: its last rows show.
      const std::size_t first = page.size() > screen::kRows ? page.size() - screen::kRows : 0;
      scrolled = scrolled || first > 0;
      // And as the same terminal shows News.Ans itself, read as code page 437.
      Emulator direct;
      direct.feed(cp437Pages(here.read("NEWS.ANS")).at(p));
      for (std::size_t r = first; r < first + screen::kRows; ++r) {
        for (int column = 0; column < screen::kColumns; ++column) {
          const screen::Cell cell =
              r < page.size() && column < static_cast<int>(page[r].size()) ? page[r][column] : screen::Cell{};
          ASSERT_EQ(direct.cellText(static_cast<int>(r - first), column), modelText(cell))
              << "page " << p + 1 << " row " << r + 1 << " column " << column + 1 << " against News.Ans";
        }
      }
    }
    EXPECT_TRUE(scrolled || source != everyColourNews()) << "the tall page scrolled";
  }
}

}  // namespace
}  // namespace quorlin::testing

namespace quorlin::testing {
namespace {

// The differential test of the caller's screen: random bytes of every
// kind the screen acts on, against libvterm set up as a caller's terminal
// (80 by 25, each byte that draws sent as its code page
// 437 glyph). Where libvterm is not the terminal a board's caller has, the
// bytes it gets say what that terminal does instead; each such difference
// is named here and counted in every run:
const char* const kFormFeed =
    "libvterm takes FF for LF; a caller's terminal clears the screen in the plain colour and homes the cursor";
const char* const kClearHomes = "ESC[2J leaves libvterm's cursor where it was; ANSI.SYS homes it";
const char* const kAnsiSysWrap = "ESC[=7h and ESC[=7l are ANSI.SYS's own; libvterm knows the wrap as ESC[?7h and ESC[?7l";
const char* const kSaveIsMargins =
    "libvterm 0.1 takes ESC[s for setting margins (DECSLRM), and homes the cursor; it gets ESC 7 and ESC 8 "
    "for ANSI.SYS's ESC[s and ESC[u";
const char* const kWrapOffPending =
    "libvterm keeps a pending wrap across ESC[?7l and wraps at the next glyph all the same; a terminal without "
    "the wrap writes over the last column (libvterm's cursor is set again where it stands)";
const char* const kScrollKeepsWrap =
    "an LF that scrolls keeps libvterm's pending wrap, which any other LF drops (libvterm's cursor is set "
    "again where it stands after an LF)";
const char* const kRestorePen = "libvterm's restore (ESC[u, ESC 8) brings back the colours saved too; ANSI.SYS only the place";
const char* const kConcealed =
    "libvterm knows no concealed text (SGR 8): what is drawn concealed is sent to it as spaces in the same colours";
const char* const kReverseBright =
    "libvterm keeps bold apart from the colours; a PC draws it as the bright form of the colour in front, "
    "after reverse (libvterm's cells with reverse and bold are read so)";

// A cell as it shows: a blank (or a glyph in its own background colour,
// concealed) only by its background.
std::string shownCell(char32_t glyph, int fg, int bg, bool blink) {
  if (glyph == U' ' || fg == bg) return "blank bg " + std::to_string(bg);
  return "U+" + std::to_string(static_cast<unsigned long>(glyph)) + " fg " + std::to_string(fg) + " bg " +
         std::to_string(bg) + (blink ? " blink" : "");
}

std::string shownCell(const screen::Cell& cell) {
  return shownCell(screen::cp437Glyph(cell.code), cell.colour.foreground, cell.colour.background, cell.colour.blink);
}

std::string shownCell(const VTermScreenCell& cell, std::map<std::string, int>& differences) {
  const char32_t glyph = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
  auto index = [](const VTermColor& c, bool fg) {
    if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return fg ? 7 : 0;
    return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : -1;
  };
  int fg = index(cell.fg, true);
  int bg = index(cell.bg, false);
  if (cell.attrs.reverse) {
    if (cell.attrs.bold && glyph != U' ') ++differences[kReverseBright];
    std::swap(fg, bg);
  }
  if (cell.attrs.bold) fg += 8;
  return shownCell(glyph, fg, bg, cell.attrs.blink);
}

using ShownRow = std::vector<std::string>;  // kColumns cells

ShownRow shownRow(std::span<const screen::Cell> cells) {
  ShownRow row;
  for (int c = 0; c < screen::kColumns; ++c) {
    row.push_back(shownCell(c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)] : screen::Cell{}));
  }
  return row;
}

bool blankRow(const ShownRow& row) {
  for (const std::string& cell : row) {
    if (cell != "blank bg 0") return false;
  }
  return true;
}

// libvterm as the caller's terminal; each page the rows it scrolled off
// and then its screen.
class CallersTerminal {
 public:
  CallersTerminal() : vterm_(vterm_new(screen::kRows, screen::kColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
      auto* self = static_cast<CallersTerminal*>(user);
      ShownRow row;
      for (int c = 0; c < screen::kColumns; ++c) {
        row.push_back(c < cols ? shownCell(cells[c], self->differences) : "blank bg 0");
      }
      self->page_.push_back(std::move(row));
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~CallersTerminal() { vterm_free(vterm_); }
  CallersTerminal(const CallersTerminal&) = delete;
  CallersTerminal& operator=(const CallersTerminal&) = delete;

  void feed(std::string_view bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
  }
  // The page so far ends: its rows are kept, the screen is taken as it is.
  void endPage() {
    for (int r = 0; r < screen::kRows; ++r) {
      ShownRow row;
      for (int c = 0; c < screen::kColumns; ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        row.push_back(shownCell(cell, differences));
      }
      page_.push_back(std::move(row));
    }
    pages.push_back(std::move(page_));
    page_.clear();
  }

  std::vector<std::vector<ShownRow>> pages;
  std::map<std::string, int> differences;
  // The sequence that puts the cursor where it stands.
  std::string cursorPlace() {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return "\x1b[" + std::to_string(pos.row + 1) + ";" + std::to_string(pos.col + 1) + "H";
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  std::vector<ShownRow> page_;
};

// The pen a sequence of colour codes leaves, as the codes that set it
// again from nothing.
struct Pen {
  int fg = 7, bg = 0;
  bool bold = false, blink = false, reverse = false, conceal = false;
  void apply(int code) {
    switch (code) {
      case 0: *this = Pen{}; break;
      case 1: bold = true; break;
      case 5: blink = true; break;
      case 7: reverse = true; break;
      case 8: conceal = true; break;
      case 22: bold = false; break;
      case 25: blink = false; break;
      case 27: reverse = false; break;
      case 28: conceal = false; break;
      case 39: fg = 7; break;
      case 49: bg = 0; break;
      default:
        if (code >= 30 && code <= 37) fg = code - 30;
        if (code >= 40 && code <= 47) bg = code - 40;
    }
  }
  std::string codes() const {
    std::string s = "\x1b[0";
    if (bold) s += ";1";
    if (blink) s += ";5";
    if (reverse) s += ";7";
    if (conceal) s += ";8";
    return s + ";3" + std::to_string(fg) + ";4" + std::to_string(bg) + "m";
  }
};

// One random case: the bytes of News.Ans, and the caller's terminal fed
// along the way.
struct Case {
  std::string bytes;
  std::string readable;  // the pieces, for a failure's message
};

Case randomCase(std::mt19937& random, CallersTerminal& terminal) {
  Case c;
  Pen pen;
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto count = [&]() -> std::string {
    switch (pick(5)) {
      case 0: return "";
      case 1: return "0";
      case 2: return std::to_string(1 + pick(3));
      case 3: return std::to_string(1 + pick(30));
      default: return std::to_string(1 + pick(120));
    }
  };
  auto put = [&](const std::string& ours, const std::string& theirs) {
    c.bytes += ours;
    c.readable += ours.size() > 12 ? "[" + std::to_string(ours.size()) + " bytes]" : escaped(ours);
    c.readable += ' ';
    terminal.feed(theirs);
  };
  static constexpr unsigned char kActing[] = {0x01, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B};
  const int pieces = 20 + pick(200);
  for (int k = 0; k < pieces; ++k) {
    const int kind = pick(100);
    if (kind < 30) {  // text: mostly ASCII, some of every other glyph
      const int n = 1 + pick(pick(4) == 0 ? 100 : 12);
      std::string ours, theirs;
      for (int i = 0; i < n; ++i) {
        unsigned char b;
        do {
          b = pick(3) == 0 ? static_cast<unsigned char>(pick(256)) : static_cast<unsigned char>(0x20 + pick(95));
        } while (std::find(std::begin(kActing), std::end(kActing), b) != std::end(kActing));
        ours += static_cast<char>(b);
        theirs += pen.conceal ? std::string_view(" ") : screen::cp437Utf8(b);
      }
      if (pen.conceal) ++terminal.differences[kConcealed];
      put(ours, theirs);
    } else if (kind < 45) {
      static const char* const kControls[] = {"\r\n", "\r\n", "\r", "\n", "\b", "\t", "\a"};
      const std::string b = kControls[pick(7)];
      put(b, b);
      if (b == "\n") {
        ++terminal.differences[kScrollKeepsWrap];
        terminal.feed(terminal.cursorPlace());
      }
    } else if (kind < 47) {
      put("\f", "");
      terminal.endPage();
      ++terminal.differences[kFormFeed];
      terminal.feed("\x1b[0m\x1b[2J\x1b[H" + pen.codes());
    } else if (kind < 62) {
      const std::string s = "\x1b[" + count() + "ABCD"[pick(4)];
      put(s, s);
    } else if (kind < 67) {
      std::string s = "\x1b[";
      if (pick(4) != 0) s += std::to_string(pick(30));
      if (pick(4) != 0) s += ";" + (pick(5) == 0 ? std::string() : std::to_string(pick(90)));
      s += pick(2) ? 'H' : 'f';
      put(s, s);
    } else if (kind < 71) {
      const bool ansi = pick(2) == 0;
      const bool save = pick(2) == 0;
      const std::string s = ansi ? (save ? "\x1b[s" : "\x1b[u") : (save ? "\x1b" "7" : "\x1b" "8");
      if (ansi) ++terminal.differences[kSaveIsMargins];
      put(s, ansi ? (save ? "\x1b" "7" : "\x1b" "8") : s);
      if (!save) {
        ++terminal.differences[kRestorePen];
        terminal.feed(pen.codes());
      }
    } else if (kind < 77) {
      const int n = pick(4);
      const std::string s = "\x1b[" + (n == 3 ? std::string() : std::to_string(n)) + (pick(2) ? 'J' : 'K');
      if (s == "\x1b[2J") {
        // The page ends here in both, whether or not ours begins a new one
        // (an empty page is no page on either side).
        put(s, "");
        terminal.endPage();
        terminal.feed(s);
        ++terminal.differences[kClearHomes];
        terminal.feed("\x1b[H");
      } else {
        put(s, s);
      }
    } else if (kind < 93) {
      static constexpr int kCodes[] = {0, 1, 5, 7, 8, 22, 25, 27, 28, 39, 49, 30, 31, 32, 33, 34, 35, 36, 37,
                                       40, 41, 42, 43, 44, 45, 46, 47, 3, 4, 9, 23, 24};
      std::string s = "\x1b[";
      const int n = pick(5);
      for (int i = 0; i < n; ++i) {
        const int code = kCodes[pick(static_cast<int>(std::size(kCodes)))];
        if (i > 0) s += ';';
        if (!(code == 0 && pick(3) == 0)) s += std::to_string(code);  // an empty code is 0
        pen.apply(code);
      }
      if (n == 0) pen.apply(0);
      s += 'm';
      put(s, s);
    } else if (kind < 96) {
      const bool on = pick(2) == 0;
      const bool ansiSys = pick(2) == 0;
      const std::string s = std::string("\x1b[") + (ansiSys ? "=" : "?") + "7" + (on ? "h" : "l");
      if (ansiSys) ++terminal.differences[kAnsiSysWrap];
      put(s, std::string("\x1b[?7") + (on ? "h" : "l"));
      if (!on) {
        ++terminal.differences[kWrapOffPending];
        terminal.feed(terminal.cursorPlace());
      }
    } else {
      static const char* const kSwallowed[] = {"\x1b[?25l", "\x1b[?25h", "\x1b[0 q", "\x1b[=1h", "\x1b[10;2r"};
      const std::string s = kSwallowed[pick(4)];
      put(s, s);
    }
  }
  terminal.endPage();
  return c;
}

TEST(CallersTerminal, TheScreenIsLibvtermSetUpAsACallersTerminalCellForCell) {
  std::mt19937 random(20270103);
  constexpr int kCases = 3000;
  std::map<std::string, int> differences;
  for (int n = 0; n < kCases; ++n) {
    CallersTerminal terminal;
    const Case c = randomCase(random, terminal);
    // Ours, the bytes cut anywhere.
    screen::ScreenRecorder recorder;
    {
      screen::CallerScreen screen(recorder);
      const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
      for (std::size_t at = 0; at < c.bytes.size();) {
        const std::size_t piece = std::min<std::size_t>(c.bytes.size() - at, 1 + random() % 40);
        screen.feed({bytes + at, piece});
        at += piece;
      }
      screen.finish();
    }
    // Pages that show nothing are left out on both sides.
    std::vector<std::vector<ShownRow>> ours;
    for (const auto& page : recorder.pages) {
      std::vector<ShownRow> rows;
      bool blank = true;
      for (const auto& row : page.rows) {
        rows.push_back(shownRow(row));
        blank = blank && blankRow(rows.back());
      }
      if (!blank) ours.push_back(std::move(rows));
    }
    std::vector<std::vector<ShownRow>> theirs;
    for (auto& page : terminal.pages) {
      bool blank = true;
      for (const auto& row : page) blank = blank && blankRow(row);
      if (!blank) theirs.push_back(std::move(page));
    }
    const std::string label = "case " + std::to_string(n) + ": " + c.readable;
    ASSERT_EQ(ours.size(), theirs.size()) << label;
    for (std::size_t p = 0; p < ours.size(); ++p) {
      // Every row ours hands on is the terminal's, in order (those that
      // scrolled off, then the screen's); the terminal's rows below them
      // are blank.
      ASSERT_LE(ours[p].size(), theirs[p].size()) << "page " << p + 1 << ", " << label;
      ASSERT_GE(ours[p].size() + screen::kRows, theirs[p].size()) << "page " << p + 1 << ", " << label;
      for (std::size_t r = 0; r < theirs[p].size(); ++r) {
        const ShownRow& expected = theirs[p][r];
        for (int col = 0; col < screen::kColumns; ++col) {
          const std::string got = r < ours[p].size() ? ours[p][r][static_cast<std::size_t>(col)] : "blank bg 0";
          ASSERT_EQ(got, expected[static_cast<std::size_t>(col)])
              << "page " << p + 1 << " row " << r + 1 << " column " << col + 1 << ", " << label;
        }
      }
    }
    for (const auto& [what, times] : terminal.differences) differences[what] += times;
  }
  std::string named;
  for (const auto& [what, times] : differences) named += "  " + what + ": " + std::to_string(times) + " times\n";
  std::cout << kCases << " cases against libvterm; its own differences, allowed for:\n" << named;
  RecordProperty("cases", kCases);
}

}  // namespace
}  // namespace quorlin::testing
