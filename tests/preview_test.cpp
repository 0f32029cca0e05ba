// End to end: --preview shows the News.Ans there is in the terminal where
// it runs, a page at a time, waiting for a key at each pause code; q, Q or
// Esc ends it, any other key goes on, and the terminal is given back
// (colours, cursor, input mode), also when a signal ends it. It compiles
// nothing and writes no file; without a terminal, or without a News.Ans, it
// says why and exits 1.

#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "screen/cp437_glyphs.h"
#include "screen/screen_recorder.h"
#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

const std::string kPrompt = "PreSS \x11\xc4\xd9 To Continue\x01\r\n";
const std::string kPromptShown = "PreSS \xe2\x97\x84\xe2\x94\x80\xe2\x94\x98 To Continue";  // ◄─┘

// Three pages, each ending at a pause: News.Ans as a run writes it, in
// short.
const std::string kNews = "\x1b[1;33mFirst page\r\n\x1b[0;37;44mon blue\x1b[0m\r\n" + kPrompt + "\f" +
                          "Second page \xb0\xb1\xb2\r\n" + kPrompt + "\f" + "Third page\r\n" + kPrompt;

// The Windows program's console under wine writes to the pseudo-terminal
// in the characters of the locale.
const std::vector<std::string> kUtf8Locale = {"LANG=C.UTF-8"};

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("News.TXT", "SUBJECT[never compiled]\r\n");  // no Head.Ans: a compile would fail
    dir.write("news.ans", kNews);                            // found whatever its letter case
  }
  void start(std::vector<std::string> arguments = {"--preview"}) {
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = std::move(arguments);
    options.environment = kUtf8Locale;
    term.start(options);
  }
  void expectGivenBack() {
    EXPECT_TRUE(term.cursorVisible());
    EXPECT_TRUE(term.penIsDefault());
    EXPECT_TRUE(term.mode().c_lflag & ECHO);
    EXPECT_TRUE(term.mode().c_lflag & ICANON);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.TXT", "news.ans"})) << "no file written";
    EXPECT_EQ(dir.read("news.ans"), kNews);
  }
  bool shows(const std::string& text) const { return term.screenText().find(text) != std::string::npos; }
  ScratchDir dir;
  TerminalSession term;
};

TEST_F(Preview, ShowsAPageAtATimeAndAKeyGoesOnToTheNext) {
  // Compile options beside it change nothing.
  start({"--html", "page.html", "--preview", "--utf8", "copy.txt"});
  ASSERT_TRUE(term.waitForText(kPromptShown, 10000)) << term.screenText();
  // wine's console keeps a screen of its own and passes on to the
  // pseudo-terminal only the rows it sees change: a clear screen on a
  // screen it takes for blank does not reach it. The order of the pages
  // and the waits are checked for both.
  const bool ownScreen = testingWindowsProgram();
  if (!ownScreen) {
    EXPECT_EQ(term.rowText(1).substr(0, 10), "First page");
    EXPECT_EQ(term.rowText(2).substr(0, 7), "on blue");
    EXPECT_EQ(term.cell(2, 1).bg, 4);
    EXPECT_EQ(term.cell(2, 8).bg, 0) << "the row's end is black, as on a caller's screen";
    EXPECT_EQ(term.rowText(3).substr(0, kPromptShown.size() + 1), kPromptShown + " ");
    EXPECT_FALSE(shows("left over")) << "a page begins on a clear screen";
  }
  term.pump(300);
  EXPECT_FALSE(shows("Second page")) << "it waits at the pause";

  term.type("x");
  ASSERT_TRUE(term.waitForText("Second page \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93", 5000)) << term.screenText();
  if (!ownScreen) {
    EXPECT_FALSE(shows("First page"));
  }
  term.pump(300);
  EXPECT_FALSE(shows("Third page"));

  term.type("q");
  ASSERT_TRUE(term.waitForExit(5000)) << term.screenText();
  EXPECT_EQ(term.exitStatus(), 0);
  EXPECT_FALSE(shows("Third page"));
  expectGivenBack();
}

// A banner as an ANSI editor saves one: spaces as cursor moves, a row
// that relies on the wrap, a second row drawn over after a move up.
const std::string kDrawnBanner = "\x1b[0;1;36m\xdb\x1b[10C\xdb\x1b[0;44m" + std::string(68, '\xb1') +
                                 "\x1b[0m\xdb\xdb\r\n\r\n\x1b[A\x1b[5C\x1b[1;33mover\tTAB\x07\bS\r\n";

