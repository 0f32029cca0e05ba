#include "news/clock.h"

#include <time.h>

namespace quorlin {
namespace {

static_assert(sizeof(time_t) >= 8,
              "a 32-bit time_t stops the clock in January 2038: build with _TIME_BITS=64 "
              "and _FILE_OFFSET_BITS=64 (glibc 2.34 or later)");

// The clock is read afresh for every footer, but its seconds are turned
// into a local time only when they have changed since the last reading:
// footers come thousands to the second. The reading itself is kept here
// too, beside what was made of its seconds, rather than on the stack.
// A footer reads the time of day and then the date: the date is the one of
// the reading the time was taken from, so the two name one moment, even
// across midnight, and the clock is read once for both.
struct LocalTime {
  timespec now{};
  time_t second = -1;
  TimeOfDay time{};  // without its hundredths
  CalendarDate date{};
  bool dateDue = false;  // a time of day was taken from `now`, and no date yet
};
LocalTime last;

[[gnu::noinline]] void turnSeconds() {
  struct tm local {};
  localtime_r(&last.now.tv_sec, &local);
  last.second = last.now.tv_sec;
  last.time = {local.tm_hour, local.tm_min, local.tm_sec, 0};
  last.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void readNow() {
  clock_gettime(CLOCK_REALTIME, &last.now);
  if (last.now.tv_sec != last.second) [[unlikely]] turnSeconds();
}

TimeOfDay readTimeOfDay() {
  readNow();
  last.dateDue = true;
  TimeOfDay time = last.time;
  time.hundredths = static_cast<int>(last.now.tv_nsec / 10'000'000);
  return time;
}

CalendarDate readDate() {
  if (!last.dateDue) readNow();
  last.dateDue = false;
  return last.date;
}

}  // namespace

const Clock& systemClock() {
  static const Clock clock{readTimeOfDay, readDate};
  return clock;
}

}  // namespace quorlin
