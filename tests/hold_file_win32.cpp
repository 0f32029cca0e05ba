// quorlin_hold_file NAME [shared]: holds the existing file NAME open for
// reading and writing without sharing it, as a board's software may while
// it shows the file to a caller, until its standard input ends; with
// "shared", sharing reading and writing but not deletion, as the C
// runtime's fopen does. Writes "held" and a line
// end to standard output once it holds the file, "refused" if it cannot.
// A helper of the end-to-end tests of the Windows program.

#include <windows.h>

#include <string>

namespace {

void say(const char* text) {
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(std::char_traits<char>::length(text)),
            &put, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  const DWORD share = argc == 3 ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    say("refused\n");
    return 1;
  }
  say("held\n");
  char scrap[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), scrap, sizeof scrap, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
