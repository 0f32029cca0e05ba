#include "app/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace quorlin {
namespace {

// ANSI colour number of each PC palette colour 0-7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

// The SGR sequence for a PC colour pair, written into `out`; its length.
// Plain code, so that a signal handler can use it too.
std::size_t formatColour(char (&out)[16], int foreground, int background) {
  std::size_t n = 0;
  for (char c : std::string_view("\x1b[0;")) out[n++] = c;
  out[n++] = foreground >= 8 ? '9' : '3';
  out[n++] = static_cast<char>('0' + kAnsiOfPc[foreground & 7]);
  out[n++] = ';';
  out[n++] = '4';
  out[n++] = static_cast<char>('0' + kAnsiOfPc[background & 7]);
  out[n++] = 'm';
  return n;
}

// What a signal handler needs to give the terminal back, and to set the
// console state again after a stop; only plain data, kept up to date by the
// Console as it draws.
struct TerminalGuard {
  volatile sig_atomic_t active = 0;        // escape sequences were sent
  volatile sig_atomic_t cursorHidden = 0;
  volatile sig_atomic_t foreground = 7;
  volatile sig_atomic_t background = 0;
  volatile sig_atomic_t modeChanged = 0;   // the key wait's mode is set
  int outFd = -1;
  int inFd = -1;
  termios saved{};    // the mode the terminal had before the key wait
  termios keyWait{};  // the key wait's own mode
};
TerminalGuard guard;

void sendRaw(std::string_view bytes) {
  [[maybe_unused]] ssize_t ignored = ::write(guard.outFd, bytes.data(), bytes.size());
}

// Cursor shown, attributes reset, input mode as before. The guard keeps its
// record, so that `takeTerminalAgain` can undo this.
void giveBackTerminal() {
  if (guard.modeChanged) tcsetattr(guard.inFd, TCSANOW, &guard.saved);
  if (guard.active) sendRaw(kGiveBack);
}

// After a stop: the console as it was, once the run is in the foreground
// again (a job continued in the background is left alone until it is not).
void takeTerminalAgain() {
  if (!guard.active && !guard.modeChanged) return;
  if (tcgetpgrp(guard.outFd) != getpgrp()) return;
  if (guard.active) {
    char colour[16];
    sendRaw(std::string_view(colour, formatColour(colour, guard.foreground, guard.background)));
    if (guard.cursorHidden) sendRaw(kHideCursor);
  }
  if (guard.modeChanged) tcsetattr(guard.inFd, TCSANOW, &guard.keyWait);
}

// Every signal whose default action ends the process and that can be
// caught; the platform's own extras where it has them. The real-time
// signals, which end the process too, are added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void setAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

extern "C" void onEndingSignal(int signal) {
  giveBackTerminal();
  // The process then ends as the signal says, with its usual status: once
  // this handler returns, the signal, now at its default, is delivered.
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
}

extern "C" void onStopSignal(int signal) {
  const int savedErrno = errno;
  giveBackTerminal();
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  setAction(signal, onStopSignal, SA_RESTART);
  takeTerminalAgain();
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  const int savedErrno = errno;
  takeTerminalAgain();
  errno = savedErrno;
}

// Takes `signal` over, unless the parent chose for it: a signal ignored
// from the start (nohup's SIGHUP) stays ignored, and one that already has a
// handler (a sanitizer's) keeps it.
void catchSignal(int signal, void (*handler)(int), int flags) {
  struct sigaction now {};
  if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  setAction(signal, handler, flags);
}

void installSignalHandlers() {
  // No SA_RESTART where the process ends anyway; a stop and a continue
  // leave the interrupted call to go on.
  for (int signal : kEndingSignals) catchSignal(signal, onEndingSignal, 0);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchSignal(signal, onEndingSignal, 0);
  catchSignal(SIGTSTP, onStopSignal, SA_RESTART);
  catchSignal(SIGCONT, onContinue, SA_RESTART);
}

// Holds back every signal for a few steps that must not be cut apart.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // standard output gone: ignored
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void pause(long milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

// Reads and drops every byte that arrives within `milliseconds` of the last.
void drainInput(int fd, int milliseconds) {
  pollfd waiting{fd, POLLIN, 0};
  char scrap[64];
  while (poll(&waiting, 1, milliseconds) > 0 && (waiting.revents & POLLIN)) {
    if (::read(fd, scrap, sizeof scrap) <= 0) return;
  }
}

}  // namespace

Console::Console(int outFd, int inFd, int errFd)
    : outFd_(outFd), inFd_(inFd), errFd_(errFd), outIsTerminal_(isatty(outFd) == 1), inIsTerminal_(isatty(inFd) == 1) {
  if (outIsTerminal_) {
    guard.outFd = outFd_;
    guard.inFd = inFd_;
    installSignalHandlers();
  }
}

Console::~Console() { restore(); }

void Console::send(std::string_view bytes) { writeAll(outFd_, bytes); }

std::string Console::colourSequence(int foreground, int background) const {
  char seq[16];
  return std::string(seq, formatColour(seq, foreground, background));
}

void Console::sendColour(int foreground, int background) {
  guard.foreground = foreground;
  guard.background = background;
  send(colourSequence(foreground, background));
}

void Console::clear() {
  const std::string blank = colourSequence(foreground_, background_) + "\x1b[2J\x1b[H";
  if (outIsTerminal_) {
    guard.foreground = foreground_;
    guard.background = background_;
    guard.cursorHidden = 1;
    guard.active = 1;
    std::string bytes = blank;
    if (!cursorHidden_) bytes += kHideCursor;
    cursorHidden_ = true;
    send(bytes);
    return;
  }
  // Standard output goes elsewhere; the user's terminal, if there is one,
  // is still blanked, and given its own colours back at once.
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  writeAll(tty, blank + "\x1b[0m");
  ::close(tty);
}

void Console::setColour(int foreground, int background) {
  foreground_ = foreground & 15;
  if (background >= 0) background_ = background & 7;
  if (outIsTerminal_) sendColour(foreground_, background_);
}

void Console::moveTo(int row, int column) {
  if (!outIsTerminal_) return;
  send("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
}

void Console::write(std::string_view text) { send(text); }

void Console::writeLine(std::string_view text) {
  std::string bytes(text);
  bytes += "\r\n";
  send(bytes);
}

void Console::restore() {
  if (!outIsTerminal_) return;
  if (guard.active) send(kGiveBack);
  guard.active = 0;
  guard.cursorHidden = 0;
  cursorHidden_ = false;
}

void Console::writeReport(std::string_view bytes) {
  if (outIsTerminal_) {
    guard.active = 1;
    sendColour(7, 0);
  }
  send(bytes);
}

void Console::writeDiagnostic(std::string_view lines) { writeAll(errFd_, lines); }

void Console::awaitKey() {
  send("\r\nHit any key to return to system");
  pause(200);

  termios raw{};
  const bool haveMode = tcgetattr(inFd_, &raw) == 0;
  if (haveMode) {
    const SignalsHeld held;  // the mode and its record change together
    guard.saved = raw;
    guard.inFd = inFd_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    guard.keyWait = raw;
    guard.modeChanged = 1;
    tcsetattr(inFd_, TCSANOW, &raw);
  }
  tcflush(inFd_, TCIFLUSH);  // keys typed before the prompt do not count

  char key;
  while (::read(inFd_, &key, 1) < 0 && errno == EINTR) {
  }
  drainInput(inFd_, 50);  // the rest of an extended key

  if (haveMode) {
    const SignalsHeld held;
    tcsetattr(inFd_, TCSANOW, &guard.saved);
    guard.modeChanged = 0;
  }
  send("\r\n");
}

}  // namespace quorlin