TEST_F(Preview, ShowsWhatTheCallersScreenShowsAtEachPause) {
  const std::string news =
      kDrawnBanner + "\x1b[2;60Hplaced\x1b[4;1H" + kPrompt + "\f" + kDrawnBanner + kPrompt;
  dir.write("news.ans", news);
  start();
  ASSERT_TRUE(term.waitForText(kPromptShown, 10000)) << term.screenText();
  term.pump(300);
  // The model's screen at the first pause: its rows, cell for cell. wine's
  // console passes on only the rows it sees change, from a screen of its
  // own: there the wait is checked alone.
  if (testingWindowsProgram()) {
    term.type("q");
    ASSERT_TRUE(term.waitForExit(5000));
    return;
  }
  const screen::ScreenRecorder model = screen::screenOf(news.substr(0, news.find('\f')));
  const auto& rows = model.pages.at(0).rows;
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string expected;
    for (const screen::Cell& cell : rows[r]) expected += screen::cp437Utf8(cell.code);
    EXPECT_EQ(term.rowText(static_cast<int>(r) + 1).substr(0, expected.size()), expected) << "row " << r + 1;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].code == ' ') continue;
      ASSERT_EQ(term.cell(static_cast<int>(r) + 1, static_cast<int>(c) + 1).fg % 8, rows[r][c].colour.foreground % 8)
          << "row " << r + 1 << " column " << c + 1;
    }
  }
  term.type("q");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_EQ(term.exitStatus(), 0);
}

// A News.Ans of nothing but form feeds: page after page, none with a row.
// Each is shown as it is reached, and the memory taken stays flat however
// many there are: the peak is recorded. The full gigabyte where the tool
// runs natively and unsanitised; a part of it elsewhere, where a byte
// costs many times more.
TEST_F(Preview, AGigabyteOfFormFeedsTakesFlatMemory) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSlowBuild = true;
#else
  constexpr bool kSlowBuild = false;
#endif
  const bool full = !kSlowBuild && !underEmulator() && !testingWindowsProgram();
  const std::size_t size = full ? std::size_t{1} << 30 : std::size_t{64} << 20;
  {
    const std::string block(1 << 20, '\f');
    std::FILE* out = std::fopen(dir.pathOf("news.ans").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (std::size_t done = 0; done < size; done += block.size()) {
      ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), out), block.size());
    }
    ASSERT_EQ(std::fwrite("last page", 1, 9, out), 9u);
    ASSERT_EQ(std::fclose(out), 0);
  }
  start();
  ASSERT_TRUE(term.waitForExit(600000)) << term.screenText();
  EXPECT_EQ(term.exitStatus(), 0);
  EXPECT_TRUE(shows("last page")) << term.screenText();
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  const long peakKiB = usage.ru_maxrss;
  RecordProperty("formFeeds", std::to_string(size));
  RecordProperty("peakKiB", std::to_string(peakKiB));
  std::cout << "peak memory on " << size << " form feeds: " << peakKiB << " KiB\n";
  EXPECT_LT(peakKiB, 128 * 1024) << "it grows with the pages";
  unlink(dir.pathOf("news.ans").c_str());
}

TEST_F(Preview, QOrEscEndsItAndTheLastPageEndsItToo) {
  const struct {
    std::vector<std::string> keys;  // one at each pause
    std::string last;               // the page shown at the end
  } cases[] = {
      {{"Q"}, "First page"},
      {{"\x1b"}, "First page"},
      {{"\x1b[B", "q"}, "Second page"},  // an arrow is one key
      {{" ", "\r", "x"}, "Third page"},
  };
  for (const auto& c : cases) {
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {"--preview"};
    options.environment = kUtf8Locale;
    session.start(options);
    for (const std::string& key : c.keys) {
      ASSERT_TRUE(session.waitForText(kPromptShown, 10000)) << c.last << "\n" << session.screenText();
      session.pump(200);
      session.type(key);
      session.pump(200);
    }
    ASSERT_TRUE(session.waitForExit(5000)) << c.last << "\n" << session.screenText();
    EXPECT_EQ(session.exitStatus(), 0) << c.last;
    EXPECT_NE(session.screenText().find(c.last), std::string::npos) << c.last << "\n" << session.screenText();
    EXPECT_TRUE(session.cursorVisible()) << c.last;
    EXPECT_TRUE(session.penIsDefault()) << c.last;
    EXPECT_TRUE(session.mode().c_lflag & ECHO) << c.last;
    EXPECT_EQ(session.unreadInput(), "") << c.last;
  }
}

TEST_F(Preview, ASignalGivesTheTerminalBack) {
  SKIP_FOR_WINDOWS_PROGRAM("POSIX signals; Ctrl-C at the console is the Windows case");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {"--preview"};
    options.environment = kUtf8Locale;
    session.start(options);
    ASSERT_TRUE(session.waitForText(kPromptShown, 10000)) << session.screenText();
    session.pump(200);
    ASSERT_TRUE(session.signal(signal));
    ASSERT_TRUE(session.waitForExit(5000)) << signal;
    EXPECT_EQ(session.termSignal(), signal);
    EXPECT_TRUE(session.cursorVisible()) << signal;
    EXPECT_TRUE(session.penIsDefault()) << signal;
    EXPECT_TRUE(session.mode().c_lflag & ECHO) << signal;
    EXPECT_TRUE(session.mode().c_lflag & ICANON) << signal;
  }
}

