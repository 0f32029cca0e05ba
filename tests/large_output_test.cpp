// End to end: news of a few hundred KB, so that the output passes the ends
// of the channels' buffers many times, with long lines among short ones and
// a long banner repeated for every article. News.Ans is checked byte for
// byte against what the rules give, worked out by the tests' own reading of
// them (tests/fuzz_oracle.h), not by the program's code.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e.h"
#include "tests/fuzz_oracle.h"
#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

// A small generator of its own, so the news is the same on every platform.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  // A whole number from `low` to `high`.
  std::size_t from(std::size_t low, std::size_t high) {
    state_ += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return low + static_cast<std::size_t>((z ^ (z >> 31)) % (high - low + 1));
  }
  bool oneIn(std::size_t n) { return from(1, n) == 1; }

 private:
  std::uint64_t state_;
};

const char* const kWords[] = {"the",  "board", "callers", "file",   "area",   "uploads", "sysop", "modem",
                              "door", "game",  "new",     "weekly", "night",  "message", "echo",  "node",
                              "ANSI", "art",   "scene",   "\x85",   "Gr\x81\xE1" "e", "\xB0\xB1\xB2", "caf\x82", "BBS"};

// A line of about `length` bytes of words, with colour tags now and then.
std::string textLine(Draw& draw, std::size_t length) {
  std::string line;
  while (line.size() < length) {
    if (draw.oneIn(9)) {
      line += "COLOUR[";
      line += std::to_string(10 + draw.from(0, 5));
      line += "]";
    }
    line += kWords[draw.from(0, std::size(kWords) - 1)];
    line += draw.oneIn(12) ? ". " : " ";
  }
  return line;
}

struct Shape {
  const char* name;
  std::size_t shortest, longest;  // of a body line
  std::size_t longEvery;          // one line in this many is a paragraph of 500 to 2,000 bytes
  std::size_t articleEvery;       // lines
};

// Some hundreds of KB of news in articles: body lines of the shape, blank
// lines, dates, the line ends CR LF.
std::string news(const Shape& shape, std::uint64_t seed, std::size_t size) {
  Draw draw(seed);
  std::string text = "COLOUR[15]The news of the week\r\n";
  std::size_t article = 0;
  while (text.size() < size) {
    if (draw.oneIn(shape.articleEvery)) {
      ++article;
      if (draw.oneIn(3)) text += "DATE[12/" + std::to_string(1 + article % 28) + "/26]";
      text += "SUBJECT[Article " + std::to_string(article) + ": " + textLine(draw, draw.from(5, 40)) + "]\r\n";
      continue;
    }
    if (draw.oneIn(8)) {
      text += "\r\n";
      continue;
    }
    const std::size_t length =
        shape.longEvery != 0 && draw.oneIn(shape.longEvery) ? draw.from(500, 2000) : draw.from(shape.shortest, shape.longest);
    text += textLine(draw, length) + "\r\n";
  }
  return text;
}

// A banner of code page 437 art and colours, longer than a block.
std::string longBanner() {
  std::string banner;
  for (int k = 0; k < 40; ++k) {
    banner += "\x1b[1;3" + std::to_string(k % 8) + "m\xDB\xDB\xB2\xB2\xB1\xB1\xB0 NEWS \xB0";
  }
  return banner + "\x1b[0m\r\nsecond line, never shown\r\n";
}

using LargeOutput = EndToEnd;

TEST_F(LargeOutput, NewsOfHundredsOfKilobytesComesOutByTheRules) {
  const Shape shapes[] = {
      {"one paragraph a line", 500, 2000, 0, 12},
      {"short lines, about 3% long", 10, 70, 33, 40},
      {"short lines and few articles", 0, 60, 0, 400},
  };
  const std::string banner = longBanner();
  for (const Shape& shape : shapes) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
      const std::string what = std::string(shape.name) + ", seed " + std::to_string(seed);
      const FuzzInput input{news(shape, seed, 300 * 1024), banner};
      dir.write("News.TXT", input.news);
      dir.write("Head.Ans", banner);
      const RunResult result = run();
      const ExpectedRun expected = expectedRunOf(input);
      ASSERT_EQ(expected.status, 0) << what << ": the news is fit to compile";
      EXPECT_EQ(result.exitStatus, 0) << what;
      EXPECT_TRUE(sameBytes(result.output, expected.out)) << what;
      ASSERT_TRUE(sameBytes(dir.read("NEWS.ANS"), expected.ans)) << what;
    }
  }
}

// The output of some 96 KB of short lines, then one long line: its line end
// falls where the waiting bytes go back to the front of the buffer.
TEST_F(LargeOutput, ALongLineAfterManyShortOnesKeepsItsLineEnd) {
  for (const std::size_t lines : {4100u, 4165u, 4200u}) {
    std::string source;
    for (std::size_t k = 0; k < lines; ++k) source += "a\r\n";
    source += std::string(2000, 'x') + "\r\nend\r\n";
    const FuzzInput input{source, std::nullopt};
    dir.write("News.TXT", source);
    const RunResult result = run();
    EXPECT_EQ(result.exitStatus, 0) << lines;
    ASSERT_TRUE(sameBytes(dir.read("NEWS.ANS"), expectedRunOf(input).ans)) << lines << " short lines first";
  }
}

}  // namespace
}  // namespace quorlin::testing
