#include "news/clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorlin {
namespace {

TimeOfDay fixedTime() { return {13, 5, 9, 50}; }
CalendarDate fixedDate() { return {2026, 12, 22}; }

// A reading is made once for each call, whatever it was made from: a plain
// function, a lambda without captures, or one that counts its calls.
TEST(ClockReading, ReadsOnceForEveryCallWhateverItWasMadeFrom) {
  int calls = 0;
  std::string order;
  Clock plain{fixedTime, fixedDate};
  Clock bare{[] { return TimeOfDay{1, 2, 3, 4}; }, [] { return CalendarDate{2027, 1, 2}; }};
  Clock counting;
  counting.timeOfDay = [&] {
    order += 'T';
    return TimeOfDay{8, 0, ++calls, 0};
  };
  counting.date = [&] {
    order += 'D';
    return CalendarDate{2027, 1, calls};
  };
  const struct {
    const char* name;
    const Clock& clock;
    TimeOfDay time;
    CalendarDate date;
  } cases[] = {
      {"a plain function", plain, {13, 5, 9, 50}, {2026, 12, 22}},
      {"a lambda without captures", bare, {1, 2, 3, 4}, {2027, 1, 2}},
      {"a lambda that counts, first", counting, {8, 0, 1, 0}, {2027, 1, 1}},
      {"a lambda that counts, again", counting, {8, 0, 2, 0}, {2027, 1, 2}},
  };
  for (const auto& c : cases) {
    const TimeOfDay time = c.clock.timeOfDay();
    const CalendarDate date = c.clock.date();
    EXPECT_EQ(time.hour, c.time.hour) << c.name;
    EXPECT_EQ(time.minute, c.time.minute) << c.name;
    EXPECT_EQ(time.second, c.time.second) << c.name;
    EXPECT_EQ(time.hundredths, c.time.hundredths) << c.name;
    EXPECT_EQ(date.year, c.date.year) << c.name;
    EXPECT_EQ(date.month, c.date.month) << c.name;
    EXPECT_EQ(date.day, c.date.day) << c.name;
  }
  EXPECT_EQ(order, "TDTD");
  // Another reading put in place of a plain one is the one read.
  plain.timeOfDay = [&] { return TimeOfDay{++calls, 0, 0, 0}; };
  EXPECT_EQ(plain.timeOfDay().hour, 3);
  plain.timeOfDay = fixedTime;
  EXPECT_EQ(plain.timeOfDay().hour, 13);
}

TEST(ClockReading, NothingToReadRaisesBadFunctionCall) {
  const Clock none;
  EXPECT_THROW(none.timeOfDay(), std::bad_function_call);
  EXPECT_THROW(none.date(), std::bad_function_call);
}

}  // namespace
}  // namespace quorlin
