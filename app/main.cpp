// quorlin: compiles News.TXT of the current directory into News.Ans.
// --help and --version are answered without touching a file or the
// screen; --check and --atomic change what the compile does with News.Ans
// (app/command_line.h); every other argument is ignored.

#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/driver.h"
#include "app/process_start.h"
#include "app/terminal.h"
#include "news/clock.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quorlin::CommandLineStyle style = quorlin::hostCommandLineStyle();
  switch (quorlin::requestFrom(arguments, style)) {
    // Written as they are, without a C runtime's text mode: the same bytes
    // on every host.
    case quorlin::Request::kHelp:
      quorlin::sendBytes(quorlin::standardStreams().out, quorlin::helpText(style));
      return 0;
    case quorlin::Request::kVersion:
      quorlin::sendBytes(quorlin::standardStreams().out, quorlin::versionText());
      return 0;
    case quorlin::Request::kCompile:
      break;
  }
  const quorlin::CompileOptions options = quorlin::compileOptionsFrom(arguments);
  quorlin::prepareProcess();
  quorlin::Console console(quorlin::standardStreams(),
                           options.check ? quorlin::ConsoleUse::kErrorsOnly : quorlin::ConsoleUse::kScreen);
  return quorlin::runCompile(console, quorlin::systemClock(), options);
}
