// End to end at a terminal: quorlin in a real pseudo-terminal, its screen
// read through a terminal emulator.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "tests/terminal_session.h"

namespace quorlin::testing {
namespace {

// Palette indices as the terminal sees them.
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kBrightMagenta = 13;
constexpr int kBrightCyan = 14;

const std::string kTitle = "     -*- Quorlin News Generator Complier v1.30a -*-";
const std::string kReport = "File not found in module QUORLIN  at address 1C7A:0034";

class AtTheTerminal : public ::testing::Test {
 protected:
  ScratchDir dir;
  TerminalSession term;

  void expectBlank(int row, int from, int to) {
    for (int column = from; column <= to; ++column) {
      const Cell cell = term.cell(row, column);
      EXPECT_EQ(cell.ch, U' ') << "row " << row << " column " << column;
      EXPECT_EQ(cell.fg, kLightGrey) << "row " << row << " column " << column;
      EXPECT_EQ(cell.bg, kBlack) << "row " << row << " column " << column;
    }
  }
  void expectText(int row, int column, const std::string& text, int fg, int bg = kBlack) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      const Cell cell = term.cell(row, column + static_cast<int>(k));
      EXPECT_EQ(cell.ch, static_cast<char32_t>(text[k])) << "row " << row << " column " << column + k;
      EXPECT_EQ(cell.fg, fg) << "row " << row << " column " << column + k;
      EXPECT_EQ(cell.bg, bg) << "row " << row << " column " << column + k;
    }
  }
  // The cause of the missing News.TXT in words from row `row` on, as many
  // rows as it takes, and the cursor on the row after them. wine's console
  // breaks a long line short of the last column, padding the row with
  // spaces: for the Windows program the words are compared without spaces.
  void expectDiagnosisAt(int row) {
    std::string words =
        "quorlin: cannot open News.TXT in " + directoryAsNamed(dir.path()) + ": " + hostWords(HostCause::kNoSuchFile);
    std::string shown;
    int next = row;
    for (; next <= 25 && term.rowText(next).find_first_not_of(' ') != std::string::npos; ++next) {
      shown += term.rowText(next);
    }
    if (testingWindowsProgram()) {
      std::erase(words, ' ');
      std::erase(shown, ' ');
    }
    EXPECT_EQ(shown.substr(0, words.size()), words) << term.screenText();
    EXPECT_EQ(shown.find_first_not_of(' ', words.size()), std::string::npos) << term.screenText();
    EXPECT_EQ(term.cursorRow(), next);
  }
  // The title in row 2 and the mark in row 7, the rest of rows 1-8 blank.
  void expectStatusScreen(const std::string& word) {
    expectBlank(1, 1, 80);
    expectText(2, 1, kTitle, kBrightCyan);
    expectBlank(2, 52, 80);
    for (int row = 3; row <= 6; ++row) expectBlank(row, 1, 80);
    expectBlank(7, 1, 29);
    expectText(7, 30, "[", kBrightMagenta);
    expectText(7, 31, word, kBrightCyan);
    expectText(7, 40, "]", kBrightMagenta);
    expectBlank(7, 41, 80);
  }
};

TEST_F(AtTheTerminal, ANormalRunLeavesTheDoneMarkAndGivesTheTerminalBack) {
  SKIP_FOR_WINDOWS_PROGRAM("wine's console redraws changed rows in a pseudo-terminal in its own way");
  dir.write("News.TXT", "news\r\n");
  term.start(dir.path());
  ASSERT_TRUE(term.waitForExit(10000)) << term.screenText();
  EXPECT_EQ(term.exitStatus(), 0);
  expectStatusScreen("  Done   ");
  for (int row = 8; row <= 25; ++row) expectBlank(row, 1, 80);  // row 25 too
  EXPECT_EQ(term.cursorRow(), 8);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault()) << "the shell prompt after the tool is not coloured";
  EXPECT_EQ(dir.read("NEWS.ANS").substr(0, 24), std::string(20, ' ') + "news");
}

