// The fast scanner against the step-by-step reading of its rules, on many
// random lines dense with tags, tag fragments and the bytes that begin them,
// with the brackets of each line found by either search.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "news/line_scanner.h"
#include "tests/news_fixture.h"
#include "tests/reference_scanner.h"
#include "textio/fatal_error.h"
#include "textio/line_bytes.h"
#include "textio/text_input.h"

namespace quorlin {
namespace {

using testing::NewsCompile;
using testing::ReferenceScan;
using testing::referenceScan;
using testing::sameBytes;

const std::vector<std::string> kFragments = {
    "COLOUR[", "colour[", "CoLoUr[", "COLOR[", "DATE[", "date[", "SUBJECT[", "subject[",
    "]",       "[",       "]]",      "00",     "07",    "12",    "15",       "16",
    "99",      "1",       "x",       " ",      "C",     "D",     "S",        "c",
    "d",       "s",       "CO",      "DAT",    "SUBJ",  "\x1b",  "\xC3",     "\xE3",
    "\xF3",    "\xFF",    "\t",      "\f",     "text ", "Sd",    "sS",       "CC",
    "COLOUR[0", "COLOUR[12", "COLOUR[12]", "DATE[]", "DATE[x]", "SUBJECT[]",
};

// Longer pieces besides: runs of plain text longer than the scanner's
// moves, date texts on both sides of 16 bytes, and "]" far from the "[".
const std::vector<std::string> kLongFragments = {
    "a run of plain text of 27 b",
    "DATE[0123456789abcde]",
    "DATE[0123456789abcdef]",
    "DATE[0123456789abcdefg]",
    "date[a date text of forty bytes, give or ]",
    "DATE[no close for a while, then ",
    "COLOUR[15]DATE[d]SUBJECT[",
    "COLOUR[09]COLOUR[10]",
    "DATE[]DATE[]COLOUR[01]",
};

std::string randomLine(std::mt19937& random, std::size_t fragments) {
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::string line;
  for (std::size_t k = 0; k < fragments; ++k) line += kFragments[pick(random)];
  return line;
}

// The same with one piece in `longOnes` taken from kLongFragments.
std::string randomLongerLine(std::mt19937& random, std::size_t fragments, std::size_t longOnes) {
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::uniform_int_distribution<std::size_t> pickLong(0, kLongFragments.size() - 1);
  std::uniform_int_distribution<std::size_t> which(0, longOnes - 1);
  std::string line;
  for (std::size_t k = 0; k < fragments; ++k) line += which(random) == 0 ? kLongFragments[pickLong(random)] : kFragments[pick(random)];
  return line;
}

// The brackets of `line` as the reading of News.TXT finds them where SSE2
// or NEON is built in; the search other processors run must find the same
// ones, so the scan below holds for both.
const ByteMarks& bracketsOf(const std::string& line) {
  static ByteMarks fast;
  static ByteMarks portable;
  fast.byte = portable.byte = '[';
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  markBytes(bytes, line.size(), fast, findLineByte);
  markBytes(bytes, line.size(), portable, findLineBytePortable);
  EXPECT_EQ(std::vector<std::uint16_t>(fast.at, fast.at + fast.count),
            std::vector<std::uint16_t>(portable.at, portable.at + portable.count))
      << testing::escaped(line);
  return fast;
}

// With `read`, the line is scanned as the driver scans a line read from
// News.TXT (scanRead), with the bytes the reader leaves past it.
void expectSameAsReference(NewsCompile& compile, const std::string& line,
                           const std::string& dateBefore, bool read = false) {
  compile.restart();
  compile.state.dateText = dateBefore;
  const ReferenceScan expected = referenceScan(line, compile.palette, dateBefore);
  const ByteMarks& brackets = bracketsOf(line);
  int error = 0;
  // The line alone in a block of its own size (with the reader's slack
  // when read), so that a sanitizer sees a byte read past either end; the
  // slack holds what could pass for the rest of a tag.
  const std::size_t slack = read ? TextInput::kOverread : 0;
  const std::unique_ptr<char[]> alone(new char[line.size() + slack]);
  std::copy(line.begin(), line.end(), alone.get());
  for (std::size_t k = 0; k < slack; ++k) alone[line.size() + k] = "]05[RUOLOC"[k % 10];
  try {
    if (read) {
      compile.scanner.scanRead({alone.get(), line.size()}, brackets);
    } else {
      compile.scanner.scan({alone.get(), line.size()}, brackets);
    }
  } catch (const FatalError& e) {
    error = e.number();
  }
  const std::string bytes = compile.result();
  switch (expected.outcome) {
    case ReferenceScan::Outcome::kBodyLine:
      ASSERT_EQ(error, 0) << testing::escaped(line);
      ASSERT_TRUE(sameBytes(bytes, expected.body + "\r\n")) << testing::escaped(line);
      ASSERT_EQ(compile.state.escapeBytes(), expected.escapeBytes) << testing::escaped(line);
      ASSERT_EQ(compile.state.scanPosition, expected.endAt) << testing::escaped(line);
      break;
    case ReferenceScan::Outcome::kSubject:
      ASSERT_EQ(compile.state.articleCount, 1u) << testing::escaped(line);
      ASSERT_EQ(compile.state.scanPosition, expected.subjectAt) << testing::escaped(line);
      break;
    case ReferenceScan::Outcome::kError:
      ASSERT_EQ(error, expected.error) << testing::escaped(line);
      ASSERT_EQ(bytes, "") << testing::escaped(line);
      return;
  }
  ASSERT_EQ(compile.state.dateText.view(), expected.dateText) << testing::escaped(line);
}

TEST(LineScannerProperty, MatchesTheStepByStepReadingOnRandomLines) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "H");
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int k = 0; k < 20000; ++k) {
    const std::string line = randomLine(random, length(random));
    for (const bool read : {false, true}) {
      expectSameAsReference(compile, line, k % 2 ? "before" : "", read);
      if (HasFatalFailure()) return;
    }
  }
}

// Lines of every length up to a few hundred bytes, so that each kind of
// tag, and a tag right after another, stands both far from the line's end
// and within its last 16 bytes.
TEST(LineScannerProperty, MatchesTheStepByStepReadingOnLongerLines) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "H");
  std::mt19937 random(19950102);
  std::uniform_int_distribution<std::size_t> length(0, 60);
  for (int k = 0; k < 6000; ++k) {
    const std::string line = randomLongerLine(random, length(random), 4);
    for (const bool read : {false, true}) {
      expectSameAsReference(compile, line, k % 2 ? "a longer date text before" : "", read);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(LineScannerProperty, MatchesTheStepByStepReadingNearTheTextLimits) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "H");
  std::mt19937 random(32767);
  std::uniform_int_distribution<std::size_t> filler(32600, 32766);
  std::uniform_int_distribution<std::size_t> fragments(0, 12);
  const std::string fills[] = {"x", "COLOUR[99]x", "DATE[]", "sd"};
  for (int k = 0; k < 300; ++k) {
    std::string line;
    const std::string& fill = fills[k % 4];
    const std::size_t target = filler(random);
    while (line.size() + fill.size() <= target) line += fill;
    line += randomLine(random, fragments(random));
    if (line.size() > 32766) line.resize(32766);
    for (const bool read : {false, true}) {
      expectSameAsReference(compile, line, "", read);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace quorlin
