// The two lines that close an article: a double rule across 80 columns with
// the compile time and date set into it, and the "PreSS To Continue" prompt
// ending in the pause code.
#pragma once

#include <cstddef>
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

// The same texts put into the 8 or 10 bytes at `at`.
void putTimeText(char* at, const TimeOfDay& time);
void putDateText(char* at, const CalendarDate& date);

// The footer's bytes are put together once, from the palette, with room
// for the time and the date; each footer only sets their digits.
class ArticleFooter {
 public:
  ArticleFooter(const Palette& palette, TextOutput& output, const Clock& clock);

  // Reads the clock (the time first, then the date) and writes the two lines.
  void write();

 private:
  TextOutput& output_;
  const Clock& clock_;
  std::string rule_;    // line 1 without its line end
  std::string prompt_;  // line 2 without its line end
  std::size_t timeAt_;  // where the 8 characters of the time text begin in rule_
  std::size_t dateAt_;  // where the 10 characters of the date text begin in rule_
};

}  // namespace quorlin
