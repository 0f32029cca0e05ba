#include "app/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "textio/host_file.h"

namespace quorlin {
namespace {

// What a signal handler needs to give the terminal back, and to set the
// console state again after a stop; only plain data, kept up to date by the
// Console as it draws.
struct TerminalGuard {
  volatile sig_atomic_t active = 0;        // escape sequences were sent
  volatile sig_atomic_t modeChanged = 0;   // the key wait's mode is set
  int outFd = -1;
  int inFd = -1;
  const char* giveBack = "";
  std::size_t giveBackSize = 0;
  char drawnState[32] = {};                // see recordDrawnState
  volatile sig_atomic_t drawnStateSize = 0;
  termios saved{};    // the mode the terminal had before the key wait
  termios keyWait{};  // the key wait's own mode
};
TerminalGuard guard;

void sendRaw(std::string_view bytes) {
  [[maybe_unused]] ssize_t ignored = ::write(guard.outFd, bytes.data(), bytes.size());
}

// Cursor shown, attributes reset, input mode as before. The guard keeps its
// record, so that `takeTerminalAgain` can undo this.
void giveBackForSignal() {
  if (guard.modeChanged) tcsetattr(guard.inFd, TCSANOW, &guard.saved);
  if (guard.active) sendRaw(std::string_view(guard.giveBack, guard.giveBackSize));
}

// After a stop: the console as it was, once the run is in the foreground
// again (a job continued in the background is left alone until it is not).
void takeTerminalAgain() {
  if (!guard.active && !guard.modeChanged) return;
  if (tcgetpgrp(guard.outFd) != getpgrp()) return;
  if (guard.active) sendRaw(std::string_view(guard.drawnState, guard.drawnStateSize));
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

// The handlers' own stack: a run that has used up its stack still gets the
// terminal back. Far more than they need; untouched until a signal comes.
alignas(16) char signalStack[64 * 1024];

// Gives the handlers that stack, unless the thread has one already (a
// sanitizer's).
void provideSignalStack() {
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE) == 0) return;
  stack_t own{};
  own.ss_sp = signalStack;
  own.ss_size = sizeof signalStack;
  sigaltstack(&own, nullptr);
}

void setAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // one handler at a time
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

extern "C" void onEndingSignal(int signal) {
  removeUnfinishedFiles();
  giveBackForSignal();
  tellAtStop();
  // The process then ends as the signal says, with its usual status: once
  // this handler returns, the signal, now at its default, is delivered.
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
}

extern "C" void onStopSignal(int signal) {
  const int savedErrno = errno;
  giveBackForSignal();
  setAction(signal, SIG_DFL, 0);
  ::raise(signal);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  setAction(signal, onStopSignal, SA_RESTART | SA_ONSTACK);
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
// handler (a sanitizer's) keeps it. The handler runs on its own stack.
void catchSignal(int signal, void (*handler)(int), int flags) {
  struct sigaction now {};
  if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  setAction(signal, handler, flags | SA_ONSTACK);
}

void installSignalHandlers() {
  provideSignalStack();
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

// Reads and drops every byte that arrives within `milliseconds` of the last.
void drainInput(int fd, int milliseconds) {
  pollfd waiting{fd, POLLIN, 0};
  char scrap[64];
  while (poll(&waiting, 1, milliseconds) > 0 && (waiting.revents & POLLIN)) {
    if (::read(fd, scrap, sizeof scrap) <= 0) return;
  }
}

int descriptor(std::intptr_t stream) { return static_cast<int>(stream); }

}  // namespace

TerminalStreams standardStreams() { return {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}; }

bool isConsole(std::intptr_t stream) { return isatty(descriptor(stream)) == 1; }

void borrowTerminal(TerminalStreams streams, std::string_view giveBack, ConsoleText) {
  guard.outFd = descriptor(streams.out);
  guard.inFd = descriptor(streams.in);
  guard.giveBack = giveBack.data();
  guard.giveBackSize = giveBack.size();
  installSignalHandlers();
}

void markDrawn() { guard.active = 1; }

void removeUnfinishedFilesAtStop() { installSignalHandlers(); }

void recordDrawnState(std::string_view bytes) {
  const SignalsHeld held;  // a handler never sees half of it
  const std::size_t size = std::min(bytes.size(), sizeof guard.drawnState);
  std::copy_n(bytes.data(), size, guard.drawnState);
  guard.drawnStateSize = static_cast<sig_atomic_t>(size);
}

void giveBackTerminal() {
  if (guard.active) writeAll(guard.outFd, std::string_view(guard.giveBack, guard.giveBackSize));
  guard.active = 0;
  guard.drawnStateSize = 0;
  if (guard.modeChanged) {
    const SignalsHeld held;
    tcsetattr(guard.inFd, TCSANOW, &guard.saved);
    guard.modeChanged = 0;
  }
}

bool consoleSize(std::intptr_t out, int& columns, int& rows) {
  winsize size{};
  if (ioctl(descriptor(out), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void sendBytes(std::intptr_t stream, std::string_view bytes) { writeAll(descriptor(stream), bytes); }

void sendToConsoleItself(std::string_view bytes) {
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  writeAll(tty, bytes);
  ::close(tty);
}

void pauseFor(int milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (nanosleep(&left, &left) < 0 && errno == EINTR) {
  }
}

void awaitOneKey(std::intptr_t in) {
  const int inFd = descriptor(in);
  termios raw{};
  const bool haveMode = tcgetattr(inFd, &raw) == 0;
  if (haveMode) {
    const SignalsHeld held;  // the mode and its record change together
    guard.saved = raw;
    guard.inFd = inFd;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    guard.keyWait = raw;
    guard.modeChanged = 1;
    tcsetattr(inFd, TCSANOW, &raw);
  }
  tcflush(inFd, TCIFLUSH);  // keys typed before the prompt do not count

  char key;
  while (::read(inFd, &key, 1) < 0 && errno == EINTR) {
  }
  drainInput(inFd, 50);  // the rest of an extended key

  if (haveMode) {
    const SignalsHeld held;
    tcsetattr(inFd, TCSANOW, &guard.saved);
    guard.modeChanged = 0;
  }
}

void takeKeys(std::intptr_t in) {
  const int inFd = descriptor(in);
  termios raw{};
  if (tcgetattr(inFd, &raw) != 0) return;
  const SignalsHeld held;  // the mode and its record change together
  guard.saved = raw;
  guard.inFd = inFd;
  // ISIG stays: Ctrl-C ends the run, and the handler gives the mode back.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  guard.keyWait = raw;
  guard.modeChanged = 1;
  tcsetattr(inFd, TCSANOW, &raw);
}

int readKey(std::intptr_t in) {
  const int inFd = descriptor(in);
  unsigned char key = 0;
  ssize_t got;
  while ((got = ::read(inFd, &key, 1)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return kNoKey;
  // The codes of an extended key or of a character beyond ASCII come
  // together; Esc alone is followed by nothing.
  if (key == kEscapeKey || key >= 0x80) {
    pollfd waiting{inFd, POLLIN, 0};
    const bool more = poll(&waiting, 1, 40) > 0 && (waiting.revents & POLLIN);
    if (more) drainInput(inFd, 10);
    return key == kEscapeKey && !more ? kEscapeKey : kOtherKey;
  }
  return key;
}

}  // namespace quorlin