TEST_F(AtTheTerminal, AFatalErrorShowsTheReportAndWaitsForOneKey) {
  const struct {
    const char* name;
    std::string key;
  } keys[] = {
      {"arrow", "\x1b[A"},
      {"function key", "\x1bOP"},
      {"Ctrl-C", "\x03"},
      {"letter", "q"},
  };
  for (const auto& k : keys) {
    ScratchDir fresh;  // no News.TXT
    TerminalSession session;
    session.start(fresh.path());
    ASSERT_TRUE(session.waitForText("Hit any key to return to system", 10000))
        << k.name << "\n" << session.screenText();
    session.pump(400);  // past the pause: the key wait has begun
    // wine's console does not pass the hidden cursor on to a pseudo-terminal.
    if (!testingWindowsProgram()) {
      EXPECT_FALSE(session.cursorVisible()) << k.name;
    }
    session.type(k.key);
    ASSERT_TRUE(session.waitForExit(5000)) << k.name;
    EXPECT_EQ(session.exitStatus(), 255) << k.name;
    EXPECT_TRUE(session.cursorVisible()) << k.name;
    EXPECT_TRUE(session.mode().c_lflag & ECHO) << k.name;
    EXPECT_TRUE(session.mode().c_lflag & ICANON) << k.name;
    EXPECT_EQ(session.unreadInput(), "") << k.name << ": nothing left for the next program";
  }
}

TEST_F(AtTheTerminal, WarningsComeBelowTheDoneMarkOnceTheTerminalIsGivenBack) {
  dir.write("News.TXT", "one\ntwo\n");
  term.start(dir.path());
  ASSERT_TRUE(term.waitForExit(10000)) << term.screenText();
  EXPECT_EQ(term.exitStatus(), 0);
  // wine's console redraws changed rows in a pseudo-terminal in its own way
  // (the status screen itself is checked on Linux); the warning's place
  // below the mark, in the terminal's own colours, is checked for both.
  if (!testingWindowsProgram()) expectStatusScreen("  Done   ");
  const std::string warning = "quorlin: warning: News.TXT has LF line ends and no CR";
  EXPECT_EQ(term.rowText(8).substr(0, warning.size()), warning);
  EXPECT_EQ(term.cell(8, 1).fg, -1) << "in the terminal's own colours";
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault());
}

TEST_F(AtTheTerminal, TheReportIsLightGreyBelowTheCompilingMark) {
  term.start(dir.path());
  ASSERT_TRUE(term.waitForText("Hit any key", 10000)) << term.screenText();
  expectStatusScreen("Compiling");
  expectBlank(8, 1, 80);
  expectText(9, 1, kReport, kLightGrey);
  expectBlank(10, 1, 80);
  expectText(11, 1, "Hit any key to return to system", kLightGrey);
  term.pump(400);
  EXPECT_EQ(term.screenText().find("quorlin:"), std::string::npos) << "the cause waits for the key";
  term.type("\r");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_EQ(term.exitStatus(), 255);
  // The cause in words follows on standard error, below the prompt, once
  // the terminal has been given back.
  expectDiagnosisAt(12);
  EXPECT_EQ(term.cursorColumn(), 1);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault());
}

// Under a limit on the address space just too small for the channels'
// buffers: the report below the Compiling mark, the key prompt, and the
// terminal given back.
TEST_F(AtTheTerminal, NoMemoryForTheChannelsIsReportedAndTheTerminalGivenBack) {
  SKIP_FOR_WINDOWS_PROGRAM("wine needs more address space than a limit here would leave");
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
  if (underEmulator()) GTEST_SKIP() << "the limit binds qemu-user, whose needs are its own";
  dir.write("News.TXT", "news\r\n");
  // The least a run at the terminal needs, found with standard input
  // redirected: a failed run then waits for no key.
  const rlim_t enough = leastEnough(0, rlim_t{1} << 32, 4096, [&](rlim_t limit) {
    TerminalSession probe;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.stdinFromNull = true;
    options.addressSpaceLimit = limit;
    probe.start(options);
    return probe.waitForExit(10000) && probe.exitStatus() == 0;
  });
  TerminalSession::Options options;
  options.directory = dir.path();
  options.addressSpaceLimit = enough - kChannelBytes / 2;
  term.start(options);
  ASSERT_TRUE(term.waitForText("Hit any key", 10000)) << term.screenText();
  expectStatusScreen("Compiling");
  expectText(9, 1, "Out of memory in module QUORLIN  at address 1C7A:0034", kLightGrey);
  term.pump(400);
  EXPECT_FALSE(term.cursorVisible());
  term.type("\r");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_EQ(term.termSignal(), 0);
  EXPECT_EQ(term.exitStatus(), 255);
  EXPECT_EQ(term.rowText(12).substr(0, 22), "quorlin: out of memory");
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault());
  EXPECT_TRUE(term.mode().c_lflag & ECHO);
}

