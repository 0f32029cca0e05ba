// The system clock: the only part of a run that changes from run to run.
//
// A `Clock` is two plain readings, the time of day and the date, so the
// footer can be tested on fixed readings; `systemClock` reads the local time
// of the host (clock_posix.cpp, clock_win32.cpp).
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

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

// One reading of the clock, made by anything that can be called for it: a
// plain function is called as it is (the system's readings, made for every
// footer), anything else (a test's reading, which counts or varies) through
// a std::function.
template <typename T>
class ClockReading {
 public:
  ClockReading() = default;
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, ClockReading> && std::is_invocable_r_v<T, F&>)
  ClockReading(F read) {  // implicit, as the std::function it stands for
    if constexpr (std::is_convertible_v<F, T (*)()>) {
      plain_ = read;
    } else {
      other_ = std::move(read);
    }
  }

  // Raises std::bad_function_call when nothing was given to read.
  T operator()() const { return plain_ != nullptr ? plain_() : other_(); }

 private:
  T (*plain_)() = nullptr;
  std::function<T()> other_;
};

struct Clock {
  ClockReading<TimeOfDay> timeOfDay;
  ClockReading<CalendarDate> date;
};

// The local time of the system clock.
const Clock& systemClock();

}  // namespace quorlin
