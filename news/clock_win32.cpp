#include "news/clock.h"

#include <windows.h>

namespace quorlin {
namespace {

// The system's own local time. The C runtime's localtime would read the TZ
// variable by its own rules and could disagree with the system's clock.
TimeOfDay readTimeOfDay() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10};
}

CalendarDate readDate() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

}  // namespace

const Clock& systemClock() {
  static const Clock clock{readTimeOfDay, readDate};
  return clock;
}

}  // namespace quorlin
