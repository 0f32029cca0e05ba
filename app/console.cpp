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

// What a signal handler needs to give the terminal back; only plain data,
// set before the handlers can run.
struct TerminalGuard {
  volatile sig_atomic_t active = 0;       // escape sequences were sent
  volatile sig_atomic_t modeChanged = 0;  // `saved` must be put back
  int outFd = -1;
  int inFd = -1;
  termios saved{};
};
TerminalGuard guard;

void giveBackTerminal() {
  if (guard.modeChanged) {
    tcsetattr(guard.inFd, TCSANOW, &guard.saved);
    guard.modeChanged = 0;
  }
  if (guard.active) {
    [[maybe_unused]] ssize_t ignored = ::write(guard.outFd, kGiveBack.data(), kGiveBack.size());
    guard.active = 0;
  }
}

extern "C" void onTerminatingSignal(int signal) {
  const int savedErrno = errno;
  giveBackTerminal();
  std::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = savedErrno;
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onTerminatingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a key wait must see EINTR
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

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

Console::Console(int outFd, int inFd)
    : outFd_(outFd), inFd_(inFd), outIsTerminal_(isatty(outFd) == 1), inIsTerminal_(isatty(inFd) == 1) {
  if (outIsTerminal_) {
    guard.outFd = outFd_;
    guard.inFd = inFd_;
    installSignalHandlers();
  }
}

Console::~Console() { restore(); }

void Console::send(std::string_view bytes) { writeAll(outFd_, bytes); }

std::string Console::colourSequence(int foreground, int background) const {
  std::string seq = "\x1b[0;";
  seq += foreground >= 8 ? '9' : '3';
  seq += static_cast<char>('0' + kAnsiOfPc[foreground & 7]);
  seq += ";4";
  seq += static_cast<char>('0' + kAnsiOfPc[background & 7]);
  seq += 'm';
  return seq;
}

void Console::clear() {
  const std::string blank = colourSequence(foreground_, background_) + "\x1b[2J\x1b[H";
  if (outIsTerminal_) {
    guard.active = 1;
    std::string bytes = blank;
    if (!cursorHidden_) bytes += "\x1b[?25l";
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
  if (outIsTerminal_) send(colourSequence(foreground_, background_));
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
  cursorHidden_ = false;
}

void Console::writeReport(std::string_view bytes) {
  if (outIsTerminal_) {
    send(colourSequence(7, 0));
    guard.active = 1;
  }
  send(bytes);
}

void Console::awaitKey() {
  send("\r\nHit any key to return to system");
  pause(200);

  termios raw{};
  const bool haveMode = tcgetattr(inFd_, &raw) == 0;
  if (haveMode) {
    guard.saved = raw;
    guard.inFd = inFd_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    guard.modeChanged = 1;
    tcsetattr(inFd_, TCSANOW, &raw);
  }
  tcflush(inFd_, TCIFLUSH);  // keys typed before the prompt do not count

  char key;
  while (::read(inFd_, &key, 1) < 0 && errno == EINTR) {
  }
  drainInput(inFd_, 50);  // the rest of an extended key

  if (haveMode) {
    tcsetattr(inFd_, TCSANOW, &guard.saved);
    guard.modeChanged = 0;
  }
  send("\r\n");
}

}  // namespace quorlin