TEST_F(AtTheTerminal, KeysTypedBeforeThePromptDoNotDismissIt) {
  SKIP_FOR_WINDOWS_PROGRAM("wine's console reads the pseudo-terminal on its own, so keys typed early may "
                           "reach its input after the program has emptied it");
  term.start(dir.path());
  term.type("early keys");
  ASSERT_TRUE(term.waitForText("Hit any key", 10000));
  EXPECT_FALSE(term.waitForExit(700)) << "still waiting for a key";
  term.type(" ");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_EQ(term.exitStatus(), 255);
  EXPECT_EQ(term.unreadInput(), "");
}

// Each signal in turn reaches a run waiting at the key prompt, where the
// terminal is most changed: cursor hidden, colours set, echo off.
void expectEachSignalGivesTheTerminalBack(const std::vector<int>& signals) {
  SKIP_FOR_WINDOWS_PROGRAM("POSIX signals; Ctrl-C at the console is the Windows case");
  for (int signal : signals) {
    const std::string name = std::string(strsignal(signal)) + " (" + std::to_string(signal) + ")";
    ScratchDir fresh;
    TerminalSession session;
    session.start(fresh.path());
    ASSERT_TRUE(session.waitForText("Hit any key", 10000)) << name;
    session.pump(400);
    ASSERT_FALSE(session.mode().c_lflag & ECHO) << "the key wait has turned echo off";
    ASSERT_FALSE(session.cursorVisible());
    if (!session.signal(signal)) {
      // qemu-user carries the program's signals on the host's real-time ones
      // and has none left for the highest two: it refuses to send them.
      ASSERT_TRUE(underEmulator() && errno == EINVAL) << name << ": " << std::strerror(errno);
      std::printf("%s: not sent, qemu-user cannot deliver it\n", name.c_str());
      continue;
    }
    ASSERT_TRUE(session.waitForExit(5000)) << name;
    EXPECT_EQ(session.termSignal(), signal) << name << ": the process ends as the signal says";
    EXPECT_TRUE(session.mode().c_lflag & ECHO) << name;
    EXPECT_TRUE(session.mode().c_lflag & ICANON) << name;
    EXPECT_TRUE(session.cursorVisible()) << name;
    EXPECT_TRUE(session.penIsDefault()) << name;
  }
}

TEST(SignalsAtTheTerminal, RequestsToEndGiveTheTerminalBack) {
  expectEachSignalGivesTheTerminalBack(
      {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPWR, SIGIO, SIGRTMIN, SIGRTMAX});
}

TEST(SignalsAtTheTerminal, TimersAndLimitsGiveTheTerminalBack) {
  expectEachSignalGivesTheTerminalBack({SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU});
}

TEST(SignalsAtTheTerminal, FaultsGiveTheTerminalBack) {
  expectEachSignalGivesTheTerminalBack({SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS});
}

