#include "news/clock.h"

#include <time.h>

namespace quorlin {
namespace {

static_assert(sizeof(time_t) >= 8,
              "a 32-bit time_t stops the clock in January 2038: build with _TIME_BITS=64 "
              "and _FILE_OFFSET_BITS=64 (glibc 2.34 or later)");

// The clock is read afresh for every footer, but its seconds are turned
// into a local time only when they have changed since the last reading:
// footers come thousands to the second.
struct LocalTime {
  time_t second = -1;
  struct tm local {};
};

const struct tm& localNow(long* nanoseconds) {
  static LocalTime last;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != last.second) {
    localtime_r(&now.tv_sec, &last.local);
    last.second = now.tv_sec;
  }
  if (nanoseconds) *nanoseconds = now.tv_nsec;
  return last.local;
}

TimeOfDay readTimeOfDay() {
  long nanoseconds = 0;
  const struct tm& local = localNow(&nanoseconds);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(nanoseconds / 10'000'000)};
}

CalendarDate readDate() {
  const struct tm& local = localNow(nullptr);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace

const Clock& systemClock() {
  static const Clock clock{readTimeOfDay, readDate};
  return clock;
}

}  // namespace quorlin
