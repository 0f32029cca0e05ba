/*
 * Turns drawing calls into escape sequences when standard output is a terminal in use, and into
 * plain bytes otherwise. The constructor settles which, borrowing the terminal if it is one;
 * restore, also run by the destructor, gives it back. In between, colour changes and clear record
 * the state drawn before they send it, and the cursor is hidden from the first clear on.
 */
#include "app/console.h"

#include "app/terminal.h"

namespace quorlin {
namespace {

// ANSI colour number of each PC palette colour 0-7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kGiveBack = "\x1b[0m\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

// The SGR sequence for a PC colour pair, written into `out`; its length.
std::size_t formatColour(char (&out)[16], int foreground, int background) {
  std::size_t n = 0;
  for (char c : std::string_view("\x1b[0;")) out[n++] = c;
  // Foregrounds 8-15 use the bright codes 90-97. Colour 12 on 1 gives 9, then kAnsiOfPc[4] = 1,
  // then 4 and kAnsiOfPc[1] = 4: ESC[0;91;44m, 10 of the 16 bytes. The length matters, as no
  // terminating zero is written.
  out[n++] = foreground >= 8 ? '9' : '3';
  out[n++] = static_cast<char>('0' + kAnsiOfPc[foreground & 7]);
  out[n++] = ';';
  out[n++] = '4';
  out[n++] = static_cast<char>('0' + kAnsiOfPc[background & 7]);
  out[n++] = 'm';
  return n;
}

}  // namespace

Console::Console(TerminalStreams streams, ConsoleUse use)
    : streams_(streams),
      outIsTerminal_(use == ConsoleUse::kScreen && isConsole(streams.out)),
      inIsTerminal_(use == ConsoleUse::kScreen && isConsole(streams.in)) {
  if (outIsTerminal_) borrowTerminal(streams_, kGiveBack);
}

Console::~Console() { restore(); }

void Console::send(std::string_view bytes) { sendBytes(streams_.out, bytes); }

std::string Console::colourSequence(int foreground, int background) const {
  char seq[16];
  return std::string(seq, formatColour(seq, foreground, background));
}

void Console::sendColour(int foreground, int background) {
  const std::string colour = colourSequence(foreground, background);
  // The hidden cursor is part of the recorded state, since the colour sequence alone says nothing
  // of it.
  recordDrawnState(cursorHidden_ ? colour + std::string(kHideCursor) : colour);
  send(colour);
}

void Console::clear() {
  const std::string blank = colourSequence(foreground_, background_) + "\x1b[2J\x1b[H";
  if (outIsTerminal_) {
    recordDrawnState(colourSequence(foreground_, background_) + std::string(kHideCursor));
    markDrawn();
    std::string bytes = blank;
    if (!cursorHidden_) bytes += kHideCursor;
    cursorHidden_ = true;
    send(bytes);
    return;
  }
  // Standard output goes elsewhere; the user's terminal, if there is one,
  // is still blanked, and given its own colours back at once.
  sendToConsoleItself(blank + "\x1b[0m");
}

// The pair is kept even without a terminal on standard output, because clear uses it to blank the
// user's own console. A negative background leaves the old one in force.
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
  giveBackTerminal();
  // Lets a later clear send the hiding sequence again.
  cursorHidden_ = false;
}

void Console::writeReport(std::string_view bytes) {
  if (outIsTerminal_) {
    markDrawn();
    // Bypasses setColour, so the remembered pair stays as it was for later drawing.
    sendColour(7, 0);
  }
  send(bytes);
}

void Console::writeDiagnostic(std::string_view lines) { sendBytes(streams_.err, lines); }

void Console::awaitKey() {
  send("\r\nHit any key to return to system");
  pauseFor(200);
  awaitOneKey(streams_.in);
  send("\r\n");
}

}  // namespace quorlin
