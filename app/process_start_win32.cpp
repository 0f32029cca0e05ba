#include "app/process_start.h"

#include <windows.h>

namespace quorlin {

// Windows has no signal for a reader that has gone (the write fails with
// ERROR_NO_DATA) and no limit on the size of files, and a missing standard
// handle only makes its writes fail. What is left: a drive that is not
// ready, or a medium that is not there, fails the call with its error
// instead of showing a dialog box that nobody answers in a nightly run.
void prepareProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

// Windows programs take `/?` for help as well.
CommandLineStyle hostCommandLineStyle() { return CommandLineStyle::kDos; }

// Notepad and PowerShell are at hand on every Windows; unix2dos and iconv are not.
AdviceStyle hostAdviceStyle() { return AdviceStyle::kWindows; }

}  // namespace quorlin
