// The compile run from start to end: News.TXT in the current directory
// compiled into News.Ans, with the status screen on `console` and the
// footers' time and date from `clock`.
//
// Returns the exit status: 0 after a normal run, 255 after a fatal error,
// whose one-line report has then gone to the console's standard output.
// Never throws.
//
// With `options.check`, the same compile opens nothing for writing and
// draws nothing: the report a run would give, the cause in words and the
// warnings go to standard error, and the status is 255 (a run would fail),
// 1 (the news would lose text: TextCensus::textLoss) or 0 (clean, or
// cosmetic warnings only). With `options.atomic`, the bytes go to a new
// file that takes News.Ans's place only once the compile has succeeded and
// lost no text (a night that would lose text leaves News.Ans, says why and
// gives 1); where News.Ans cannot be replaced so (a device, a file with
// other names, a mount point, its owner or attributes that a new file
// cannot have...), standard error says why and the compile is held in
// memory, then written in place only if it succeeded and lost no text.
// Otherwise the screen, standard output and the status are those of a run.
// `options.board` gives the footers' pause code (TextOutput::escapeByteOne).
#pragma once

#include "app/command_line.h"
#include "app/console.h"
#include "news/clock.h"

namespace quorlin {

int runCompile(Console& console, const Clock& clock, const CompileOptions& options = {});

}  // namespace quorlin
