#include "news/article_footer.h"

namespace quorlin {
namespace {

constexpr char kDoubleRule = '\xCD';  // ═
constexpr char kSquare = '\xFE';      // ■

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string timeText(const TimeOfDay& time) {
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
  std::string text;
  appendTwoDigits(text, hour);
  text += ':';
  appendTwoDigits(text, minute);
  text += ':';
  appendTwoDigits(text, second);
  return text;
}

std::string dateText(const CalendarDate& date) {
  std::string text;
  appendTwoDigits(text, date.month);
  text += '-';
  appendTwoDigits(text, date.day);
  text += '-';
  const int year = date.year;
  appendTwoDigits(text, year / 100);
  appendTwoDigits(text, year % 100);
  return text;
}

void ArticleFooter::write() {
  const std::string time = timeText(clock_.timeOfDay());
  const std::string date = dateText(clock_.date());

  const std::string& brightCyan = palette_.brightOf(Colour::kCyan);
  const std::string& brightBlue = palette_.brightOf(Colour::kBlue);
  const std::string& brightWhite = palette_.brightOf(Colour::kWhite);
  const std::string& brightMagenta = palette_.brightOf(Colour::kMagenta);
  const std::string& normalBlue = palette_.normalOf(Colour::kBlue);
  const std::string& normalCyan = palette_.normalOf(Colour::kCyan);
  const std::string& normalMagenta = palette_.normalOf(Colour::kMagenta);

  auto piece = [this](const std::string& escape, std::string_view text) {
    output_.write(escape);
    output_.write(text);
  };

  // The rule: 80 visible columns, symmetric at its ends, no reset.
  piece(brightCyan, std::string(1, kDoubleRule));
  piece(brightBlue, std::string(1, kDoubleRule));
  piece(normalBlue, std::string(3, kDoubleRule));
  piece(brightCyan, std::string(1, kSquare));
  piece(brightWhite, time);
  piece(brightCyan, std::string(1, kSquare));
  piece(normalBlue, std::string(46, kDoubleRule));
  piece(brightCyan, std::string(1, kSquare));
  piece(brightWhite, date);
  piece(brightCyan, std::string(1, kSquare));
  piece(normalBlue, std::string(5, kDoubleRule));
  piece(brightBlue, std::string(1, kDoubleRule));
  output_.write(brightCyan);
  output_.writeLine(std::string(1, kDoubleRule));

  // The prompt: - PreSS <-' To Continue -, then the pause code.
  piece(normalCyan, "                        - P");
  piece(brightCyan, "r");
  piece(normalCyan, "e");
  piece(brightCyan, "S");
  output_.write("S ");
  piece(normalMagenta, "\x11");
  piece(brightMagenta, "\xC4\xD9");
  piece(brightCyan, " T");
  piece(normalCyan, "o");
  output_.write(" Co");
  piece(brightCyan, "ntin");
  piece(normalCyan, "ue -");
  output_.writeLine("\x01");
}

}  // namespace quorlin
