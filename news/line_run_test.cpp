#include "news/line_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/clock.h"
#include "news/compile_state.h"
#include "news/line_scanner.h"
#include "news/palette.h"
#include "tests/news_fixture.h"
#include "tests/raised.h"
#include "tests/scratch_dir.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace quorlin {
namespace {

using testing::errorRaisedBy;
using testing::kFixedDate;
using testing::kFixedTime;

// What a compile of `news` made, the walk's way (the common lines put by
// LineRun, every other one read and scanned, as the driver does) or the
// scanner's alone (every line read by readLine and scanned).
struct Made {
  std::string ans;
  std::string dateText;
  std::string warnings;
  std::size_t lines = 0;
  int failure = -1;
  bool operator==(const Made&) const = default;
};

Made compiled(const std::string& news, bool walk) {
  testing::ScratchDir dir(/*enter=*/true);
  dir.write("News.TXT", news);
  dir.write("Head.Ans", "HEAD\r\n");
  const Palette palette = buildPalette();
  CompileState state;
  const Clock clock{[] { return kFixedTime; }, [] { return kFixedDate; }};
  Made made;
  {
    TextInput input;
    TextOutput output;
    ArticleFooter footer(palette, output, clock);
    ArticleHeader header(state, palette, output, footer);
    LineScanner scanner(state, palette, output, header);
    LineRun run(scanner, state, input, output);
    ByteMarks brackets;
    std::string_view line;
    input.numberLinesBy(made.lines);
    state.census.countLinesBy(made.lines);
    input.flagControlsIn(state.lineControls, TextCensus::kMayHoldControls);
    auto scanOne = [&] {
      ++made.lines;
      line = input.readLineAfterCheck(&brackets);
      scanner.scanRead(line, brackets);
      if (state.bodyEscapeBytes >= TextCensus::kNoColourCode) {
        state.lineControls = 0;
        state.census.noteBodyLine(state.bodyLine(), state.bodyEscapeBytes, made.lines);
      } else {
        state.census.noteBody(state.bodyColumns(), made.lines);
      }
    };
    made.failure = errorRaisedBy([&] {
      input.open("News.TXT");
      output.open("News.Ans");
      if (walk) {
        auto reading = [](auto&& read) { read(); };
        auto more = [&] { return !input.atEnd(); };
        if (!run.putAll<true>(made.lines, line, reading, more, scanOne)) {
          run.putAll<false>(made.lines, line, reading, more, scanOne);
        }
      } else {
        while (!input.atEnd()) scanOne();
      }
      footer.write();
      output.close();
    });
  }
  made.ans = dir.read("NEWS.ANS");
  made.dateText = std::string(state.dateText.view());
  made.warnings = state.census.warnings();
  return made;
}

// The files of `files` made both ways the same; with `lines`, each of them
// read for that many lines at least before it ends or fails.
void expectSame(const std::vector<std::string>& files, std::size_t lines = 0) {
  for (std::size_t f = 0; f < files.size(); ++f) {
    const Made expected = compiled(files[f], false);
    const Made got = compiled(files[f], true);
    EXPECT_GE(expected.lines, lines) << "file " << f;
    ASSERT_EQ(got.failure, expected.failure) << "file " << f;
    ASSERT_EQ(got.lines, expected.lines) << "file " << f;
    ASSERT_EQ(got.dateText, expected.dateText) << "file " << f;
    ASSERT_EQ(got.warnings, expected.warnings) << "file " << f;
    ASSERT_TRUE(got.ans == expected.ans) << "file " << f << ": News.Ans differs";
  }
}

// The fixed-size moves of both copies put exactly the bytes they copy, for
// every count around the sizes of the moves and at every alignment,
// reading no further than the slack the reader leaves past its bytes and
// writing no further than the slack past a body line. (Each buffer is its
// own allocation of exactly that size, which the sanitizers watch.)
TEST(LineRun, ItsCopiesStayWithinTheSlackOfBothBuffers) {
  static_assert(TextInput::kOverread >= 64 && TextOutput::kOverrun >= 64);
  for (const bool whole : {true, false}) {
    for (std::size_t n = 0; n <= 300; ++n) {
      for (std::size_t skew = 0; skew < 16; skew += 5) {
        std::string text(n, ' ');
        for (std::size_t k = 0; k < n; ++k) text[k] = static_cast<char>('!' + (k * 7 + n) % 90);
        const std::size_t read = skew + n + TextInput::kOverread;
        const auto from = std::make_unique<unsigned char[]>(read);
        std::memset(from.get(), '\r', read);
        std::memcpy(from.get() + skew, text.data(), n);
        const std::size_t room = skew + n + TextOutput::kOverrun;
        const auto to = std::make_unique<char[]>(room);
        std::memset(to.get(), '#', room);
        if (whole) {
          LineRun::copy(to.get() + skew, from.get() + skew, n);
        } else {
          LineRun::copyShort(to.get() + skew, from.get() + skew, n);
        }
        EXPECT_EQ(std::string(to.get(), skew), std::string(skew, '#')) << n << " written before the room";
        EXPECT_EQ(std::string(to.get() + skew, n), text) << n;
      }
    }
  }
}

// Lines of every length up to 70, each kind of tag at every place a line
// and the blocks give it: so that lines end, and tags and their "]" lie, at
// every offset of a block, of a flag word and on both sides of their ends.
TEST(LineRun, PutsWhatTheScannerPutsAtEveryOffset) {
  const std::vector<std::string> tags = {
      "COLOUR[12]", "colour[07]", "DATE[01/02/95]", "Date[]", "DATE[sixteen bytes!]", "SUBJECT[News]",
      "COLOUR[99]", "COLOUR[1]",  "COLOR[12]",      "[",      "COLOUR[12]COLOUR[03]", "DATE[a]DATE[b]",
      "DATE[x]COLOUR[04]", "COLOUR[05]DATE[d]", "DATE[no end", "\t", "\x1b[0m", "DATE[a[b]",
      // A colour tag's "]" in the line after: no tag, as the scanner reads
      // the line; one with a lone LF in its code has none.
      "COLOUR[1\r]", "COLOUR[\r\n]", "colour[\r]]", "COLOUR[1\n]", "COLOUR[[1]"};
  std::vector<std::string> files;
  for (const std::string& tag : tags) {
    for (std::size_t length = 0; length <= 70; length += 1 + length / 16) {
      std::string bytes;
      for (std::size_t k = 0; bytes.size() < 3 * TextInput::kBlockSize; ++k) {
        std::string line(length, static_cast<char>('a' + k % 26));
        line.insert(length == 0 ? 0 : k % (length + 1), tag);
        bytes += line + (k % 9 == 4 ? "\r" : "\r\n");
      }
      files.push_back(bytes);
    }
  }
  expectSame(files);
}

// The same on random news: lines of every length up to a few thousand
// bytes, with tags and other bytes anywhere, CR LF, CR alone and LF alone,
// runs of empty lines whose body lines fill many blocks of News.Ans while
// one block of News.TXT is read, and body lines of a block or more.
TEST(LineRun, PutsWhatTheScannerPutsOnRandomNews) {
  std::mt19937 random(2027);
  std::uniform_int_distribution<int> odds(0, 999);
  const std::vector<std::string> pieces = {"COLOUR[",  "colour[1", "]",   "DATE[]", "DATE[12 Dec 1994]",
                                           "SUBJECT[s]", "[",     "COLOR[", "\t",    "0",
                                           "12",       "x",        "  ",  "Date[Q", "DATE[sixteen or more]"};
  std::vector<std::string> files;
  for (int f = 0; f < 12; ++f) {
    std::string bytes;
    while (bytes.size() < 60'000) {
      const int shape = odds(random);
      if (shape < 30) {
        bytes += std::string(static_cast<std::size_t>(odds(random)), '\r');  // empty lines
        continue;
      }
      const std::size_t length = shape < 800 ? random() % 90 : shape < 980 ? random() % 700 : random() % 5000;
      std::string line;
      while (line.size() < length) {
        const int b = odds(random);
        line += b < 150 ? pieces[random() % pieces.size()] : std::string(1, static_cast<char>('a' + b % 26));
      }
      // A date tag without its "]" ends the run: now and then only.
      if (line.find('[') != std::string::npos && odds(random) < 995) line += "]";
      bytes += line;
      const int end = odds(random);
      bytes += end < 850 ? "\r\n" : end < 990 ? "\r" : "\n";
    }
    files.push_back(bytes);
  }
  expectSame(files, 300);
}

// The same across the end of the reader's buffer, where lines are read on
// at its front: lines of up to 33,000 bytes (and so some too long), with
// "[", tabs, escapes, NUL bytes and LF alone among their bytes; and the
// lines that meet the ends of the bytes read in other ways: a CR as the
// last byte read, a Ctrl-Z, a short block after one that ends in CR LF.
TEST(LineRun, PutsWhatTheScannerPutsAcrossTheBuffer) {
  std::vector<std::string> files = {
      "0\r\nab\r\nabcde\r\nx[y\r\nq\tr\r\ncd\rlast",
      "0\r\na\nb\r\nc\r\n\x1A" "d\r\n",
      std::string("0\ra\0b\r\n", 7),
      "z\r\n" + std::string(508, 'a') + "\r\nb\r\n",
      "z\r\n" + std::string(506, 'a') + "COLOUR[12]\r\n\r\n",
  };
  for (std::size_t length = 1; length <= 4; ++length) {
    std::string block;
    while (block.size() + length + 2 < 510) block += std::string(length, 'a') + "\r\n";
    block += std::string(510 - block.size(), 'b') + "\r\n";
    files.push_back(block + "xyz");
  }
  std::mt19937 random(512);
  std::uniform_int_distribution<int> odds(0, 999);
  for (int k = 0; k < 6; ++k) {
    std::string bytes;
    while (bytes.size() < 200'000) {
      const int shape = odds(random);
      const std::size_t length = shape < 700 ? random() % 90 : shape < 950 ? random() % 2000 : random() % 33000;
      std::string line;
      while (line.size() < length) {
        const int b = odds(random);
        line += b < 60 ? '[' : b < 62 ? '\t' : b < 63 ? '\x1b' : b < 64 ? '\0' : b < 65 ? '\n' : 'x';
      }
      bytes += line;
      bytes += odds(random) < 900 ? "\r\n" : "\r";
    }
    files.push_back(bytes);
  }
  expectSame(files);
}

}  // namespace
}  // namespace quorlin
