#include "tests/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace quorlin::testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

int onTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<TerminalSession*>(user)->setCursorVisible(value->boolean != 0);
  }
  return 1;
}

const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, onTermProp, nullptr, nullptr, nullptr, nullptr,
};

// The default is tested first because libvterm flags it beside the indexed or RGB type. ESC[31m
// gives 1; a direct RGB colour has no index and gives -2.
int colourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

// Encodes one to three bytes, for code points up to U+FFFF: U+2500 takes the last branch and
// becomes E2 94 80.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

TerminalSession::TerminalSession() {
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // libvterm wants a reset before the screen is used. It follows the registration of the
  // callbacks, so the cursor visibility it sets is passed to this object.
  vterm_screen_reset(screen_, 1);
}

TerminalSession::~TerminalSession() {
  // No end has been recorded, so the program may still run. For a job the shell reports the kill
  // through the pipe, and reap() then collects the shell and sets shell_ to -1, which skips the
  // next block.
  if (child_ > 0 && exitStatus_ < 0 && termSignal_ == 0) {
    kill(child_, SIGKILL);
    reap(true);
  }
  if (shell_ > 0) {
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  if (jobStatus_ >= 0) close(jobStatus_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vterm_);
}

void TerminalSession::start(const Options& options) {
  // What an earlier program left: red text on every row, the last included.
  std::string earlier = "\x1b[31;44m";
  for (int row = 1; row <= kRows; ++row) {
    earlier += "\x1b[" + std::to_string(row) + ";1Hleft over on row " + std::to_string(row);
  }
  earlier += "\x1b[0m\x1b[25;60H";
  vterm_input_write(vterm_, earlier.data(), earlier.size());

  winsize size{};
  size.ws_row = options.rows;
  size.ws_col = options.columns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
  if (options.asJob) {
    startJob(options);
    return;
  }
  child_ = fork();
  if (child_ == 0) {
    // TIOCSCTTY works only for a session leader that has no controlling terminal yet, hence
    // setsid() first.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    execQuorlin(options);
  }
}

// Called in a forked child and never returns: execve replaces the process, or _exit ends it with
// 119, 120 or 122, so exitStatus() tells which step failed. _exit also skips the exit handlers and
// buffered output copied from the test process.
void TerminalSession::execQuorlin(const Options& options) {
  // Signals as a shell leaves them for the program it starts: every one at
  // its default action, none blocked; and no core files from the signals
  // whose default action writes one.
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (options.stackLimit) {
    const rlimit limit{*options.stackLimit, *options.stackLimit};
    setrlimit(RLIMIT_STACK, &limit);
  }
  if (options.addressSpaceLimit) {
    const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }

  dup2(slave_, 0);
  dup2(slave_, 1);
  dup2(slave_, 2);
  if (options.stdinFromNull) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
  }
  if (!options.stdoutPath.empty()) {
    const int file = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 1);
  }
  if (!options.stderrPath.empty()) {
    const int file = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  // The redirection files are already open, so their relative paths start from the test's
  // directory, not from this one.
  if (chdir(options.directory.c_str()) != 0) _exit(120);
  std::vector<std::string> command = quorlinCommand();
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  char term[] = "TERM=xterm";
  char tz[] = "TZ=UTC";
  // A sanitizer build would report these signals as crashes of its own
  // instead of letting the program meet them.
  char asan[] = "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  std::vector<std::string> extra = options.environment;
  // This is the whole environment, nothing being inherited from the test process. The pointers
  // lead into local arrays and strings, which have to stay unchanged until execve.
  std::vector<char*> envp = {term, tz, asan};
  for (std::string& e : extra) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (options.fixedAddresses && personality(ADDR_NO_RANDOMIZE) == -1) _exit(kAddressesNotFixed);
  execve(argv[0], argv.data(), envp.data());
  _exit(122);
}

