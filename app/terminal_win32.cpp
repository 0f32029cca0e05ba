#include "app/terminal.h"

#include <windows.h>

#include <atomic>

#include "textio/host_file.h"

namespace quorlin {
namespace {

// The console's code page for the board's characters.
constexpr UINT kBoardCodePage = 437;

// What the console had before it was borrowed, put back by whichever comes
// first: the run's own end or a control event on the handler's thread.
struct TerminalGuard {
  std::atomic<bool> drawn{false};          // escape sequences were sent
  std::atomic<bool> outputBorrowed{false}; // `outMode` and `codePage` must be put back
  std::atomic<bool> inputBorrowed{false};  // `inMode` must be put back
  std::atomic<bool> atKeyPrompt{false};    // awaitOneKey: the run has failed
  std::atomic_flag givingBack = ATOMIC_FLAG_INIT;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  DWORD outMode = 0;
  DWORD inMode = 0;
  UINT codePage = 0;
  std::string_view giveBack;
};
TerminalGuard guard;

HANDLE handleOf(std::intptr_t stream) { return reinterpret_cast<HANDLE>(stream); }

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put == 0) {
      return;  // standard output gone: ignored
    }
    bytes.remove_prefix(put);
  }
}

void giveBackNow() {
  if (guard.givingBack.test_and_set()) return;
  if (guard.inputBorrowed.exchange(false)) SetConsoleMode(guard.in, guard.inMode);
  if (guard.drawn.exchange(false)) writeAll(guard.out, guard.giveBack);
  if (guard.outputBorrowed.exchange(false)) {
    SetConsoleMode(guard.out, guard.outMode);
    SetConsoleOutputCP(guard.codePage);
  }
  guard.givingBack.clear();
}

// Status of a failed run, whose key prompt a control event may cut short.
constexpr UINT kFailedRunStatus = 255;

// Ctrl-C, Ctrl-Break, the window closed, the user logging off: the console
// is given back, and the run ends as interrupted, never with status 0. At
// the key prompt the run has already failed, and a console that delivers
// Ctrl-C as an event rather than as a key (wine's, in a terminal) ends it
// with the failed run's status, as the key would.
BOOL WINAPI onControlEvent(DWORD) {
  removeUnfinishedFiles();
  const bool atKeyPrompt = guard.atKeyPrompt;
  giveBackNow();
  tellAtStop();
  ExitProcess(atKeyPrompt ? kFailedRunStatus : STATUS_CONTROL_C_EXIT);
}

bool isModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The next key-down event of a key that gives a code; false when the
// console input fails.
bool readKeyDown(HANDLE in, WORD& key) {
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) return false;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifierOnly(record.Event.KeyEvent.wVirtualKeyCode)) {
      key = record.Event.KeyEvent.wVirtualKeyCode;
      return true;
    }
  }
}

// Drops events until the key `key` is let go, or nothing has come for
// `milliseconds`.
void drainUntilReleased(HANDLE in, WORD key, DWORD milliseconds) {
  while (WaitForSingleObject(in, milliseconds) == WAIT_OBJECT_0) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) return;
    if (got == 1 && record.EventType == KEY_EVENT && !record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.wVirtualKeyCode == key) {
      break;
    }
  }
  FlushConsoleInputBuffer(in);
}

}  // namespace

TerminalStreams standardStreams() {
  return {reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE)),
          reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE)),
          reinterpret_cast<std::intptr_t>(GetStdHandle(STD_ERROR_HANDLE))};
}

// A console answers GetConsoleMode; the NUL device, which the C runtime's
// _isatty counts as a terminal, does not.
bool isConsole(std::intptr_t stream) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

void borrowTerminal(TerminalStreams streams, std::string_view giveBack, ConsoleText text) {
  guard.out = handleOf(streams.out);
  guard.in = handleOf(streams.in);
  guard.giveBack = giveBack;
  DWORD mode = 0;
  if (GetConsoleMode(guard.out, &mode)) {
    guard.outMode = mode;
    guard.codePage = GetConsoleOutputCP();
    guard.outputBorrowed = true;
    // Windows 10 and later draw the same escape sequences a terminal does.
    SetConsoleMode(guard.out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    SetConsoleOutputCP(text == ConsoleText::kUtf8 ? CP_UTF8 : kBoardCodePage);
  }
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void markDrawn() { guard.drawn = true; }

void removeUnfinishedFilesAtStop() { SetConsoleCtrlHandler(onControlEvent, TRUE); }

// A Windows console program is never stopped and continued.
void recordDrawnState(std::string_view) {}

void giveBackTerminal() { giveBackNow(); }

bool consoleSize(std::intptr_t out, int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handleOf(out), &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return columns > 0 && rows > 0;
}

void sendBytes(std::intptr_t stream, std::string_view bytes) { writeAll(handleOf(stream), bytes); }

void sendToConsoleItself(std::string_view bytes) {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(console, &mode)) {
    SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    writeAll(console, bytes);
    SetConsoleMode(console, mode);
  }
  CloseHandle(console);
}

void pauseFor(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void awaitOneKey(std::intptr_t stream) {
  const HANDLE in = handleOf(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) return;
  guard.in = in;
  guard.inMode = mode;
  guard.inputBorrowed = true;
  guard.atKeyPrompt = true;
  // No line editing, no echo, and Ctrl-C is a key like any other.
  SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
  FlushConsoleInputBuffer(in);  // keys typed before the prompt do not count
  WORD key = 0;
  if (readKeyDown(in, key)) drainUntilReleased(in, key, 500);
  if (guard.inputBorrowed.exchange(false)) SetConsoleMode(in, mode);
  guard.atKeyPrompt = false;
}

void takeKeys(std::intptr_t stream) {
  const HANDLE in = handleOf(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(in, &mode)) return;
  guard.in = in;
  guard.inMode = mode;
  guard.inputBorrowed = true;
  // No line editing and no echo; Ctrl-C stays an event, which ends the run
  // through the control handler.
  SetConsoleMode(in, (mode | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

int readKey(std::intptr_t stream) {
  const HANDLE in = handleOf(stream);
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) return kNoKey;
    if (got != 1 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || isModifierOnly(key.wVirtualKeyCode)) continue;
    if (key.wVirtualKeyCode == VK_ESCAPE) return kEscapeKey;
    const wchar_t character = key.uChar.UnicodeChar;
    if (character == 0 || character >= 0x80) return kOtherKey;
    return static_cast<int>(character);
  }
}
}  // namespace quorlin
