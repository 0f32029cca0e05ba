// quorlin: compiles News.TXT of the current directory into News.Ans.
// Takes no arguments; any given are ignored.

#include <unistd.h>

#include "app/console.h"
#include "app/driver.h"
#include "app/process_start.h"
#include "news/clock.h"

int main() {
  quorlin::prepareProcess();
  quorlin::Console console(STDOUT_FILENO, STDIN_FILENO);
  return quorlin::runCompile(console, quorlin::systemClock());
}
