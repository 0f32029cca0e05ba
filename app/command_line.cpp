#include "app/command_line.h"

namespace quorlin {
namespace {

struct Option {
  std::string_view spelling;
  Request request;
  bool dosOnly;
};

constexpr Option kOptions[] = {
    {"--help", Request::kHelp, false},
    {"-h", Request::kHelp, false},
    {"--version", Request::kVersion, false},
    {"-V", Request::kVersion, false},
    {"/?", Request::kHelp, true},
    {"-?", Request::kHelp, true},
};

constexpr std::string_view kUsage =
    "Compiles News.TXT of the current directory into News.Ans, the board's\n"
    "display file: code page 437 text with ANSI colours, every article on its\n"
    "own page. The banner of each article is the first line of Head.Ans.\n"
    "Every run replaces News.Ans; other arguments are ignored.\n"
    "\n"
    "  --check         compile without writing News.Ans or drawing the screen:\n"
    "                  warnings and the cause of a failure on standard error,\n"
    "                  exit status 0 clean, 1 with warnings, 255 would fail\n"
    "  --atomic        replace News.Ans in one step, and only when the compile\n"
    "                  succeeds: a failed run leaves the old one whole\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status 0 when the news was compiled, 255 after a failure: its report\n"
    "on standard output, the cause in words on standard error. Warnings about\n"
    "line ends, character sets and long lines go to standard error too.\n";

// Where the manual is: a Windows sysop has the zip's documents, not man.
constexpr std::string_view kManualPosix = "The manual: man quorlin.\n";
constexpr std::string_view kManualDos =
    "The manual: README.txt (QUICKSTART.txt to begin with) and quorlin.txt,\n"
    "in the zip that held quorlin.exe.\n";

}  // namespace

Request requestFrom(std::span<const std::string_view> arguments, CommandLineStyle style) {
  for (const std::string_view argument : arguments) {
    for (const Option& option : kOptions) {
      if (option.dosOnly && style != CommandLineStyle::kDos) continue;
      if (argument == option.spelling) return option.request;
    }
  }
  return Request::kCompile;
}

CompileOptions compileOptionsFrom(std::span<const std::string_view> arguments) {
  CompileOptions options;
  for (const std::string_view argument : arguments) {
    if (argument == "--check") options.check = true;
    if (argument == "--atomic") options.atomic = true;
  }
  return options;
}

std::string helpText(CommandLineStyle style) {
  std::string text = style == CommandLineStyle::kDos ? "Usage: quorlin [--check | --atomic | /? | --help | --version]\n\n"
                                                     : "Usage: quorlin [--check | --atomic | --help | --version]\n\n";
  text += kUsage;
  text += style == CommandLineStyle::kDos ? kManualDos : kManualPosix;
  if (style == CommandLineStyle::kDos) {
    const std::size_t at = text.find("  -V");
    text.insert(text.find('\n', at) + 1, "  /?, -?         the same as --help\n");
  }
  return text;
}

std::string versionText() { return std::string("quorlin ") + QUORLIN_VERSION + "\n"; }

}  // namespace quorlin
