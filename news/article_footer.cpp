#include "news/article_footer.h"

#include <cstring>

namespace quorlin {
namespace {

constexpr char kDoubleRule = '\xCD';  // ═
constexpr char kSquare = '\xFE';      // ■

// Keeps the last two decimal digits, so 7 gives "07" and 123 gives "23"; no terminating null is
// added.
void putTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// Works on copies and carries upward from the hundredths: 10:59:59.99 makes second 60, which
// becomes 0, then minute 60, which becomes 0, and hour 11.
void putTimeText(char* at, const TimeOfDay& time) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second;
  if (time.hundredths >= 50) {
    if (++second >= 60) {
      second = 0;
      if (++minute >= 60) {
        minute = 0;
        ++hour;  // 23 becomes 24: the day does not turn over
      }
    }
  }
  putTwoDigits(at, hour);
  at[2] = ':';
  putTwoDigits(at + 3, minute);
  at[5] = ':';
  putTwoDigits(at + 6, second);
}

void putDateText(char* at, const CalendarDate& date) {
  putTwoDigits(at, date.month);
  at[2] = '-';
  putTwoDigits(at + 3, date.day);
  at[5] = '-';
  // The year goes in as two halves: 2026 gives 20 and 26, 987 gives 09 and 87.
  putTwoDigits(at + 6, date.year / 100);
  putTwoDigits(at + 8, date.year % 100);
}

std::string timeText(const TimeOfDay& time) {
  std::string text(8, ' ');
  putTimeText(text.data(), time);
  return text;
}

std::string dateText(const CalendarDate& date) {
  std::string text(10, ' ');
  putDateText(text.data(), date);
  return text;
}

ArticleFooter::ArticleFooter(const Palette& palette, TextOutput& output, const Clock& clock)
    : output_(output), clock_(clock) {
  const std::string& brightCyan = palette.brightOf(Colour::kCyan);
  const std::string& brightBlue = palette.brightOf(Colour::kBlue);
  const std::string& brightWhite = palette.brightOf(Colour::kWhite);
  const std::string& brightMagenta = palette.brightOf(Colour::kMagenta);
  const std::string& normalBlue = palette.normalOf(Colour::kBlue);
  const std::string& normalCyan = palette.normalOf(Colour::kCyan);
  const std::string& normalMagenta = palette.normalOf(Colour::kMagenta);

  auto piece = [](std::string& line, const std::string& escape, std::string_view text) {
    line += escape;
    line += text;
  };

  // The rule: 80 visible columns, symmetric at its ends, no reset.
  std::string rule;
  std::string prompt;
  piece(rule, brightCyan, std::string(1, kDoubleRule));
  piece(rule, brightBlue, std::string(1, kDoubleRule));
  piece(rule, normalBlue, std::string(3, kDoubleRule));
  piece(rule, brightCyan, std::string(1, kSquare));
  rule += brightWhite;
  const std::size_t timeInRule = rule.size();
  rule += "HH:MM:SS";
  piece(rule, brightCyan, std::string(1, kSquare));
  piece(rule, normalBlue, std::string(46, kDoubleRule));
  piece(rule, brightCyan, std::string(1, kSquare));
  rule += brightWhite;
  const std::size_t dateInRule = rule.size();
  rule += "MM-DD-YYYY";
  piece(rule, brightCyan, std::string(1, kSquare));
  piece(rule, normalBlue, std::string(5, kDoubleRule));
  piece(rule, brightBlue, std::string(1, kDoubleRule));
  piece(rule, brightCyan, std::string(1, kDoubleRule));

  // The prompt: - PreSS <-' To Continue -, then the pause code.
  piece(prompt, normalCyan, "                        - P");
  piece(prompt, brightCyan, "r");
  piece(prompt, normalCyan, "e");
  piece(prompt, brightCyan, "S");
  prompt += "S ";
  piece(prompt, normalMagenta, "\x11");
  piece(prompt, brightMagenta, "\xC4\xD9");
  piece(prompt, brightCyan, " T");
  piece(prompt, normalCyan, "o");
  prompt += " Co";
  piece(prompt, brightCyan, "ntin");
  piece(prompt, normalCyan, "ue -");
  prompt += '\x01';

  lines_ = "\r\n\r\n";
  ruleAt_ = lines_.size();
  ruleSize_ = rule.size();
  lines_ += rule + "\r\n";
  promptAt_ = lines_.size();
  promptSize_ = prompt.size();
  lines_ += prompt + "\r\n";
  linesSize_ = lines_.size();
  lines_.append(kCopyStep, ' ');  // read by the last step of a copy, never written out
  timeAt_ = ruleAt_ + timeInRule;
  dateAt_ = ruleAt_ + dateInRule;
}

ArticleFooter::~ArticleFooter() = default;

namespace {

// The texts put afresh, out of the footer's way: most footers keep them.
// Handed the readings where they lie (GCC's noipa), not unpacked into
// registers for every footer.
#if __has_cpp_attribute(gnu::noipa)
#define PUT_APART [[gnu::noipa]]
#else
#define PUT_APART [[gnu::noinline]]
#endif
PUT_APART void putTimeTextAt(char* at, const TimeOfDay& time) { putTimeText(at, time); }
PUT_APART void putDateTextAt(char* at, const CalendarDate& date) { putDateText(at, date); }

}  // namespace

void ArticleFooter::setTime() {
  const TimeOfDay time = clock_.timeOfDay();
  const CalendarDate date = clock_.date();
  // The same second, and the same side of its half: the same text. The
  // hour, minute and second are compared as the bytes they are.
  const bool late = time.hundredths >= 50;
  if (!set_ || std::memcmp(&time, &time_, 3 * sizeof(int)) != 0 || late != late_) {
    putTimeTextAt(lines_.data() + timeAt_, time);
    time_ = time;
    late_ = late;
  }
  if (!set_ || std::memcmp(&date, &date_, sizeof date) != 0) {
    putDateTextAt(lines_.data() + dateAt_, date);
    date_ = date;
  }
  set_ = true;
}

void ArticleFooter::write() {
  setTime();
  markPause(ruleAt_);
  writeLines(ruleAt_);
}

void ArticleFooter::writeAfterEmptyLines() {
  setTime();
  markPause(0);
  writeLines(0);
}

void ArticleFooter::markPause(std::size_t from) {
  // The pause code comes last, before the line end: for a board whose pause
  // is a code of its own.
  if (output_.escapesByteOne()) [[unlikely]] output_.markPauseAhead(linesSize_ - from - 3);
}

void ArticleFooter::writeLines(std::size_t from) {
  // No more than a block in one call goes to the file in the same blocks
  // as the lines one by one; a palette of long escapes could make more.
  const std::size_t size = linesSize_ - from;
  if (size <= TextOutput::kBlockSize) {
    // In moves of 16 bytes, four a step, which read and write up to 63
    // bytes past the lines: the padding of lines_ and the writer's overrun
    // take them.
    static_assert(kCopyStep <= TextOutput::kOverrun);
    char* const to = output_.room(size);
    const char* const bytes = lines_.data() + from;
    for (std::size_t k = 0; k < size; k += kCopyStep) {
      std::memcpy(to + k, bytes + k, 16);
      std::memcpy(to + k + 16, bytes + k + 16, 16);
      std::memcpy(to + k + 32, bytes + k + 32, 16);
      std::memcpy(to + k + 48, bytes + k + 48, 16);
    }
    output_.commit(size);
    return;
  }
  if (from == 0) {
    output_.writeLine("");
    output_.writeLine("");
  }
  output_.writeLine(std::string_view(lines_).substr(ruleAt_, ruleSize_));
  output_.writeLine(std::string_view(lines_).substr(promptAt_, promptSize_));
}

}  // namespace quorlin
