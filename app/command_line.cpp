/*
 * Turns the arguments after the program name into what a run is asked to do, and composes the help
 * and version texts. Two separate walks go over the same arguments: requestFrom stops at the first
 * exact match, while compileOptionsFrom reads on to the end and gathers values, warnings and the
 * first error into one CompileOptions. Nothing is printed here: a wrong command line comes back as
 * words in usageError. Spellings stand in several tables and in the usage text, so a new option
 * has to be added to each that concerns it.
 */
#include "app/command_line.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quorlin {
namespace {

struct Option {
  std::string_view spelling;
  Request request;
  // Passed over unless the style is kDos, so under kPosix "/?" and "-?" ask for nothing.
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

// helpText finds the "  -V" row in this text to put the DOS row after it, so that row has to stay.
// The tests hold each line to 79 bytes and the options' words to column 18.
constexpr std::string_view kUsage =
    "Compiles News.TXT of this directory into News.Ans, the board's display file:\n"
    "code page 437 with ANSI colours, each article on its own page under the first\n"
    "line of Head.Ans. Every run replaces News.Ans; other arguments are ignored.\n"
    "\n"
    "  --check         compile, writing nothing: status 255 if a run would fail, 1\n"
    "                  if text is lost (LF ends, lone LF, DATE[/SUBJECT[ run on, ^Z)\n"
    "  --atomic        replace News.Ans in one step once compiled and no text lost\n"
    "  --board NAME    the pause code: plain (byte 1) or synchronet (Ctrl-A P)\n"
    "  --html FILE     once compiled, also write the news to FILE as a web page\n"
    "  --title TEXT, --lang CODE, --css FILE\n"
    "                  the web page's title, language and style sheet\n"
    "  --utf8 FILE     the same news as UTF-8 text in ANSI colours\n"
    "  --preview       show News.Ans page by page as a caller sees it (q ends)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "Exit status 0 compiled, 1 a rendition or --preview failed or text would be\n"
    "lost, 255 a failure (its report on standard output), 2 a wrong command line.\n";

// Where the manual is: a Windows sysop has the zip's documents, not man.
constexpr std::string_view kManualPosix = "The manual: man quorlin.\n";
constexpr std::string_view kManualDos =
    "The manual: README.txt (QUICKSTART.txt to begin with) and quorlin.txt,\n"
    "in the zip that held quorlin.exe.\n";

}  // namespace

Request requestFrom(std::span<const std::string_view> arguments, CommandLineStyle style) {
  // The arguments are the outer loop, so their order decides and not the table's: "-V --help"
  // gives kVersion. Values are not known here, so a "--help" right after "--title" still asks for
  // help, while "--title=--help" matches nothing.
  for (const std::string_view argument : arguments) {
    for (const Option& option : kOptions) {
      if (option.dosOnly && style != CommandLineStyle::kDos) continue;
      if (argument == option.spelling) return option.request;
    }
  }
  return Request::kCompile;
}

namespace {

// The options that take a value, and what it is for. Those after --utf8
// are the web page's own.
constexpr struct {
  std::string_view spelling;
  // A pointer to the member that takes the value, so that one loop in compileOptionsFrom fills all
  // these fields.
  std::string CompileOptions::*file;
  // Ends the sentence "--html needs ..." when the value is missing.
  std::string_view what;
} kFileOptions[] = {
    {"--html", &CompileOptions::html, "a FILE to write the web page to"},
    {"--utf8", &CompileOptions::utf8, "a FILE to write the UTF-8 copy to"},
    {"--title", &CompileOptions::title, "a TEXT for the web page's title"},
    {"--lang", &CompileOptions::language, "a CODE for the web page's language"},
    {"--css", &CompileOptions::css, "a FILE of a style sheet for the web page"},
};
// The index of "--title" in kFileOptions. The entries from here on are refused without --html, so
// the table's order matters.
constexpr std::size_t kPageOptionsFrom = 2;

}  // namespace

namespace {

// Every option's spelling, for naming the nearest to one mistyped.
constexpr std::string_view kSpellings[] = {"--check",   "--atomic", "--html",    "--utf8", "--title", "--lang",
                                           "--css",     "--board",  "--preview", "--help", "--version", "-h",
                                           "-V"};

// The edits (a byte put in, taken out or changed) from `a` to `b`.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough. Before pass i, row[j] holds the edits from the first i -
  // 1 bytes of `a` to the first j of `b`. For "-x" and "-h" the row goes 0 1 2, then 1 0 1, then 2
  // 1 1: one edit.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The three ways here are a byte of `a` taken out, a byte of `b` put in, and a byte kept or
      // changed. `diagonal` is the previous row's entry at j - 1, which this row has already
      // overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The warning for `argument`, which looks like an option and is none.
std::string unknownWarning(std::string_view argument) {
  // Without a '=' find gives npos and the whole argument is the name.
  const std::string_view name = argument.substr(0, argument.find('='));
  std::string_view nearest = kSpellings[0];
  for (const std::string_view spelling : kSpellings) {
    // Strictly less, so the earlier spelling wins a tie: "-x" is one edit from both "-h" and "-V"
    // and is told "-h".
    if (distance(name, spelling) < distance(name, nearest)) nearest = spelling;
  }
  std::string words = "quorlin: warning: " + std::string(argument) + " is no option";
  // Equal only for something like "--check=yes". The options that do take a value accept the '='
  // form in compileOptionsFrom and never come here with it.
  if (name == nearest) {
    words += " (" + std::string(nearest) + " takes no value)";
  } else {
    words += " (the nearest is " + std::string(nearest) + ")";
  }
  return words + ": ignored, and the run goes on\n";
}

}  // namespace

CompileOptions compileOptionsFrom(std::span<const std::string_view> arguments) {
  CompileOptions options;
  // The first error is kept and later ones are dropped, while the walk goes on and still fills the
  // other fields.
  auto refuse = [&](std::string words) {
    if (options.usageError.empty()) options.usageError = std::move(words);
  };
  // A flag of its own, since "--board plain" leaves options.board at its default and could not be
  // told from no --board.
  bool boardGiven = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    bool known = false;
    for (const std::string_view spelling : kSpellings) known = known || argument == spelling;
    if (argument == "--check") options.check = true;
    if (argument == "--atomic") options.atomic = true;
    if (argument == "--board" || argument.starts_with("--board=")) {
      known = true;
      std::string_view name;
      if (argument != "--board") {
        // 8 is the length of "--board=".
        name = argument.substr(8);
      } else if (k + 1 < arguments.size() && !arguments[k + 1].starts_with("-")) {
        // Moving k on takes the value out of the walk, so it is not looked at again as an
        // argument.
        name = arguments[++k];
      }
      // Tested before the name, so a second --board is refused whatever it names and the first
      // board stays.
      if (boardGiven) {
        refuse("--board is given twice");
      } else if (name == "plain") {
        options.board = Board::kPlain;
      } else if (name == "synchronet") {
        options.board = Board::kSynchronet;
      } else if (name.empty()) {
        refuse("--board needs a NAME: plain or synchronet");
      } else {
        refuse("--board knows plain and synchronet, not " + std::string(name));
      }
      boardGiven = true;
    }
    for (const auto& option : kFileOptions) {
      std::string_view file;
      if (argument == option.spelling) {
        // A next argument that is empty or begins with '-' is left for the next turn of the loop:
        // in "--html --check" the FILE is missing, yet --check still counts. After '=' a leading
        // '-' is accepted.
        if (k + 1 < arguments.size() && !arguments[k + 1].empty() && arguments[k + 1].front() != '-') {
          file = arguments[++k];
        }
      } else if (argument.starts_with(option.spelling) && argument.size() > option.spelling.size() &&
                 argument[option.spelling.size()] == '=') {
        file = argument.substr(option.spelling.size() + 1);
      } else {
        continue;
      }
      known = true;
      std::string& named = options.*option.file;
      // An empty value is never stored, so a field that is not empty below means the option
      // already had its value.
      if (file.empty()) {
        refuse(std::string(option.spelling) + " needs " + std::string(option.what));
      } else if (!named.empty()) {
        refuse(std::string(option.spelling) + " is given twice");
      } else {
        named = file;
      }
    }
    // A board script's own arguments go by; only what looks like an option
    // of ours ("-x", "--word") is warned of. "-" alone is no option.
    if (!known && argument.size() > 1 && argument.front() == '-') {
      // Values taken above were stepped over by k, so they cannot be warned of.
      options.unknownOptions.push_back(unknownWarning(argument));
    }
  }
  if (options.html.empty()) {
    // Goes in the table's order, not the command line's: "--lang=de --title=t" without --html is
    // told of --title. An error from the walk above still comes first.
    for (std::size_t k = kPageOptionsFrom; k < std::size(kFileOptions); ++k) {
      if (!(options.*kFileOptions[k].file).empty()) {
        refuse(std::string(kFileOptions[k].spelling) + " is for the web page: it needs --html FILE");
      }
    }
  }
  return options;
}

std::string helpText(CommandLineStyle style) {
  std::string text = "Usage: quorlin [--check] [--atomic] [--html FILE] [--utf8 FILE] [--board NAME]\n";
  text += style == CommandLineStyle::kDos ? "       quorlin --preview | /? | --help | --version\n\n"
                                          : "       quorlin --preview | --help | --version\n\n";
  text += kUsage;
  text += style == CommandLineStyle::kDos ? kManualDos : kManualPosix;
  if (style == CommandLineStyle::kDos) {
    const std::size_t at = text.find("  -V");
    // The row goes in after the line end of the "-V" row. Were that row gone, both finds would
    // give npos, and npos + 1 is 0: the row would land before "Usage:".
    text.insert(text.find('\n', at) + 1, "  /?, -?          the same as --help\n");
  }
  return text;
}

// The tests want the version to begin with a digit, to be at least two characters long and to hold
// no line end.
std::string versionText() { return std::string("quorlin ") + QUORLIN_VERSION + "\n"; }

}  // namespace quorlin
