// The built quorlin run in a real pseudo-terminal of 80 by 25, its screen
// read back through a real terminal emulator (libvterm).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quorlin::testing {

struct Cell {
  char32_t ch;  // U' ' for an empty cell
  int fg;       // palette index, or -1 for the terminal's default colour
  int bg;
};

class TerminalSession {
 public:
  struct Options {
    std::string directory;
    bool stdinFromNull = false;  // standard input redirected, output the terminal
    std::string stdoutPath;      // standard output redirected to this file
    // Run as a job of a shell with job control: in a process group of its
    // own, in the foreground of the terminal, under a stand-in shell that
    // stays, so that a stop signal stops it.
    bool asJob = false;
    std::string stderrPath;      // standard error redirected to this file
    std::vector<std::string> arguments;  // after the program name
    std::vector<std::string> environment;     // NAME=value pairs added for the run
    // The window size the pseudo-terminal tells the program (the emulator
    // that reads its screen stays 80 by 25).
    unsigned short columns = 80;
    unsigned short rows = 25;
    // No randomisation of the address space: the stack's place then
    // follows from the arguments and the environment alone. The run ends
    // with kAddressesNotFixed where that cannot be had.
    bool fixedAddresses = false;
    std::optional<rlim_t> stackLimit;         // RLIMIT_STACK, in bytes
    std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS, in bytes
  };

  static constexpr int kAddressesNotFixed = 119;

  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Fills the screen with text of an earlier program, then starts quorlin.
  void start(const Options& options);
  void start(const std::string& directory) {
    Options options;
    options.directory = directory;
    start(options);
  }

  // Feeds whatever the program wrote to the emulator, for `milliseconds`.
  void pump(int milliseconds);

  // Pumps until the screen shows `text`, or `milliseconds` have passed.
  bool waitForText(const std::string& text, int milliseconds);

  // Pumps until the program has ended; false when it is still running.
  bool waitForExit(int milliseconds);

  // For a job: pumps until it has stopped, or has been continued.
  bool waitForStop(int milliseconds);
  bool waitForContinue(int milliseconds);

  void type(const std::string& keys);
  // Sends `signal` to the program; false when it cannot be sent (errno says why).
  bool signal(int signal);

  int exitStatus() const { return exitStatus_; }  // -1 when ended by a signal
  int termSignal() const { return termSignal_; }

  Cell cell(int row, int column) const;  // counted from 1
  std::string rowText(int row) const;    // the row's characters, trailing spaces kept
  std::string screenText() const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool penIsDefault() const;  // the attributes for the next text are the terminal's own

  // The terminal's input mode now, as the next program finds it.
  termios mode() const;
  // Bytes typed but not read by the program.
  std::string unreadInput();

  // Records the cursor visibility; called by the emulator.
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }

 private:
  void reap(bool block);
  void startJob(const Options& options);
  [[noreturn]] void execQuorlin(const Options& options);

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  pid_t shell_ = -1;       // the stand-in shell of a job
  int jobStatus_ = -1;     // its reports of the job's wait statuses
  bool stopped_ = false;
  int exitStatus_ = -1;
  int termSignal_ = 0;
  bool cursorVisible_ = true;
};

}  // namespace quorlin::testing
