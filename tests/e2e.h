// Shared expectations of the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/run_program.h"
#include "tests/scratch_dir.h"
#include "textio/line_bytes.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin::testing {

// The clock every end-to-end run is frozen at, and the footer it gives.
inline constexpr const char* kFrozenAt = "2026-12-22 13:05:09";
std::string frozenFooter();

// What a run writes to a redirected standard output before and after the
// compile.
inline const std::string kStartBytes =
    "\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n";
inline const std::string kDoneBytes = "[  Done   \r\n";

// The report line at the driver's call `site`, as 4 hex digits.
std::string report(const std::string& message, const std::string& site);

// The bytes a run allocates at its start for the reader of News.TXT, the
// writer of News.Ans and the marks of each line read.
inline constexpr std::size_t kChannelBytes = sizeof(TextInput) + sizeof(TextOutput) + sizeof(ByteMarks);

// The name the program under test gives the directory `path` when it is
// its current directory: the path with every link resolved, and for the
// Windows program under wine, the same on drive Z:.
std::string directoryAsNamed(const std::string& path);

// `text` with every kHere in it replaced by directoryAsNamed(path): for a
// table of expected diagnostics written before the directory of each case
// is made.
inline const std::string kHere = "<here>";
std::string inDirectory(std::string text, const std::string& path);

// Writes `mebibytes` MiB of the news of a long night to `path`: lines of a
// colour tag and text, for a compile long enough to be stopped midway.
// False when the file cannot be written.
bool writeLongNews(const std::string& path, int mebibytes);

// The causes a diagnostic gives in the host's own words.
enum class HostCause { kNoSuchFile, kNoPermission, kNoRoom };

// Those words as the program under test has them: the C library's on Linux,
// the system's message table (wine's) for the Windows program.
inline std::string hostWords(HostCause cause) {
  constexpr struct {
    HostCause cause;
    const char* posix;
    const char* windows;
  } kWords[] = {
      {HostCause::kNoSuchFile, "No such file or directory", "File not found"},
      {HostCause::kNoPermission, "Permission denied", "Access denied"},
      {HostCause::kNoRoom, "No space left on device", "Disk full"},
  };
  for (const auto& w : kWords) {
    if (w.cause == cause) return testingWindowsProgram() ? w.windows : w.posix;
  }
  return {};
}

// The ways out that warnings name, in the words of the host of the program
// under test, for the file `name`.
enum class WayOut { kLineEnds, kUtf8, kCp1252 };
inline std::string wayOut(WayOut way, const std::string& name) {
  if (!testingWindowsProgram()) {
    switch (way) {
      case WayOut::kLineEnds:
        return "Convert it with unix2dos -f " + name + " (package dos2unix), or set the editor to save CR LF line ends\n";
      case WayOut::kUtf8:
        return "Convert it with iconv -f UTF-8 -t CP437//TRANSLIT " + name + " >" + name + ".437 && mv " + name +
               ".437 " + name + "\n";
      case WayOut::kCp1252:
        return "Convert it with iconv -f WINDOWS-1252 -t CP437//TRANSLIT " + name + " >" + name + ".437 && mv " +
               name + ".437 " + name + "\n";
    }
  }
  switch (way) {
    case WayOut::kLineEnds:
      return "Where Notepad's status bar offers Windows (CRLF) line ends, choose them and save; otherwise in PowerShell: "
             "$e=[Text.Encoding]::GetEncoding(28591); $f=\"$PWD\\" + name +
             "\"; [IO.File]::WriteAllText($f, ([IO.File]::ReadAllText($f,$e) -replace \"\\r?\\n\",\"`r`n\"), $e)\n";
    case WayOut::kUtf8:
      return "Notepad cannot save code page 437: in PowerShell, $f=\"$PWD\\" + name +
             "\"; [IO.File]::WriteAllText($f, [IO.File]::ReadAllText($f), [Text.Encoding]::GetEncoding(437))\n";
    case WayOut::kCp1252:
      return "Notepad's Save As with Encoding ANSI writes Windows-1252: in PowerShell, $f=\"$PWD\\" + name +
             "\"; [IO.File]::WriteAllText($f, [IO.File]::ReadAllText($f, [Text.Encoding]::GetEncoding(1252)), "
             "[Text.Encoding]::GetEncoding(437))\n";
  }
  return {};
}

// Skips a case that has no meaning for the Windows program run under wine,
// saying why.
#define SKIP_FOR_WINDOWS_PROGRAM(why) \
  if (testingWindowsProgram()) GTEST_SKIP() << "the Windows program under wine: " << why

// A fresh directory for each test, and runs of the built quorlin in it
// under the frozen clock; skipped where libfaketime is missing.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed (package faketime)";
  }
  RunResult run(RunOptions options = {}) {
    options.directory = dir.path();
    options.frozenClock = kFrozenAt;
    return runQuorlin(options);
  }
  ScratchDir dir;
};

}  // namespace quorlin::testing