void TerminalSession::startJob(const Options& options) {
  int reports[2];
  if (pipe(reports) != 0) std::abort();
  shell_ = fork();
  if (shell_ == 0) {
    // The stand-in shell: leads the session, puts the job in the
    // foreground and reports every change of the job's state.
    close(reports[0]);
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      ::signal(SIGTTOU, SIG_IGN);
      // A background group that sets the foreground group would be stopped by SIGTTOU, so the
      // signal is ignored for this call; execQuorlin() puts back its default.
      tcsetpgrp(slave_, getpid());
      execQuorlin(options);
    }
    // Job and shell both set the group, so it exists whichever of them runs first.
    setpgid(job, job);
    [[maybe_unused]] ssize_t put = write(reports[1], &job, sizeof job);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job) {
        if (errno == EINTR) continue;
        _exit(0);
      }
      put = write(reports[1], &status, sizeof status);
      if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
    }
  }
  close(reports[1]);
  if (read(reports[0], &child_, sizeof child_) != sizeof child_) std::abort();
  // The job's process number came by a blocking read; from here on reap(false) must find an empty
  // pipe without waiting.
  fcntl(reports[0], F_SETFL, O_NONBLOCK);
  jobStatus_ = reports[0];
}

void TerminalSession::pump(int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{master_, POLLIN, 0};
    // When the time is up, poll gets 0 and one last read follows, so pump(0) still takes up to
    // 4096 waiting bytes. The test's own open slave_ keeps the master from reporting a hang-up
    // once the program has ended.
    if (poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0) > 0) {
      char chunk[4096];
      const ssize_t got = read(master_, chunk, sizeof chunk);
      if (got > 0) vterm_input_write(vterm_, chunk, static_cast<std::size_t>(got));
    }
    if (left.count() <= 0) return;
  }
}

bool TerminalSession::waitForText(const std::string& text, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    pump(20);
    if (screenText().find(text) != std::string::npos) return true;
  }
  return false;
}

// For a job, takes the reports in order until an end status or an empty pipe, so the latest stop
// or continuation decides stopped_. A direct child is waited for without WUNTRACED, so its stops
// go unseen.
void TerminalSession::reap(bool block) {
  int status = 0;
  if (jobStatus_ >= 0) {
    for (;;) {
      if (block) {
        pollfd ready{jobStatus_, POLLIN, 0};
        poll(&ready, 1, 10000);
      }
      if (read(jobStatus_, &status, sizeof status) != sizeof status) return;
      if (WIFSTOPPED(status)) {
        stopped_ = true;
      } else if (WIFCONTINUED(status)) {
        stopped_ = false;
      } else {
        break;
      }
    }
    waitpid(shell_, nullptr, 0);
    shell_ = -1;
  } else if (waitpid(child_, &status, block ? 0 : WNOHANG) != child_) {
    return;
  }
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) termSignal_ = WTERMSIG(status);
}

bool TerminalSession::waitForExit(int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    // Pumping comes first because a program blocked on a full terminal buffer could not end.
    pump(20);
    reap(false);
    if (exitStatus_ >= 0 || termSignal_ != 0) {
      pump(50);  // the last bytes
      return true;
    }
  }
  return false;
}

bool TerminalSession::waitForStop(int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    pump(20);
    reap(false);
    if (stopped_) return true;
  }
  return false;
}

// stopped_ starts out false, so this needs a waitForStop() that returned true before it; otherwise
// it succeeds at the first step.
bool TerminalSession::waitForContinue(int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    pump(20);
    reap(false);
    if (!stopped_) return true;
  }
  return false;
}

void TerminalSession::type(const std::string& keys) {
  [[maybe_unused]] ssize_t put = write(master_, keys.data(), keys.size());
}

// Only a child that was started: kill(-1) would signal every process there is.
bool TerminalSession::signal(int signal) { return child_ > 0 && kill(child_, signal) == 0; }

Cell TerminalSession::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  return {raw.chars[0] ? static_cast<char32_t>(raw.chars[0]) : U' ', colourIndex(raw.fg, true),
          colourIndex(raw.bg, false)};
}

std::string TerminalSession::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text += utf8(cell(row, column).ch);
  return text;
}

std::string TerminalSession::screenText() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += rowText(row) + "\n";
  return text;
}

int TerminalSession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int TerminalSession::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

bool TerminalSession::penIsDefault() const {
  VTermState* state = vterm_obtain_state(vterm_);
  VTermValue fg{}, bg{}, bold{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) && !bold.boolean;
}

termios TerminalSession::mode() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

// Takes the bytes out of the queue and leaves the terminal with ICANON off, so a test that wants
// the program's own mode() reads it before this.
std::string TerminalSession::unreadInput() {
  // Out of canonical mode every byte waiting in the queue can be read.
  termios raw = mode();
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // With both at 0, read returns 0 on an empty queue instead of waiting, which ends the loop.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string bytes;
  char chunk[256];
  ssize_t got;
  while ((got = read(slave_, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace quorlin::testing
