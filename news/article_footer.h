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
// for the time and the date, and kept: each footer sets their digits only
// when the clock reads otherwise than for the footer before.
class ArticleFooter {
 public:
  ArticleFooter(const Palette& palette, TextOutput& output, const Clock& clock);
  // Out of line: folded into the compile, it takes the room the compiler
  // has there for the line scan, which is then called instead.
  [[gnu::noinline]] ~ArticleFooter();

  // Reads the clock (the time first, then the date) and writes the two lines.
  void write();

  // The same after two empty lines, the close of an article that another
  // follows: the bytes of four lines in one write.
  void writeAfterEmptyLines();

 private:
  // The clock read, and the time and date texts put in where they changed.
  void setTime();
  // The lines from `from` in lines_ (0, or ruleAt_).
  void writeLines(std::size_t from);
  // Tells the output where the pause code of the lines from `from` will lie.
  void markPause(std::size_t from);

  TextOutput& output_;
  const Clock& clock_;
  // Two empty lines, then the rule and the prompt, each with its line end.
  std::string lines_;
  std::size_t linesSize_ = 0;  // their bytes, without the padding that follows them
  static constexpr std::size_t kCopyStep = 64;  // the bytes of one step of writeLines' copy
  std::size_t ruleAt_ = 0;    // where the rule begins in lines_
  std::size_t ruleSize_ = 0;  // its bytes, without the line end
  std::size_t promptAt_ = 0;
  std::size_t promptSize_ = 0;
  std::size_t timeAt_ = 0;  // where the 8 characters of the time text begin in lines_
  std::size_t dateAt_ = 0;  // where the 10 characters of the date text begin in lines_
  // The readings the texts in lines_ were made from; none before the first.
  bool set_ = false;
  TimeOfDay time_{};  // its hundredths as read when the text was put
  bool late_ = false;  // whether they were 50 or more
  CalendarDate date_{};
};

}  // namespace quorlin
