// The whole progress display of a run: a title near the top and a mark in
// row 7 that reads [Compiling] while the compile runs and [  Done   ] at
// its end.
#pragma once

#include "app/console.h"

namespace quorlin {

class StatusScreen {
 public:
  explicit StatusScreen(Console& console) : console_(console) {}

  // Clears the screen, draws the title in row 2 and [Compiling] in row 7.
  void showStart();

  // Turns the mark into [  Done   ] and leaves the colour light grey.
  void showDone();

 private:
  Console& console_;
};

}  // namespace quorlin
