#include "textio/text_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/raised.h"
#include "tests/scratch_dir.h"
#include "textio/error_messages.h"

namespace quorlin {
namespace {

using testing::errorRaisedBy;
using testing::ScratchDir;

// Every line of `bytes` as the driver reads them: atEnd before each read.
std::vector<std::string> linesOf(const std::string& bytes) {
  ScratchDir dir(/*enter=*/true);
  dir.write("News.TXT", bytes);
  TextInput input;
  input.open("News.TXT");
  std::vector<std::string> lines;
  while (!input.atEnd()) {
    // Every line takes a byte at least: a reader that goes round without
    // taking any fails here instead of filling memory.
    if (lines.size() == bytes.size()) {
      ADD_FAILURE() << "more lines than bytes";
      break;
    }
    lines.push_back(input.readLine());
  }
  EXPECT_TRUE(input.atEnd()) << "the end flag stays set";
  EXPECT_EQ(errorRaisedBy([&] { input.readLine(); }), kInputPastEnd);
  return lines;
}

TEST(TextInput, FollowsTheDosLineRules) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"empty file", "", {}},
      {"Ctrl-Z first", std::string("\x1A" "one\r\n", 6), {}},
      {"Ctrl-Z after a line", "one\r\n\x1Atwo\r\n", {"one"}},
      {"Ctrl-Z inside a line", "ab\x1A" "cd\r\n", {"ab"}},
      {"last line without a line end", "first\r\nlast", {"first", "last"}},
      {"CR alone ends a line", "a\rb\r\n", {"a", "b"}},
      {"CR CR LF gives an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF alone stays in the line", "a\nb\r\n", {"a\nb"}},
      {"LF CR stays in the line", "a\n\rb\r\n", {"a\n\rb"}},
      {"LF CR CR: the second CR ends it", "a\n\r\rb", {"a\n\r", "b"}},
      {"LF-only file is one line", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
      {"NUL bytes vanish", std::string("a\0b\r\n", 5), {"ab"}},
      {"NUL between LF and CR", std::string("a\n\0\rb", 5), {"a\n\rb"}},
      {"only NUL bytes give one empty line", std::string("\0\0", 2), {""}},
      {"other control and high bytes kept", "\t\x1b[1m\f\xCD\xFF\r\n", {"\t\x1b[1m\f\xCD\xFF"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"CR at the very end", "x\r", {"x"}},
      {"LF after CR is one line end only", "a\r\n\nb\r\n", {"a", "\nb"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linesOf(c.bytes), c.lines) << c.name;
  }
}

TEST(TextInput, LineEndsAcrossBlockBoundaries) {
  // CR as byte 512 and its LF as byte 513; a Ctrl-Z as the first byte of a
  // block; a line spanning several blocks.
  const std::string first(511, 'a');
  EXPECT_EQ(linesOf(first + "\r\nb"), (std::vector<std::string>{first, "b"}));
  EXPECT_EQ(linesOf(std::string(512, 'c') + "\x1A" "d"),
            (std::vector<std::string>{std::string(512, 'c')}));
  const std::string longLine(1500, 'e');
  EXPECT_EQ(linesOf(longLine + "\r\n" + longLine), (std::vector<std::string>{longLine, longLine}));
  EXPECT_EQ(linesOf(first + "\n\rz\r\n"), (std::vector<std::string>{first + "\n\rz"}));
  // A block of whole lines, whose last ends at the block's end, sends the
  // next block to the front of the buffer: the short block there lies over
  // the CRs of the old one, which count for nothing.
  std::string block;
  std::vector<std::string> lines;
  while (block.size() < 512) {
    block += "ab\r\n";
    lines.push_back("ab");
  }
  const std::pair<std::string, std::string> tails[] = {
      {"c", "c"}, {"cd\n", "cd\n"}, {std::string("c\0d", 3), "cd"}, {"c\x1A\r\n", "c"}};
  for (const auto& [tail, last] : tails) {
    std::vector<std::string> expected = lines;
    expected.push_back(last);
    EXPECT_EQ(linesOf(block + tail), expected) << testing::escaped(tail);
  }
}

// The line rules read byte by byte, as they are written.
std::vector<std::string> referenceLines(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::string line;
    bool afterLf = false;
    while (at < text.size()) {
      const char b = text[at++];
      if (b == '\r' && !afterLf) {
        if (at < text.size() && text[at] == '\n') ++at;
        break;
      }
      if (b == '\0') continue;
      line += b;
      afterLf = b == '\n';
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(TextInput, MatchesTheByteByByteRulesOnRandomFiles) {
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '\t', '\x1b', '\x80', '\xFF', '\x1A'};
  std::mt19937 random(512);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 3000);
  for (int k = 0; k < 300; ++k) {
    std::string bytes;
    const int size = length(random);
    for (int b = 0; b < size; ++b) {
      char c = alphabet[pick(random)];
      if (c == '\x1A' && pick(random) != 0) c = 'z';  // Ctrl-Z rarely, it ends the text
      if (c == 'a' && pick(random) < 8) bytes.append(40, 'a');  // runs of ordinary bytes
      bytes += c;
    }
    ASSERT_EQ(linesOf(bytes), referenceLines(bytes)) << testing::escaped(bytes);
  }
}

// Large files of long and short lines, NUL runs and brackets: the lines and
// the brackets noted in them, as the buffer fills up and its lines move to
// its front again and again (placed so the blocks after them stay aligned).
// Lines that never end where a read ends fill the buffer; the line that
// meets its end goes to the front and is read on there, its brackets noted
// as before, for lines of each length and so a different place of that
// end in the line.
TEST(TextInput, ALineThatMeetsTheEndOfTheBufferIsReadOnAtItsFront) {
  for (std::size_t length = 1000; length < 1000 + 2 * kFlagWordBytes; length += 7) {
    std::string bytes;
    std::string line(length, 'x');
    for (std::size_t at = 3; at < length; at += 61) line[at] = '[';
    while (bytes.size() < 200'000) bytes += line + "\r\n";
    ScratchDir dir(/*enter=*/true);
    dir.write("News.TXT", bytes);
    TextInput input;
    input.open("News.TXT");
    ByteMarks marks;
    std::vector<std::size_t> brackets;
    for (std::size_t at = 0; at < length; ++at) {
      if (line[at] == '[') brackets.push_back(at);
    }
    std::size_t n = 0;
    while (!input.atEnd()) {
      ASSERT_EQ(input.readLine(&marks), line) << "length " << length << ", line " << n;
      ASSERT_EQ(std::vector<std::size_t>(marks.at, marks.at + marks.count), brackets)
          << "length " << length << ", line " << n;
      ++n;
    }
    EXPECT_EQ(n, bytes.size() / (length + 2));
  }
}

TEST(TextInput, NotesTheBracketsOfEveryLineOfLargeFiles) {
  std::mt19937 random(65536);
  std::uniform_int_distribution<int> odds(0, 999);
  for (int k = 0; k < 12; ++k) {
    std::string bytes;
    while (bytes.size() < 300'000) {
      const int shape = odds(random);
      std::size_t length = shape < 600 ? random() % 80 : shape < 900 ? random() % 3000 : random() % 32767;
      std::string line;
      while (line.size() < length) {
        const int b = odds(random);
        line += b < 30 ? '[' : b < 33 ? '\0' : b < 35 ? '\n' : 'x';
        if (b == 36 && k % 3 == 0) line.append(700, '\0');  // a gap of more than a block
      }
      bytes += line;
      bytes += odds(random) < 900 ? "\r\n" : "\r";
    }
    const std::vector<std::string> expected = referenceLines(bytes);
    ScratchDir dir(/*enter=*/true);
    dir.write("News.TXT", bytes);
    TextInput input;
    input.open("News.TXT");
    ByteMarks marks;
    marks.byte = '[';
    // As the driver reads, every other file: no second test for text.
    auto read = [&] { return k % 2 != 0 ? input.readLineAfterCheck(&marks) : input.readLine(&marks); };
    std::size_t n = 0;
    while (!input.atEnd()) {
      ASSERT_LT(n, expected.size());
      const std::string& want = expected[n++];
      if (want.size() > TextInput::kMaxLine) {  // a NUL gap can leave a line too long
        EXPECT_EQ(errorRaisedBy([&] { read(); }), kIllegalFunctionCall);
        break;
      }
      const std::string_view line = read();
      ASSERT_EQ(line, want) << "file " << k << " line " << n;
      std::vector<std::size_t> brackets;
      for (std::size_t at = 0; at < want.size(); ++at) {
        if (want[at] == '[') brackets.push_back(at);
      }
      ASSERT_EQ(std::vector<std::size_t>(marks.at, marks.at + marks.count), brackets)
          << "file " << k << " line " << n;
    }
  }
}

TEST(TextInput, DeliversLinesUpToTheLimitAndRefusesLonger) {
  for (std::size_t length : {std::size_t{300}, TextInput::kMaxLine}) {
    const auto lines = linesOf(std::string(length, 'x') + "\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), length);
  }
  // Too long, in plain bytes, or in brackets noted on the way, more of
  // them than a line may hold; from the start of a block, or from within
  // one, where the block that makes it too long brings more bytes than
  // the line may still take.
  for (const char fill : {'x', '['}) {
    for (const std::string before : {"", "ab\r\n"}) {
      ScratchDir dir(/*enter=*/true);
      dir.write("News.TXT", before + std::string(TextInput::kMaxLine + 8000, fill) + "\r\n");
      TextInput input;
      input.open("News.TXT");
      ByteMarks marks;
      if (!before.empty()) input.readLine(&marks);
      EXPECT_EQ(errorRaisedBy([&] { input.readLine(&marks); }), kIllegalFunctionCall) << fill << before.size();
    }
  }
}

TEST(TextInput, AtEndLooksAheadWithoutTakingTheByte) {
  ScratchDir dir(/*enter=*/true);
  dir.write("Head.Ans", "x");
  TextInput input;
  input.open("head.ans");
  EXPECT_FALSE(input.atEnd());
  EXPECT_FALSE(input.atEnd());
  EXPECT_EQ(input.readLine(), "x");
  EXPECT_TRUE(input.atEnd());
  input.close();
  input.close();  // closing a closed channel does nothing
  EXPECT_FALSE(input.isOpen());
}

TEST(TextInput, OpenFailures) {
  ScratchDir dir(/*enter=*/true);
  TextInput input;
  EXPECT_EQ(errorRaisedBy([&] { input.open("News.TXT"); }), kFileNotFound);
  EXPECT_FALSE(input.isOpen());
  ASSERT_TRUE(std::filesystem::create_directory(dir.pathOf("NEWS.TXT")));
  // The host may open a directory for reading; the channel refuses it.
  EXPECT_EQ(errorRaisedBy([&] { input.open("News.TXT"); }), kPathFileAccessError);
  EXPECT_FALSE(input.isOpen());
}

TEST(TextInput, ReopeningSkipsTheLookAndStillRefusesADirectoryPutThereSince) {
  ScratchDir dir(/*enter=*/true);
  dir.write("Head.Ans", "banner\r\n");
  TextInput input;
  input.open("Head.Ans");
  EXPECT_EQ(input.readLine(), "banner");
  input.close();
  dir.write("Head.Ans", "new banner\r\n");
  input.reopen("Head.Ans");
  EXPECT_EQ(input.readLine(), "new banner") << "read afresh from its first byte";
  input.close();
  ASSERT_TRUE(std::filesystem::remove(dir.pathOf("Head.Ans")));
  EXPECT_EQ(errorRaisedBy([&] { input.reopen("Head.Ans"); }), kFileNotFound);
  ASSERT_TRUE(std::filesystem::create_directory(dir.pathOf("HEAD.ANS")));
  EXPECT_EQ(errorRaisedBy([&] {
              input.reopen("Head.Ans");
              input.readLine();
            }),
            kPathFileAccessError);
}

}  // namespace

// The first line alone, as the opening of every article after the first
// reads Head.Ans: the same line and the same failure as readLine, whether
// it is found in the bytes as they lie or read the long way, for a line end
// at every place near the end of the first block and of the file.
TEST(TextInput, TheFirstLineAloneIsTheLineReadLineReads) {
  ScratchDir dir(/*enter=*/true);
  std::vector<std::string> files = {"B\r\n", "B", "B\r", "\r\n", "\r", "", "\x1A" "B\r\n", "a\x1A" "b\r\n",
                                    "a\nb\r\n", "a\n\rb\r\n", std::string("a\0b\r\n", 5), "a\r\rb", "\xDB\xB2 B \r\n"};
  for (std::size_t length = TextInput::kBlockSize - 3; length <= TextInput::kBlockSize + 2; ++length) {
    for (const char* end : {"\r\nnext\r\n", "\r", "\r\n", "\rnext", ""}) files.push_back(std::string(length, 'x') + end);
  }
  files.push_back(std::string(TextInput::kBlockSize * 3, 'y') + "\r\n");
  // What readLine of a channel of its own makes of Head.Ans: its line, and
  // its failure.
  auto readAlone = [](std::string& line) {
    return errorRaisedBy([&] {
      TextInput first;
      first.open("Head.Ans");
      line = first.readLine();
    });
  };
  for (const std::string& bytes : files) {
    dir.write("Head.Ans", bytes);
    std::string expected;
    const int expectedError = readAlone(expected);
    TextInput input;
    input.open("Head.Ans");
    input.close();
    input.reopen("Head.Ans");
    std::string line;
    const int error = errorRaisedBy([&] { line = std::string(input.readFirstLine()); });
    const std::string name = ::testing::PrintToString(bytes);
    EXPECT_EQ(error, expectedError) << name;
    EXPECT_EQ(line, expected) << name;
    EXPECT_TRUE(input.atEnd()) << name << ": nothing is read after it";
    input.close();
  }
  // One channel opened again for a file that changes between its readings:
  // each reading finds the line of the bytes it reads, whatever line an
  // earlier one found, the same bytes up to the old line end or not.
  const std::string in512(TextInput::kBlockSize - 2, 'x');
  const std::vector<std::string> changing = {
      "banner\r\n", "banner\r\n", "banner\r", "banner\r\n", "bannerX\r\n", "banner\r\nmore\r\n",
      "ban\r\n", "banner\r\n", "banner\n\r\n", "banner\r\n", std::string("banner\0\r\n", 9), "banner\r\n",
      "", "banner\r\n", "\x1A" "banner\r\n", "banner\r\n", "banner\x1A\r\n", "banner\r\n", "banner\rX",
      "banner", in512 + "\r\n", in512 + "\r\n", in512 + "\r", in512 + "y\r\n", in512 + "\r\n"};
  TextInput reopened;
  reopened.open("Head.Ans");
  reopened.close();
  for (const std::string& bytes : changing) {
    dir.write("Head.Ans", bytes);
    std::string expected;
    const int expectedError = readAlone(expected);
    reopened.reopen("Head.Ans");
    std::string line;
    const int error = errorRaisedBy([&] { line = std::string(reopened.readFirstLine()); });
    const std::string name = ::testing::PrintToString(bytes);
    EXPECT_EQ(error, expectedError) << name << " after the others";
    EXPECT_EQ(line, expected) << name << " after the others";
    EXPECT_TRUE(reopened.atEnd()) << name << " after the others";
    reopened.close();
  }
  // A directory put in its place fails at the read, as readLine's does.
  ASSERT_TRUE(std::filesystem::remove(dir.pathOf("Head.Ans")));
  ASSERT_TRUE(std::filesystem::create_directory(dir.pathOf("HEAD.ANS")));
  TextInput input;
  EXPECT_EQ(errorRaisedBy([&] {
              input.reopen("Head.Ans");
              input.readFirstLine();
            }),
            kPathFileAccessError);
}

}  // namespace quorlin
