#include "news/clock.h"

#include <windows.h>

namespace quorlin {
namespace {

// The system's own local time. The C runtime's localtime would read the TZ
// variable by its own rules and could disagree with the system's clock.
// A footer reads the time of day and then the date: the date is the one of
// the reading the time was taken from, so the two name one moment, even
// across midnight, and the clock is read once for both.
SYSTEMTIME last{};
bool dateDue = false;  // a time of day was taken from `last`, and no date yet

TimeOfDay readTimeOfDay() {
  GetLocalTime(&last);
  dateDue = true;
  return {last.wHour, last.wMinute, last.wSecond, last.wMilliseconds / 10};
}

CalendarDate readDate() {
  if (!dateDue) GetLocalTime(&last);
  dateDue = false;
  return {last.wYear, last.wMonth, last.wDay};
}

}  // namespace

const Clock& systemClock() {
  static const Clock clock{readTimeOfDay, readDate};
  return clock;
}

}  // namespace quorlin
