#include "app/command_line.h"

#include <string>
#include <utility>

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
    {"--preview", Request::kPreview, false},
    {"/?", Request::kHelp, true},
    {"-?", Request::kHelp, true},
};

constexpr std::string_view kUsage =
    "Compiles News.TXT of the current directory into News.Ans, the board's\n"
    "display file: code page 437 text with ANSI colours, every article on its\n"
    "own page. The banner of each article is the first line of Head.Ans.\n"
    "Every run replaces News.Ans; other arguments are ignored.\n"
    "\n"
    "  --check         compile, writing nothing: warnings and the cause of a\n"
    "                  failure on standard error, status 0, 1 warned, 255 failed\n"
    "  --atomic        replace News.Ans in one step, and only when the compile\n"
    "                  succeeds: a failed run leaves the old one whole\n"
    "  --html FILE     once compiled, also write the news to FILE as a web page\n"
    "  --utf8 FILE     the same as UTF-8 text in ANSI colours\n"
    "  --preview       show News.Ans page by page as a caller sees it (q ends)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status 0 when compiled, 1 if --html, --utf8 or --preview failed, 255\n"
    "after a failure (its report on standard output), 2 for a wrong command line.\n";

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

namespace {

// The options that name a file to write, and what they write.
constexpr struct {
  std::string_view spelling;
  std::string CompileOptions::*file;
  std::string_view what;
} kFileOptions[] = {
    {"--html", &CompileOptions::html, "the web page"},
    {"--utf8", &CompileOptions::utf8, "the UTF-8 copy"},
};

}  // namespace

CompileOptions compileOptionsFrom(std::span<const std::string_view> arguments) {
  CompileOptions options;
  auto refuse = [&](std::string words) {
    if (options.usageError.empty()) options.usageError = std::move(words);
  };
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (argument == "--check") options.check = true;
    if (argument == "--atomic") options.atomic = true;
    for (const auto& option : kFileOptions) {
      std::string_view file;
      if (argument == option.spelling) {
        if (k + 1 < arguments.size() && !arguments[k + 1].empty() && arguments[k + 1].front() != '-') {
          file = arguments[++k];
        }
      } else if (argument.starts_with(option.spelling) && argument.size() > option.spelling.size() &&
                 argument[option.spelling.size()] == '=') {
        file = argument.substr(option.spelling.size() + 1);
      } else {
        continue;
      }
      std::string& named = options.*option.file;
      if (file.empty()) {
        refuse(std::string(option.spelling) + " needs a FILE to write " + std::string(option.what) + " to");
      } else if (!named.empty()) {
        refuse(std::string(option.spelling) + " is given twice");
      } else {
        named = file;
      }
    }
  }
  return options;
}

std::string helpText(CommandLineStyle style) {
  std::string text = "Usage: quorlin [--check] [--atomic] [--html FILE] [--utf8 FILE]\n";
  text += style == CommandLineStyle::kDos ? "       quorlin --preview | /? | --help | --version\n\n"
                                          : "       quorlin --preview | --help | --version\n\n";
  text += kUsage;
  text += style == CommandLineStyle::kDos ? kManualDos : kManualPosix;
  if (style == CommandLineStyle::kDos) {
    const std::size_t at = text.find("  -V");
    text.insert(text.find('\n', at) + 1, "  /?, -?          the same as --help\n");
  }
  return text;
}

std::string versionText() { return std::string("quorlin ") + QUORLIN_VERSION + "\n"; }

}  // namespace quorlin
