// The system clock: the only part of a run that changes from run to run.
//
// A `Clock` is two plain readings, the time of day and the date, so the
// footer can be tested on fixed readings; `systemClock` reads the local time
// of the host (clock_posix.cpp, clock_win32.cpp).
#pragma once

#include <functional>

namespace quorlin {

struct TimeOfDay {
  int hour;        // 0-23
  int minute;      // 0-59
  int second;      // 0-60
  int hundredths;  // 0-99
};

struct CalendarDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
};

struct Clock {
  std::function<TimeOfDay()> timeOfDay;
  std::function<CalendarDate()> date;
};

// The local time of the system clock.
const Clock& systemClock();

}  // namespace quorlin