// A run that runs out of stack: the signal comes with no room left on the
// stack, and the handler that gives the terminal back runs on one of its
// own. The run here ends with two reports, Head.Ans missing and then
// News.Ans, on a device that takes nothing, failing at its close: the
// unwinding of the second, raised while the first is handled, is the
// deepest use of its stack, well after the screen is drawn. With the
// addresses fixed, the stack left to the run follows to the byte from its
// limit and the size of its environment: the least limit, in pages, that
// lets it through, and then the least environment that no longer does,
// leave it short at that deepest point.
TEST(SignalsAtTheTerminal, RunningOutOfStackGivesTheTerminalBack) {
  SKIP_FOR_WINDOWS_PROGRAM("POSIX signals; a Windows program's stack is wine's to keep");
  if (underEmulator()) GTEST_SKIP() << "qemu-user makes the program's stack itself, and the limit does not shrink it";
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  ScratchDir dir;
  dir.write("News.TXT", "kept\r\nSUBJECT[x]\r\n");
  ASSERT_EQ(symlink("/dev/full", dir.pathOf("News.Ans").c_str()), 0);
  struct Ending {
    int status;
    int signal;
    bool drawn;
    bool cursorVisible;
    bool penIsDefault;
  };
  auto runWith = [&](rlim_t stack, std::size_t padding) {
    TerminalSession session;
    TerminalSession::Options options;
    options.directory = dir.path();
    options.stdinFromNull = true;  // no key wait after the reports
    options.fixedAddresses = true;
    options.stackLimit = stack;
    options.environment = {"PADDING=" + std::string(padding, 'p')};
    session.start(options);
    session.waitForExit(10000);
    return Ending{session.exitStatus(), session.termSignal(), session.rowText(2).find("Quorlin") != std::string::npos,
                  session.cursorVisible(), session.penIsDefault()};
  };
  auto through = [](const Ending& ending) { return ending.status == 255 && ending.signal == 0; };
  if (runWith(rlim_t{1} << 20, 0).status == TerminalSession::kAddressesNotFixed) {
    GTEST_SKIP() << "the address space cannot be kept from randomisation here";
  }
  const rlim_t stack =
      leastEnough(0, rlim_t{1} << 20, 4096, [&](rlim_t limit) { return through(runWith(limit, 0)); });
  // Two pages more of environment leave less than the page below.
  const rlim_t padding =
      leastEnough(0, 2 * 4096, 16, [&](rlim_t bytes) { return !through(runWith(stack, bytes)); });
  const Ending ending = runWith(stack, padding);
  const std::string where = std::to_string(stack) + " bytes of stack, " + std::to_string(padding) + " of padding";
  if (!ending.drawn) GTEST_SKIP() << "the run's deepest use of its stack comes before it draws (" << where << ")";
  EXPECT_EQ(ending.signal, SIGSEGV) << where;
  EXPECT_TRUE(ending.cursorVisible) << where;
  EXPECT_TRUE(ending.penIsDefault) << where;
}

TEST(SignalsAtTheTerminal, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  SKIP_FOR_WINDOWS_PROGRAM("a Windows console program is never stopped and continued");
  ScratchDir dir;  // no News.TXT: the run waits at the key prompt
  TerminalSession term;
  TerminalSession::Options options;
  options.directory = dir.path();
  options.asJob = true;
  term.start(options);
  ASSERT_TRUE(term.waitForText("Hit any key", 10000)) << term.screenText();
  term.pump(400);
  ASSERT_FALSE(term.mode().c_lflag & ECHO);

  term.signal(SIGTSTP);  // Ctrl-Z
  ASSERT_TRUE(term.waitForStop(5000));
  term.pump(50);
  EXPECT_TRUE(term.mode().c_lflag & ECHO) << "the shell gets the terminal as it was";
  EXPECT_TRUE(term.mode().c_lflag & ICANON);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault());

  term.signal(SIGCONT);  // fg
  ASSERT_TRUE(term.waitForContinue(5000));
  term.pump(200);
  EXPECT_FALSE(term.mode().c_lflag & ECHO) << "the key wait goes on without echo";
  EXPECT_FALSE(term.mode().c_lflag & ICANON);
  EXPECT_FALSE(term.cursorVisible());
  EXPECT_FALSE(term.waitForExit(300)) << "still waiting for a key";

  term.type("k");
  ASSERT_TRUE(term.waitForExit(5000));
  EXPECT_EQ(term.exitStatus(), 255);
  EXPECT_TRUE(term.mode().c_lflag & ECHO);
  EXPECT_TRUE(term.cursorVisible());
  EXPECT_TRUE(term.penIsDefault());
  EXPECT_EQ(term.unreadInput(), "");
}

