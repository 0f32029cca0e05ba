// quorlin: compiles News.TXT of the current directory into News.Ans.
// --help and --version are answered without touching a file or the
// screen, and --preview shows the News.Ans there is; --check, --atomic and
// --board change what the compile does with News.Ans, and --html and
// --utf8 add renditions of it (app/command_line.h); every other argument is
// ignored, one that looks like a mistyped option with a warning.

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/driver.h"
#include "app/preview.h"
#include "app/process_start.h"
#include "app/renditions.h"
#include "app/terminal.h"
#include "news/clock.h"

namespace {

// The exit status of a command line that cannot be run.
constexpr int kUsageStatus = 2;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quorlin::CommandLineStyle style = quorlin::hostCommandLineStyle();
  const quorlin::TerminalStreams streams = quorlin::standardStreams();
  switch (quorlin::requestFrom(arguments, style)) {
    // Written as they are, without a C runtime's text mode: the same bytes
    // on every host.
    case quorlin::Request::kHelp:
      quorlin::sendBytes(streams.out, quorlin::helpText(style));
      return 0;
    case quorlin::Request::kVersion:
      quorlin::sendBytes(streams.out, quorlin::versionText());
      return 0;
    case quorlin::Request::kPreview:
      quorlin::prepareProcess();
      return quorlin::runPreview(streams);
    case quorlin::Request::kCompile:
      break;
  }
  const quorlin::CompileOptions options = quorlin::compileOptionsFrom(arguments);
  // Before anything is written: a mistyped option runs as if not given.
  std::string unknown;
  for (const std::string& warning : options.unknownOptions) unknown += warning;
  if (!unknown.empty()) quorlin::sendBytes(streams.err, unknown);
  if (!options.usageError.empty()) {
    const std::string help = quorlin::helpText(style);
    quorlin::sendBytes(streams.err, "quorlin: " + options.usageError + "\n" +
                                        help.substr(0, help.find("\n\n") + 1));
    return kUsageStatus;
  }
  quorlin::prepareProcess();
  const std::string refusal = quorlin::renditionRefusal(options);
  if (!refusal.empty()) {
    quorlin::sendBytes(streams.err, refusal);
    return kUsageStatus;
  }
  const bool renditions = !options.html.empty() || !options.utf8.empty();
  if (options.check && renditions) {
    quorlin::sendBytes(streams.err, "quorlin: --check writes no file: no web page or UTF-8 copy is made\n");
  }
  quorlin::Console console(streams,
                           options.check ? quorlin::ConsoleUse::kErrorsOnly : quorlin::ConsoleUse::kScreen);
  const quorlin::Clock& clock = quorlin::systemClock();
  const int status = quorlin::runCompile(console, clock, options);
  // Only once News.Ans is whole, and never after a check.
  if (status != 0 || options.check || !renditions) return status;
  return quorlin::writeRenditions(console, options, clock);
}
