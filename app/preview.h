// --preview: the News.Ans there is, shown in the terminal where the tool
// runs as a caller's screen shows it, page by page, in UTF-8 with ANSI
// colours. At each pause code it waits for a key, as the board does: q, Q
// or Esc ends the preview, any other key goes on. Nothing is compiled and
// no file is written.
#pragma once

#include "app/terminal.h"

namespace quorlin {

// Shows News.Ans (found whatever its letter case) on `streams.out`, reading
// keys from `streams.in`; the terminal is given back at the end (colours
// reset, cursor shown, input mode restored), also when a signal ends the
// run. Returns 0; 1, with the cause on standard error, when standard input
// or output is not a terminal or News.Ans cannot be read; a News.Ans that
// is no regular file (a pipe, a device, a directory) is refused so before
// the terminal is touched. What the screen
// could not show goes to standard error as "quorlin: warning: News.Ans ..."
// lines once the terminal is given back, and so does what a terminal
// smaller than a caller's 80 by 25 made of the pages.
int runPreview(TerminalStreams streams);

}  // namespace quorlin
