// What a whole compile must do with a fuzzed News.TXT and Head.Ans, worked
// out without the code under test: the lines from a reading of the line
// rules of its own, each scanned by the step-by-step reference scanner, the
// footer from the frozen clock's own digits, the report from its fixed
// parts. Shared by the fuzz targets over real files and over memory.
//
// A fuzz input is cut in two: two bytes (little-endian) give the length of
// Head.Ans, which follows; the rest is News.TXT. A length of 0xFFFF means
// there is no Head.Ans, and so does an input under two bytes, which is all
// News.TXT: every input is compiled. A length with its top bit set (other
// than 0xFFFF) is one of 15 bits followed by a byte r: News.TXT is then the
// rest repeated r + 1 times (as often as fits in kMostNews), so that a
// short input makes output enough to pass the ends of the channels'
// buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "news/clock.h"

namespace quorlin::testing {

// The clock every fuzzed run reads: 13:05:09.20 on 22 December 2026.
inline constexpr TimeOfDay kFuzzTime{13, 5, 9, 20};
inline constexpr CalendarDate kFuzzDate{2026, 12, 22};
const Clock& fuzzClock();

struct FuzzInput {
  std::string news;                      // repeated as the input says
  std::optional<std::string_view> head;  // none: no Head.Ans
};

// The longest News.TXT a repeated input makes.
inline constexpr std::size_t kMostNews = 32 * 1024;

// The two files of a fuzz input.
FuzzInput splitFuzzInput(const std::uint8_t* data, std::size_t size);

struct FuzzRun {
  int status = -1;      // the compile's exit status
  std::string ans;      // News.Ans afterwards (NEWS.ANS, as it is created)
  std::string out;      // all of standard output
  bool filesClosed = true;      // no file of the run is still open
  bool nothingElseMade = true;  // no file but News.Ans was created
};

// What the rules give for a compile of `input`, worked out without the
// code under test, at the frozen clock of fuzzClock().
struct ExpectedRun {
  int status = 0;
  std::string ans;  // News.Ans afterwards
  std::string out;  // all of standard output
};
ExpectedRun expectedRunOf(const FuzzInput& input);

// Checks `run` against what the rules give for `input`; on any difference
// prints what was broken, with the bytes around it, and aborts.
void checkFuzzRun(const FuzzInput& input, const FuzzRun& run);

// Detaches the process from its controlling terminal, so the compiles of a
// fuzz run, which clear "the console" when standard output is not one, leave
// the developer's screen alone.
void detachFromTerminal();

}  // namespace quorlin::testing
