// The options of the tool, and what every other argument means: nothing.
// Board scripts may pass arguments of their own; they are ignored.
//
// `--help` (`-h`) and `--version` (`-V`) are recognised wherever they stand;
// the first of them decides. The DOS style of a Windows build adds `/?` and
// `-?`, and its help names the zip's documents instead of the manual page.
// Recognising an option touches no file and no screen: main answers it and
// exits before the console is made. `--preview` is answered the same way:
// it shows the News.Ans there is and compiles nothing. `--check` and
// `--atomic` change what a compile does with News.Ans, and `--html FILE` and
// `--utf8 FILE` add renditions of it, and `--board NAME` names the board
// whose pause code the footers carry (see CompileOptions); any of them may
// stand anywhere too, and `--help`, `--version` or `--preview` beside them
// still decides. An argument that begins with '-' and is no option is
// warned of, naming the nearest option, and then ignored.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlin {

enum class Request {
  kCompile,  // no option given: the run itself
  kHelp,
  kVersion,
  kPreview,  // News.Ans shown page by page in the terminal
};

enum class CommandLineStyle {
  kPosix,  // -h, --help, -V, --version
  kDos,    // the same, and /?
};

// What the arguments after the program name ask for.
Request requestFrom(std::span<const std::string_view> arguments, CommandLineStyle style);

// The board that shows News.Ans, for its pause code (--board NAME).
enum class Board {
  kPlain,       // one that waits at byte 1, as the file's own format has it: the plain run
  kSynchronet,  // Synchronet: byte 1 and 'P' to pause, byte 1 and 'A' for a byte 1 shown
};

// How a compile treats News.Ans.
struct CompileOptions {
  // --check: the whole compile with nothing written and the screen left
  // alone; warnings and the cause of a failure on standard error, and the
  // exit status tells clean (0), warnings (1) or failure (255).
  bool check = false;
  // --atomic: the new News.Ans takes the old one's place in one step, and
  // only once the compile has succeeded. --check beside it wins.
  bool atomic = false;
  // --html FILE and --utf8 FILE (or --html=FILE, --utf8=FILE): after a
  // compile that succeeded, News.Ans read back and written to FILE as a web
  // page, or as UTF-8 text with ANSI colours. Empty when not asked for.
  // --check beside them wins: nothing is written.
  std::string html;
  std::string utf8;
  // --board NAME (or --board=NAME): the board whose pause code the footers
  // carry, NAME "plain" (the default) or "synchronet".
  Board board = Board::kPlain;
  // A warning line ("quorlin: warning: ...", with its line end) for each
  // argument that looks like an option and is none, naming the nearest
  // option; such an argument is ignored, as every other one is.
  std::vector<std::string> unknownOptions;
  // --title TEXT, --lang CODE and --css FILE (or =TEXT...), for the web
  // page only: its title, its language, and a style sheet of the sysop's
  // put into it after its own. Empty when not given.
  std::string title;
  std::string language;
  std::string css;
  // Why the arguments cannot be run, in a few words naming the option (a
  // FILE missing, an option given twice); empty when they can.
  std::string usageError;
};

// The compile options among the arguments after the program name. The
// argument after --html, --utf8, --title, --lang or --css is its value,
// unless there is none or it is empty or begins with '-' (another option,
// most likely): then the value is missing. A FILE whose name begins with
// '-' is written ./-name, a title that does --title=-TEXT. --title, --lang
// and --css without --html are a usage error.
CompileOptions compileOptionsFrom(std::span<const std::string_view> arguments);

// The usage text for --help, ending in a line end.
std::string helpText(CommandLineStyle style);

// "quorlin <version>" and a line end.
std::string versionText();

}  // namespace quorlin
