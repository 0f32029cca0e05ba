// The text console: an 80 by 25 screen in the colours of the PC text
// palette (0 black, 1 blue, ... 7 light grey, 8-15 their bright forms).
//
// When standard output is a terminal the drawing is rendered as ANSI/VT
// escape sequences; otherwise every character drawn goes to standard output
// as a plain byte, every line end as CR LF, and colours and cursor moves put
// nothing into the stream. Whether standard input and standard output are
// terminals is tested once, when the Console is made. The Console reports no
// errors: a failed write to standard output is ignored.
#pragma once

#include <string>
#include <string_view>

#include "app/terminal.h"

namespace quorlin {

// What a run does with the console: draws its screen (and may await a
// key), or only writes lines to standard error and leaves the terminal as
// it is, standard output unused (a check).
enum class ConsoleUse { kScreen, kErrorsOnly };

class Console {
 public:
  // A console drawing on `streams.out` and reading keys from `streams.in`;
  // diagnostics and warnings go to `streams.err`, standard error. With
  // kErrorsOnly the terminal is never taken: nothing of it is changed.
  explicit Console(TerminalStreams streams, ConsoleUse use = ConsoleUse::kScreen);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console();

  void clear();
  void setColour(int foreground, int background = -1);
  void moveTo(int row, int column);
  void write(std::string_view text);
  void writeLine(std::string_view text);

  // Gives the terminal back: cursor shown, attributes reset, input mode
  // restored. Clears nothing and draws nothing.
  void restore();

  // Writes `bytes` to standard output as they are; at a terminal in light
  // grey on black, whatever colour was set last.
  void writeReport(std::string_view bytes);

  // Writes a diagnostic or warning, whole lines, to standard error. Never
  // part of what the screen or standard output show.
  void writeDiagnostic(std::string_view lines);

  // "Hit any key to return to system", then waits for one key of any kind
  // without echo and leaves none of its bytes behind.
  void awaitKey();

  bool inputIsTerminal() const { return inIsTerminal_; }
  bool outputIsTerminal() const { return outIsTerminal_; }

 private:
  void send(std::string_view bytes);
  std::string colourSequence(int foreground, int background) const;
  void sendColour(int foreground, int background);  // to the terminal, recorded for a stop

  TerminalStreams streams_;
  bool outIsTerminal_;
  bool inIsTerminal_;
  int foreground_ = 7;
  int background_ = 0;
  bool cursorHidden_ = false;
};

}  // namespace quorlin
