// The console layer's contact with the host's terminal.
//
// The Console (app/console.h) decides which bytes to draw; this layer only
// tells whether a stream is the console, moves bytes, and takes and gives
// back the terminal's modes. Every call here ignores failures: the Console
// reports no errors. The terminal is given back by `giveBackTerminal`, and
// also when the process is ended from outside while it is borrowed (a
// signal, Ctrl-C, Ctrl-Break, the console window closed). One implementation
// per platform: terminal_posix.cpp, terminal_win32.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorlin {

// Standard output, standard input and standard error of the process as
// the host names them: descriptors on POSIX systems, handles on Windows.
// Standard error carries diagnostics and warnings, never the screen.
struct TerminalStreams {
  std::intptr_t out;
  std::intptr_t in;
  std::intptr_t err;
};

// The process's own standard output, standard input and standard error.
TerminalStreams standardStreams();

// Whether `stream` is the console (a terminal, not a file, pipe or other
// device).
bool isConsole(std::intptr_t stream);

// What the bytes written to a borrowed console are: the board's code page
// 437, or UTF-8 (a preview). A POSIX terminal takes them as they come.
enum class ConsoleText { kCodePage437, kUtf8 };

// Makes the console `streams.out` ready for the escape sequences the
// Console writes, and arranges that `giveBack` is written to it and every
// changed mode restored at any exit, once `markDrawn` has been called.
// `giveBack` must outlive the process's use of the console.
void borrowTerminal(TerminalStreams streams, std::string_view giveBack,
                    ConsoleText text = ConsoleText::kCodePage437);

// Escape sequences that need giving back have been written.
void markDrawn();

// Arranges that whatever ends the process from outside (a signal; Ctrl-C,
// Ctrl-Break or the console window closed on Windows) first removes the
// new file of a replacement under way (textio/host_file.h), whether the
// terminal is borrowed or not. Once arranged, it stays so.
void removeUnfinishedFilesAtStop();

// The bytes that set the console again as the Console last drew it (its
// colour pair, the cursor hidden), written when the run takes the terminal
// back after a stop (SIGTSTP, then SIGCONT). At most 31 bytes.
void recordDrawnState(std::string_view bytes);

// Writes the give-back bytes if needed and restores every mode changed by
// this layer; nothing is drawn again after a stop. Safe to call more than
// once.
void giveBackTerminal();

// The columns and rows of the console `out`'s window; false when it has
// none or does not tell.
bool consoleSize(std::intptr_t out, int& columns, int& rows);

// All of `bytes` to `stream`; a failed write is ignored.
void sendBytes(std::intptr_t stream, std::string_view bytes);

// `bytes` to the console itself even though standard output goes
// elsewhere; nothing when the process has no console.
void sendToConsoleItself(std::string_view bytes);

// Waits `milliseconds`.
void pauseFor(int milliseconds);

// Drops every key already waiting on the console input `in`, waits for
// one key of any kind without echo, and leaves none of its codes behind.
void awaitOneKey(std::intptr_t in);

// Sets the console input `in` to hand on every key as it is typed, without
// echo, until giveBackTerminal (or whatever ends the process) sets it back;
// Ctrl-C still interrupts. For readKey; call after borrowTerminal.
void takeKeys(std::intptr_t in);

// What readKey hands back besides a key's character.
inline constexpr int kNoKey = -1;       // the input has ended, or fails
inline constexpr int kOtherKey = -2;    // a key without a character: an arrow, F1, ...
inline constexpr int kEscapeKey = 0x1B; // Esc, alone

// Waits for the next key typed on `in` (taken by takeKeys) and hands back
// its character: a byte of ASCII, kEscapeKey, kOtherKey (also for a
// character beyond ASCII, whose codes are all taken), or kNoKey.
int readKey(std::intptr_t in);

}  // namespace quorlin