TEST_F(Preview, CtrlCEndsIt) {
  start();
  ASSERT_TRUE(term.waitForText(kPromptShown, 10000)) << term.screenText();
  term.pump(200);
  term.type("\x03");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_NE(term.exitStatus(), 0);
  expectGivenBack();
}

TEST_F(Preview, WithoutATerminalOrANewsAnsItSaysWhyAndExitsOne) {
  const std::string noTerminal = "quorlin: --preview needs a terminal: standard input and output are not both one\n";
  {
    RunOptions options;  // standard input from /dev/null, output to a file
    options.directory = dir.path();
    options.arguments = {"--preview", "--html", "page.html"};
    const RunResult result = runQuorlin(options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, noTerminal);
  }
  {
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {"--preview"};
    options.stdinFromNull = true;
    options.stderrPath = dir.pathOf("errors");
    term.start(options);
    ASSERT_TRUE(term.waitForExit(10000));
    EXPECT_EQ(term.exitStatus(), 1);
    EXPECT_EQ(dir.read("errors"), noTerminal);
    unlink(dir.pathOf("errors").c_str());
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"News.TXT", "news.ans"}));
  {
    ScratchDir empty;
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = empty.path();
    options.arguments = {"--preview"};
    options.stderrPath = dir.pathOf("errors");
    session.start(options);
    ASSERT_TRUE(session.waitForExit(10000));
    EXPECT_EQ(session.exitStatus(), 1);
    EXPECT_EQ(dir.read("errors"), "quorlin: cannot open News.Ans in " + directoryAsNamed(empty.path()) + ": " +
                                      hostWords(HostCause::kNoSuchFile) + "\n");
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(empty.entries().empty());
  }
}

TEST_F(Preview, ATerminalSmallerThanACallersScreenIsWarnedOfOnceGivenBack) {
  // The first page has three rows at its pause.
  const struct {
    unsigned short columns, rows;
    std::string errors;
  } cases[] = {
      {80, 24, ""},
      {132, 50, ""},
      {60, 25, "quorlin: warning: the terminal has 60 columns and a caller's screen 80: the rows wider than 60 wrapped\n"},
      {80, 2,
       "quorlin: warning: the terminal has 2 rows and a caller's screen 25: the top of a page of 3 rows scrolled "
       "away before its pause\n"},
  };
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.arguments = {"--preview"};
    options.environment = kUtf8Locale;
    options.stderrPath = dir.pathOf("errors");
    options.columns = c.columns;
    options.rows = c.rows;
    session.start(options);
    ASSERT_TRUE(session.waitForText(kPromptShown, 10000)) << size << "\n" << session.screenText();
    session.pump(200);
    session.type("q");
    ASSERT_TRUE(session.waitForExit(5000)) << size;
    EXPECT_EQ(session.exitStatus(), 0) << size;
    EXPECT_EQ(dir.read("errors"), c.errors) << size;
    unlink(dir.pathOf("errors").c_str());
  }
}

TEST_F(Preview, ANewsAnsThatIsNoRegularFileIsRefusedBeforeTheScreenIsTouched) {
  // A pipe would hold the preview at its opening until something wrote to
  // it, a device might never end, and a directory holds no text.
  enum class Kind { kDirectory, kPipe, kDevice };
  const struct {
    Kind kind;
    const char* what;
    std::string why;
  } cases[] = {
      {Kind::kDirectory, "a directory", "it is a directory"},
      {Kind::kPipe, "a pipe", "it is not a regular file but a device or a pipe"},
      {Kind::kDevice, "a link to a device", "it is not a regular file but a device or a pipe"},
  };
  for (const auto& c : cases) {
    if (c.kind != Kind::kDirectory && testingWindowsProgram()) continue;  // no pipes or devices by name there
    ScratchDir here;
    const std::string news = here.pathOf("News.Ans");
    const int made = c.kind == Kind::kDirectory ? mkdir(news.c_str(), 0755)
                     : c.kind == Kind::kPipe    ? mkfifo(news.c_str(), 0644)
                                                : symlink("/dev/zero", news.c_str());
    ASSERT_EQ(made, 0) << c.what;
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = here.path();
    options.arguments = {"--preview"};
    options.environment = kUtf8Locale;
    options.stderrPath = dir.pathOf("errors");
    session.start(options);
    ASSERT_TRUE(session.waitForExit(10000)) << c.what;
    EXPECT_EQ(session.exitStatus(), 1) << c.what;
    EXPECT_EQ(dir.read("errors"),
              "quorlin: cannot show News.Ans in " + directoryAsNamed(here.path()) + ": " + c.why + "\n")
        << c.what;
    EXPECT_NE(session.screenText().find("left over"), std::string::npos) << c.what << ": the screen is as it was";
    EXPECT_TRUE(session.cursorVisible()) << c.what;
    unlink(dir.pathOf("errors").c_str());
  }
}

}  // namespace
}  // namespace quorlin::testing
