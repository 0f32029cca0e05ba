#include "news/article_footer.h"

namespace quorlin {
namespace {

constexpr char kDoubleRule = '\xCD';  // ═
constexpr char kSquare = '\xFE';      // ■

void putTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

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
  piece(rule_, brightCyan, std::string(1, kDoubleRule));
  piece(rule_, brightBlue, std::string(1, kDoubleRule));
  piece(rule_, normalBlue, std::string(3, kDoubleRule));
  piece(rule_, brightCyan, std::string(1, kSquare));
  rule_ += brightWhite;
  timeAt_ = rule_.size();
  rule_ += "HH:MM:SS";
  piece(rule_, brightCyan, std::string(1, kSquare));
  piece(rule_, normalBlue, std::string(46, kDoubleRule));
  piece(rule_, brightCyan, std::string(1, kSquare));
  rule_ += brightWhite;
  dateAt_ = rule_.size();
  rule_ += "MM-DD-YYYY";
  piece(rule_, brightCyan, std::string(1, kSquare));
  piece(rule_, normalBlue, std::string(5, kDoubleRule));
  piece(rule_, brightBlue, std::string(1, kDoubleRule));
  piece(rule_, brightCyan, std::string(1, kDoubleRule));

  // The prompt: - PreSS <-' To Continue -, then the pause code.
  piece(prompt_, normalCyan, "                        - P");
  piece(prompt_, brightCyan, "r");
  piece(prompt_, normalCyan, "e");
  piece(prompt_, brightCyan, "S");
  prompt_ += "S ";
  piece(prompt_, normalMagenta, "\x11");
  piece(prompt_, brightMagenta, "\xC4\xD9");
  piece(prompt_, brightCyan, " T");
  piece(prompt_, normalCyan, "o");
  prompt_ += " Co";
  piece(prompt_, brightCyan, "ntin");
  piece(prompt_, normalCyan, "ue -");
  prompt_ += '\x01';
}

void ArticleFooter::write() {
  const TimeOfDay time = clock_.timeOfDay();
  const CalendarDate date = clock_.date();
  putTimeText(rule_.data() + timeAt_, time);
  putDateText(rule_.data() + dateAt_, date);
  // Each line is far shorter than a block, so writing it whole goes to the
  // file in the same blocks as writing it piece by piece.
  output_.writeLine(rule_);
  output_.writeLine(prompt_);
}

}  // namespace quorlin
