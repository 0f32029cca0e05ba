#include "news/article_footer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/news_fixture.h"

namespace quorlin {
namespace {

using testing::fixedFooter;
using testing::NewsCompile;
using testing::sameBytes;

// The fields run hour, minute, second, hundredths. The rows at 49 and 50 hundredths fix the
// boundary, and those at 59 seconds check how far a carry reaches.
TEST(TimeText, HundredthsDecideTheSeconds) {
  const struct {
    TimeOfDay time;
    const char* text;
  } cases[] = {
      {{13, 5, 9, 50}, "13:05:10"},  {{13, 5, 9, 49}, "13:05:09"},
      {{13, 5, 9, 0}, "13:05:09"},   {{23, 59, 59, 70}, "24:00:00"},
      {{23, 59, 59, 49}, "23:59:59"}, {{10, 59, 59, 99}, "11:00:00"},
      {{10, 14, 59, 50}, "10:15:00"}, {{0, 0, 0, 0}, "00:00:00"},
      {{9, 8, 7, 6}, "09:08:07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(timeText(c.time), c.text)
        << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "." << c.time.hundredths;
  }
}

// The fields go in as year, month, day and come out month first; the year 987 checks the padding
// to four digits.
TEST(DateText, IsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(dateText({2026, 12, 22}), "12-22-2026");
  EXPECT_EQ(dateText({1995, 1, 2}), "01-02-1995");
  EXPECT_EQ(dateText({987, 3, 4}), "03-04-0987");
}

// The printable characters of `line`, escape strings and the line end
// left out.
std::string visible(const std::string& line) {
  std::string out;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\x1b') {
      // Leaves k on the 'm', which the loop's own step then passes, so an escape has to end in
      // 'm'.
      k = line.find('m', k);
      continue;
    }
    if (line[k] == '\r' || line[k] == '\n') continue;
    out += line[k];
  }
  return out;
}

TEST(ArticleFooter, WritesTheRuleAndThePrompt) {
  NewsCompile compile;
  compile.footer.write();
  const std::string bytes = compile.result();
  EXPECT_TRUE(sameBytes(bytes, fixedFooter()));

  const std::size_t firstEnd = bytes.find("\r\n");
  const std::string rule = visible(bytes.substr(0, firstEnd));
  EXPECT_EQ(rule.size(), 80u);
  // The literal is split after \xFE because a hex escape takes in the hex digits that follow it,
  // here the 13 of the time. The columns add up as 5 + 1 + 8 + 1 + 46 + 1 + 10 + 1 + 7 = 80.
  EXPECT_EQ(rule, "\xCD\xCD\xCD\xCD\xCD\xFE" "13:05:09\xFE" + std::string(46, '\xCD') +
                      "\xFE" "12-22-2026\xFE" + std::string(7, '\xCD'));
  const std::string prompt = visible(bytes.substr(firstEnd + 2));
  // 24 spaces and 25 characters of prompt come before the pause code, which puts it at index 49.
  EXPECT_EQ(prompt.find('\x01'), 49u);
  EXPECT_EQ(prompt, std::string(24, ' ') + "- PreSS \x11\xC4\xD9 To Continue -\x01");
}

TEST(ArticleFooter, ReadsTheClockForEveryFooterTimeFirst) {
  NewsCompile compile;
  std::string order;
  int calls = 0;
  compile.clock.timeOfDay = [&] {
    order += 'T';
    // The second counts the calls, so a footer that kept the earlier reading would show 08:00:01
    // twice.
    return TimeOfDay{8, 0, ++calls, 0};
  };
  compile.clock.date = [&] {
    order += 'D';
    return CalendarDate{2027, 1, 1};
  };
  compile.footer.write();
  compile.footer.write();
  EXPECT_EQ(order, "TDTD");
  const std::string bytes = compile.result();
  // The time text keeps its width, so both footers have the same length and the second begins
  // exactly halfway.
  const std::string first = bytes.substr(0, bytes.size() / 2);
  const std::string second = bytes.substr(bytes.size() / 2);
  EXPECT_NE(first.find("08:00:01"), std::string::npos);
  EXPECT_NE(second.find("08:00:02"), std::string::npos);
  EXPECT_NE(first.find("01-01-2027"), std::string::npos);
  std::string same = second;
  same.replace(same.find("08:00:02"), 8, "08:00:01");
  EXPECT_EQ(same, first) << "two footers differ only in the time";
}


// The footer's texts are kept from one footer to the next and put in again
// only where the clock reads otherwise: each footer of a run of readings
// still shows its own, whether the reading changes the text or not, and the
// close of an article writes the same bytes after its two empty lines.
TEST(ArticleFooter, EveryFooterShowsItsOwnReadingOfTheClock) {
  const struct {
    TimeOfDay time;
    CalendarDate date;
  } readings[] = {
      {{13, 5, 9, 10}, {2026, 12, 22}},  {{13, 5, 9, 20}, {2026, 12, 22}},  // the same text
      {{13, 5, 9, 50}, {2026, 12, 22}},  {{13, 5, 9, 99}, {2026, 12, 22}},  // the next second
      {{13, 5, 10, 0}, {2026, 12, 22}},  {{13, 6, 10, 0}, {2026, 12, 22}},  {{14, 6, 10, 0}, {2026, 12, 22}},
      {{23, 59, 59, 60}, {2026, 12, 22}}, {{23, 59, 59, 60}, {2026, 12, 23}}, {{0, 0, 0, 0}, {2026, 1, 23}},
      {{0, 0, 0, 0}, {2027, 1, 23}},     {{0, 0, 0, 0}, {2027, 1, 23}},
  };
  for (const bool afterEmptyLines : {false, true}) {
    // A fresh compile for each pass, so both ways of writing start from a footer with no reading
    // yet.
    NewsCompile compile;
    std::size_t next = 0;
    compile.clock.timeOfDay = [&] { return readings[next].time; };
    // Only the date reading moves on to the next entry, so a pair stays together only while the
    // time is read first.
    compile.clock.date = [&] { return readings[next++].date; };
    std::string expected;
    for (const auto& reading : readings) {
      std::string footer = fixedFooter();
      footer.replace(footer.find("13:05:09"), 8, timeText(reading.time));
      footer.replace(footer.find("12-22-2026"), 10, dateText(reading.date));
      expected += (afterEmptyLines ? "\r\n\r\n" : "") + footer;
      if (afterEmptyLines) {
        compile.footer.writeAfterEmptyLines();
      } else {
        compile.footer.write();
      }
    }
    EXPECT_TRUE(sameBytes(compile.result(), expected)) << (afterEmptyLines ? "after empty lines" : "alone");
  }
}

// The footer's bytes go into the writer's buffer in fixed-size moves that
// run on past them: at every offset of a block and across the end of the
// buffer, the file holds the text before the footer, the footer, and the
// text after it, each whole.
TEST(ArticleFooter, ItsBytesStandWholeAtEveryOffsetOfTheBuffer) {
  NewsCompile compile;
  constexpr std::size_t kBlock = TextOutput::kBlockSize;
  std::string expected;
  // The footer of round k begins at offset k of a block; the rounds pass
  // the end of the buffer twice at least.
  for (std::size_t k = 0; k < kBlock; ++k) {
    const std::size_t lead = (k + kBlock - expected.size() % kBlock) % kBlock + (k % 2) * kBlock;
    const std::string before(lead, static_cast<char>('a' + k % 26));
    const std::string after(k % 97, static_cast<char>('A' + k % 26));
    compile.output.write(before);
    expected += before;
    if (k % 3 == 0) {
      compile.footer.write();
      expected += fixedFooter();
    } else {
      // The two empty lines first: the footer's rule begins 4 bytes on.
      compile.footer.writeAfterEmptyLines();
      expected += "\r\n\r\n" + fixedFooter();
    }
    compile.output.write(after);
    expected += after;
  }
  ASSERT_GT(expected.size(), 2 * TextOutput::kBufferSize);
  EXPECT_TRUE(sameBytes(compile.result(), expected));
}

}  // namespace
}  // namespace quorlin
