// quorlin: compiles News.TXT of the current directory into News.Ans.
// Takes no arguments; any given are ignored.

#include <unistd.h>

#include <csignal>

#include "app/console.h"
#include "app/driver.h"
#include "news/clock.h"

int main() {
  // A reader of standard output that has gone must not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  quorlin::Console console(STDOUT_FILENO, STDIN_FILENO);
  return quorlin::runCompile(console, quorlin::systemClock());
}
