#include "news/line_scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/news_fixture.h"
#include "tests/raised.h"
#include "textio/error_messages.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin {
namespace {

using testing::errorRaisedBy;
using testing::NewsCompile;
using testing::sameBytes;

const std::string kIndent(20, ' ');

TEST(LineScanner, TurnsTagsIntoEscapesAndDateText) {
  const struct {
    const char* line;
    std::string body;  // after the 20 spaces
    const char* dateText;
  } cases[] = {
      {"", "", ""},
      {"Hello", "Hello", ""},
      {"colour[12]Red text", "\x1b[1;31mRed text", ""},
      {"CoLoUr[02]y", "\x1b[0;33my", ""},
      {"COLOUR[07]COLOUR[12]x", "\x1b[0;37mCOLOUR[12]x", ""},
      {"A COLOUR[99] B", "A  B", ""},
      {"COLOUR[1]x", "COLOUR[1]x", ""},
      {"COLOR[12]x", "COLOR[12]x", ""},
      {"COLOUR [12]x", "COLOUR [12]x", ""},
      {"date[01/02/95] Text", " Text", "01/02/95"},
      {"X DATE[] Y", "X  Y", ""},
      {"DATE[a]", "", "a"},
      {"DATE[]x", "x", ""},
      {"DATE[a]b]", "b]", "a"},
      {"DATE[a]DATE[b]", "DATE[b]", "a"},
      {"DATE[a]COLOUR[12]x", "COLOUR[12]x", "a"},
      {"COLOUR[04]DATE[d]z", "\x1b[0;31mz", "d"},
      {"COLOUR[05]DATE[d]COLOUR[01]", "\x1b[0;35mCOLOUR[01]", "d"},
      {"ends in COLOUR[05]", "ends in \x1b[0;35m", ""},
      {"COLOUR[05]", "\x1b[0;35m", ""},
      {"tail COLOUR[0", "tail COLOUR[0", ""},
      {"DATE[\xE9t\xE9] \x84\x94", " \x84\x94", "\xE9t\xE9"},
      {"C D S colour date subject [", "C D S colour date subject [", ""},
  };
  for (const auto& c : cases) {
    NewsCompile compile;
    compile.state.dateText = "old";
    compile.scan({c.line});
    EXPECT_TRUE(sameBytes(compile.result(), kIndent + c.body + "\r\n")) << c.line;
    const bool hasDate = std::string_view(c.line).find("DATE[") != std::string_view::npos ||
                         std::string_view(c.line).find("date[") != std::string_view::npos;
    EXPECT_EQ(compile.state.dateText.view(), hasDate ? c.dateText : "old") << c.line;
  }
}

// The bytes between tags are copied in runs of every length, the line
// ending right after the last tag. (Tags next to each other are the first
// test's.)
TEST(LineScanner, CopiesRunsOfEveryLengthBetweenTags) {
  const std::string letters = "abcdefghijk";
  for (std::size_t length = 1; length <= letters.size(); ++length) {
    const std::string run = letters.substr(0, length);
    const struct {
      std::string line;
      std::string body;
    } cases[] = {
        {run + "COLOUR[05]", run + "\x1b[0;35m"},
        {run + "DATE[d]", run},
        {run + "COLOUR[05]" + run + "DATE[d]" + run, run + "\x1b[0;35m" + run + run},
        {run + "DATE[d]" + run + "COLOUR[12]" + run + "COLOUR[05]", run + run + "\x1b[1;31m" + run + "\x1b[0;35m"},
        {run + "COLOUR[9]" + run + "COLOUR[05]", run + "COLOUR[9]" + run + "\x1b[0;35m"},
    };
    for (const auto& c : cases) {
      NewsCompile compile;
      compile.scan({c.line});
      EXPECT_TRUE(sameBytes(compile.result(), kIndent + c.body + "\r\n")) << c.line;
    }
  }
}

TEST(LineScanner, DateTextLastsFromLineToLine) {
  NewsCompile compile;
  compile.scan({"DATE[12/24/26]", "plain", "x DATE[] y"});
  EXPECT_EQ(compile.result(), kIndent + "\r\n" + kIndent + "plain\r\n" + kIndent + "x  y\r\n");
  EXPECT_EQ(compile.state.dateText.view(), "");
}

TEST(LineScanner, ASubjectTagHandsTheLineOverAndWritesNoBodyLine) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "banner\r\n");
  compile.scan({"COLOUR[04]DATE[x]SUBJECT[S]", "Intro SUBJECT[News] tail"});
  EXPECT_EQ(compile.state.dateText.view(), "x");
  EXPECT_EQ(compile.state.articleCount, 2u);
  const std::string bytes = compile.result();
  EXPECT_EQ(bytes.find("Intro"), std::string::npos);
  EXPECT_EQ(bytes.find("tail"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[0;31m"), std::string::npos) << "the discarded body line";
  EXPECT_NE(bytes.find("\x1b[1;35mS\x1b[0;36m]"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[1;35mNews\x1b[0;36m]"), std::string::npos);
}

TEST(LineScanner, AnUnterminatedDateTagOverflowsAndLeavesNothing) {
  NewsCompile compile;
  compile.scan({"before"});
  EXPECT_EQ(errorRaisedBy([&] { compile.scan({"x DATE[no end"}); }), kOverflow);
  EXPECT_EQ(compile.result(), kIndent + "before\r\n");
}

TEST(LineScanner, LongLinesMeetTheTextLimits) {
  // The body is 20 spaces plus the text: 32,747 characters fit, 32,748 do not.
  {
    NewsCompile compile;
    compile.scan({std::string(32747, 'x')});
    EXPECT_EQ(compile.result().size(), 32767u + 2);
  }
  {
    NewsCompile compile;
    EXPECT_EQ(errorRaisedBy([&] { compile.scan({std::string(32748, 'x')}); }),
              kIllegalFunctionCall);
    EXPECT_EQ(compile.result(), "");
  }
  // Tags shorten the body, so a maximal line of them still fits. A tag
  // right after a colour tag would not be seen, hence the "x" between them.
  std::string tags;
  while (tags.size() + 11 <= 32766) tags += "COLOUR[99]x";
  {
    NewsCompile compile;
    compile.scan({tags});
    EXPECT_EQ(compile.result(), kIndent + std::string(tags.size() / 11, 'x') + "\r\n");
  }
  // A colour tag at the very end of a maximal line: its "]" would lie past
  // the last position a text can have. One a little earlier is plain text.
  {
    NewsCompile compile;
    compile.scan({tags.substr(0, 32747) + "abCOLOUR[0"});
    EXPECT_EQ(compile.result(), kIndent + std::string(2977, 'x') + "abCOLOUR[0\r\n");
  }
  {
    std::string line;
    while (line.size() + 6 <= 32758) line += "DATE[]";
    line.resize(32758, '.');
    line += "COLOUR[1";  // "COLOUR[" at 32759, the "]" would be at 32768
    ASSERT_EQ(line.size(), 32766u);
    NewsCompile compile;
    EXPECT_EQ(errorRaisedBy([&] { compile.scan({line}); }), kOverflow);
  }
  {
    std::string line;
    while (line.size() + 6 <= 32756) line += "DATE[]";
    line.resize(32756, '.');
    line += "COLOUR[12]";  // ends exactly at 32766
    NewsCompile compile;
    compile.scan({line});
    const std::string bytes = compile.result();
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "\x1b[1;31m\r\n");
  }
}

}  // namespace
}  // namespace quorlin
