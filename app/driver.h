// The compile run from start to end: News.TXT in the current directory
// compiled into News.Ans, with the status screen on `console` and the
// footers' time and date from `clock`.
//
// Returns the exit status: 0 after a normal run, 255 after a fatal error,
// whose one-line report has then gone to the console's standard output.
// Never throws.
//
// With `options.check`, the same compile writes no file and draws nothing:
// the report a run would give, the cause in words and the warnings go to
// standard error, and the status is 0 (clean), 1 (warnings) or 255 (a run
// would fail). With `options.atomic`, the bytes go to a new file that takes
// News.Ans's place only once the compile has succeeded; where News.Ans
// cannot be replaced so (a device, a file with other names, a directory
// that takes no new file), standard error says why and the news is checked
// first, then written in place only if the check passes. Either way the
// screen, standard output and the status are those of a run.
#pragma once

#include "app/command_line.h"
#include "app/console.h"
#include "news/clock.h"

namespace quorlin {

int runCompile(Console& console, const Clock& clock, const CompileOptions& options = {});

}  // namespace quorlin
