// The two lines that close an article: a double rule across 80 columns with
// the compile time and date set into it, and the "PreSS To Continue" prompt
// ending in the pause code.
#pragma once

#include <string>

#include "news/clock.h"
#include "news/palette.h"
#include "textio/text_output.h"

namespace quorlin {

// "HH:MM:SS": 50 hundredths or more count as the next second, carried into
// the minutes and hours but never into a new day (23:59:59.50 is 24:00:00).
std::string timeText(const TimeOfDay& time);

// "MM-DD-YYYY".
std::string dateText(const CalendarDate& date);

class ArticleFooter {
 public:
  ArticleFooter(const Palette& palette, TextOutput& output, const Clock& clock)
      : palette_(palette), output_(output), clock_(clock) {}

  // Reads the clock (the time first, then the date) and writes the two lines.
  void write();

 private:
  const Palette& palette_;
  TextOutput& output_;
  const Clock& clock_;
};

}  // namespace quorlin
