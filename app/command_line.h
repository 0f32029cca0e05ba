// The options of the tool, and what every other argument means: nothing.
// Board scripts may pass arguments of their own; they are ignored.
//
// `--help` (`-h`) and `--version` (`-V`) are recognised wherever they stand;
// the first of them decides. The DOS style of a Windows build adds `/?` and
// `-?`, and its help names the zip's documents instead of the manual page.
// Recognising an option touches no file and no screen: main answers it and
// exits before the console is made. `--check` and `--atomic` change what a
// compile does with News.Ans (see CompileOptions); either may stand
// anywhere too, and `--help` or `--version` beside them still decides.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorlin {

enum class Request {
  kCompile,  // no option given: the run itself
  kHelp,
  kVersion,
};

enum class CommandLineStyle {
  kPosix,  // -h, --help, -V, --version
  kDos,    // the same, and /?
};

// What the arguments after the program name ask for.
Request requestFrom(std::span<const std::string_view> arguments, CommandLineStyle style);

// How a compile treats News.Ans.
struct CompileOptions {
  // --check: the whole compile with nothing written and the screen left
  // alone; warnings and the cause of a failure on standard error, and the
  // exit status tells clean (0), warnings (1) or failure (255).
  bool check = false;
  // --atomic: the new News.Ans takes the old one's place in one step, and
  // only once the compile has succeeded. --check beside it wins.
  bool atomic = false;
};

// The compile options among the arguments after the program name.
CompileOptions compileOptionsFrom(std::span<const std::string_view> arguments);

// The usage text for --help, ending in a line end.
std::string helpText(CommandLineStyle style);

// "quorlin <version>" and a line end.
std::string versionText();

}  // namespace quorlin
