// The compile run from start to end: News.TXT in the current directory
// compiled into News.Ans, with the status screen on `console` and the
// footers' time and date from `clock`.
//
// Returns the exit status: 0 after a normal run, 255 after a fatal error,
// whose one-line report has then gone to the console's standard output.
// Never throws.
#pragma once

#include "app/console.h"
#include "news/clock.h"

namespace quorlin {

int runCompile(Console& console, const Clock& clock);

}  // namespace quorlin