TEST_F(AtTheTerminal, WithStandardInputRedirectedThereIsNoPrompt) {
  TerminalSession::Options options;
  options.directory = dir.path();
  options.stdinFromNull = true;
  term.start(options);
  ASSERT_TRUE(term.waitForExit(10000)) << term.screenText();
  EXPECT_EQ(term.exitStatus(), 255);
  expectText(9, 1, kReport, kLightGrey);
  EXPECT_EQ(term.screenText().find("Hit any key"), std::string::npos);
  expectDiagnosisAt(10);
  EXPECT_TRUE(term.cursorVisible());
}

TEST_F(AtTheTerminal, WithStandardOutputRedirectedTheTerminalIsStillCleared) {
  dir.write("News.TXT", "news\r\n");
  ScratchDir elsewhere;
  TerminalSession::Options options;
  options.directory = dir.path();
  options.stdoutPath = elsewhere.pathOf("out.txt");
  term.start(options);
  ASSERT_TRUE(term.waitForExit(10000));
  EXPECT_EQ(term.exitStatus(), 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(term.rowText(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_TRUE(term.penIsDefault());
  EXPECT_TRUE(sameBytes(elsewhere.read("out.txt"),
                        "\r\n" + kTitle + "\r\n[Compiling]\r\n[  Done   \r\n"));
}

TEST_F(AtTheTerminal, WithStandardOutputRedirectedAFailureAsksForNoKey) {
  // Keys at the terminal, the report in a file: nobody would see a prompt.
  ScratchDir elsewhere;
  TerminalSession::Options options;
  options.directory = dir.path();  // no News.TXT
  options.stdoutPath = elsewhere.pathOf("out.txt");
  term.start(options);
  ASSERT_TRUE(term.waitForExit(5000)) << "no key wait";
  EXPECT_EQ(term.exitStatus(), 255);
  EXPECT_TRUE(sameBytes(elsewhere.read("out.txt"),
                        "\r\n" + kTitle + "\r\n[Compiling]\r\n\r\n" + kReport + "\r\n"));
  EXPECT_EQ(term.screenText().find("Hit any key"), std::string::npos);
  EXPECT_TRUE(term.mode().c_lflag & ECHO);
}

// News.TXT a FIFO that the test holds open: the compile waits for its next
// line, with the screen set up and the cursor hidden, until the signal.
TEST_F(AtTheTerminal, ASignalDuringTheCompileGivesTheTerminalBack) {
  SKIP_FOR_WINDOWS_PROGRAM("POSIX signals; Ctrl-C at the console is the Windows case");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir fresh;
    ASSERT_EQ(mkfifo(fresh.pathOf("News.TXT").c_str(), 0644), 0);
    const int news = open(fresh.pathOf("News.TXT").c_str(), O_RDWR | O_CLOEXEC);  // never waits
    ASSERT_GE(news, 0);
    const std::string first = "COLOUR[12]first line\r\n";
    ASSERT_EQ(write(news, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    TerminalSession session;
    session.start(fresh.path());
    ASSERT_TRUE(session.waitForText("Compiling", 10000)) << signal;
    EXPECT_FALSE(session.waitForExit(300)) << signal << ": the compile waits for more";
    EXPECT_FALSE(session.cursorVisible()) << signal;
    session.signal(signal);
    ASSERT_TRUE(session.waitForExit(5000)) << signal;
    close(news);
    EXPECT_EQ(session.termSignal(), signal) << "the process ends as the signal says";
    EXPECT_TRUE(session.cursorVisible()) << signal;
    EXPECT_TRUE(session.penIsDefault()) << signal;
    EXPECT_TRUE(session.mode().c_lflag & ECHO) << signal;
    EXPECT_TRUE(session.mode().c_lflag & ICANON) << signal;
    EXPECT_EQ(session.rowText(7).substr(29, 11), "[Compiling]") << signal;
  }
}

}  // namespace
}  // namespace quorlin::testing
