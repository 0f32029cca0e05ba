// The renditions of News.Ans that --html and --utf8 ask for: a web page and
// a UTF-8 copy, made by reading back the News.Ans a run has just written and
// drawing it as a caller's screen (screen/). Nothing here runs unless they
// are asked for, so a plain run stays what it was.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "news/clock.h"
#include "screen/caller_screen.h"

namespace quorlin {

// Why the files that `options` names cannot be written, in a line of
// standard error ("quorlin: ..." and a line end): a FILE that is News.TXT,
// News.Ans or Head.Ans (the same file, links followed, or a name in the
// current directory that the tool takes for one, whatever its letter
// case), or one file named for both. Empty when they can; always empty
// when neither is asked for. Looks at the files, opens none.
std::string renditionRefusal(const CompileOptions& options);

// After a compile that succeeded: News.Ans read back and each rendition
// asked for written to a new file beside its FILE, renamed over FILE only
// once it is whole. What the screen could not show goes to standard error
// as "quorlin: warning: News.Ans ..." lines, and a rendition that cannot be
// written as "quorlin: cannot write FILE: why", leaving FILE as it was.
// Returns 0, or 1 when a rendition could not be written (a --css FILE
// that cannot be read, or holds "</style", too). The page's title is that
// of --title, or else names the date of `clock`.
int writeRenditions(Console& console, const CompileOptions& options, const Clock& clock);

// What a screen could not show, as lines of standard error:
// "quorlin: warning: News.Ans byte N: what" and how often, if more than once.
std::string screenWarningLines(const std::vector<screen::ScreenWarning>& warnings);

// The web page's title for the compile date `date`.
std::string pageTitle(const CalendarDate& date);

}  // namespace quorlin
