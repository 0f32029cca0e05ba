#include "textio/text_output.h"

#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/raised.h"
#include "tests/scratch_dir.h"
#include "textio/error_messages.h"
#include "textio/text_input.h"

namespace quorlin {
namespace {

using testing::errorRaisedBy;
using testing::sameBytes;
using testing::ScratchDir;

TEST(TextOutput, WritesPiecesAsOneLineWithNothingAdded) {
  ScratchDir dir(/*enter=*/true);
  TextOutput out;
  out.open("News.Ans");
  out.write("A");
  out.write("B");
  out.writeLine("C");
  out.writeLine("");
  out.write(std::string("\x1b\f\x01\x11\x1A\0", 6));
  out.close();
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), std::string("ABC\r\n\r\n\x1b\f\x01\x11\x1A\0", 13)));
}

TEST(TextOutput, NeverWrapsALongLine) {
  ScratchDir dir(/*enter=*/true);
  TextOutput out;
  out.open("News.Ans");
  const std::string text(1000, 'q');
  out.writeLine(text);
  out.write("x");
  out.writeLine(std::string(5000, 'r'));  // passes the buffer directly
  out.close();
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), text + "\r\nx" + std::string(5000, 'r') + "\r\n"));
}

TEST(TextOutput, KeepsTheOldContentsUntilTheFirstWriteOut) {
  // The name as written, and the names the directory search finds.
  for (const char* existing : {"News.Ans", "news.ans", "NEWS.ANS"}) {
    ScratchDir dir(/*enter=*/true);
    const std::string old(2000, 'o');
    dir.write(existing, old);
    TextOutput out;
    out.open("News.Ans");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{existing}) << existing << ": the name is reused";
    out.write(std::string(512, 'n'));
    EXPECT_EQ(dir.read(existing), old) << existing << ": 512 bytes wait in the buffer";
    out.write("m");
    EXPECT_EQ(dir.read(existing), std::string(512, 'n')) << existing << ": cut, then one block";
    out.close();
    EXPECT_EQ(dir.read(existing), std::string(512, 'n') + "m") << existing;
  }
}

TEST(TextOutput, LinesPutInTheLineRoomGoOutWithTheBlockTheyFill) {
  ScratchDir dir(/*enter=*/true);
  dir.write("NEWS.ANS", "old");
  TextOutput out;
  out.open("News.Ans");
  out.write("x");
  std::string expected = "x";
  // Many blocks, each filled to the last byte in the room and then pushed
  // out by one more byte: the waiting bytes wander through the whole
  // buffer and back to its front many times over.
  for (int block = 0; block < 600; ++block) {
    TextOutput::LineRoom room = out.lineRoom();
    ASSERT_EQ(room.end - room.put, 511) << "block " << block << ": one byte waits";
    std::string lines;
    for (int k = 0; lines.size() < 511; ++k) {
      const std::string line = std::string(static_cast<std::size_t>((block + k) % 37), 'a' + (block + k) % 26) + "\r\n";
      lines += line.substr(0, 511 - lines.size());
    }
    std::memcpy(room.put, lines.data(), lines.size());
    room.put += lines.size();
    out.endLines(room);
    expected += lines;
    if (block == 0) {
      EXPECT_EQ(dir.read("NEWS.ANS"), "old") << "a full block still waits";
    }
    out.write("y");
    expected += "y";
    if (block == 0) {
      EXPECT_EQ(dir.read("NEWS.ANS"), expected.substr(0, 512)) << "the byte past it sends it out";
    }
  }
  out.close();
  EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), expected));
}

// The file's length after each call, as the block rule gives it: a call
// that brings the waiting bytes past a block writes that block, and what it
// leaves beyond the block goes out at once when it is a block or more.
class BlockRule {
 public:
  void add(std::size_t size) {
    if (waiting_ + size <= TextOutput::kBlockSize) {
      waiting_ += size;
      return;
    }
    const std::size_t rest = size - (TextOutput::kBlockSize - waiting_);
    written_ += TextOutput::kBlockSize;
    if (rest >= TextOutput::kBlockSize) {
      written_ += rest;
      waiting_ = 0;
    } else {
      waiting_ = rest;
    }
  }
  std::size_t written() const { return written_; }

 private:
  std::size_t waiting_ = 0;
  std::size_t written_ = 0;
};

// Lines of every size that matters, written every way the compile writes
// them, until the waiting bytes have wandered through the whole buffer and
// back to its front several times: their ends fall at every offset of the
// block and across the end of the buffer, with the blocks aligned to the
// buffer and, after a line of a block or more, not. Each file is checked
// byte for byte against the plain concatenation, and its length after every
// line against the block rule.
TEST(TextOutput, EveryLineEndsWhereItShouldAtEveryOffsetOfTheBlockAndBuffer) {
  enum class Way { kWriteLine, kPieces, kRoom, kLineRoom };
  constexpr Way kWays[] = {Way::kWriteLine, Way::kPieces, Way::kRoom, Way::kLineRoom};
  const char* const wayNames[] = {"writeLine", "write pieces", "room and commitLine", "line room"};
  // The sizes of the lines' texts, a pattern repeated.
  const struct {
    const char* name;
    std::vector<std::size_t> sizes;
  } patterns[] = {
      {"every size from 0 to 1,100", [] {
         std::vector<std::size_t> sizes;
         for (std::size_t size = 0; size <= 1100; ++size) sizes.push_back(size);
         return sizes;
       }()},
      {"1", {1}},
      {"21", {21}},
      {"509", {509}},
      {"510", {510}},
      {"511", {511}},
      {"1,021", {1021}},
      {"2,001", {2001}},
      {"short lines and one of 700 to 3,000 bytes in 37",
       [] {
         std::vector<std::size_t> sizes;
         for (std::size_t k = 0; k < 37 * 8; ++k) sizes.push_back(k % 37 == 36 ? 700 + k * 97 % 2300 : 20 + k % 60);
         return sizes;
       }()},
      {"the longest body line", {32767}},
      {"the most room, and past it", {TextOutput::kMostRoom - 2, TextOutput::kMostRoom + 1, 3}},
  };
  // What comes first: nothing, so the blocks stay aligned with the buffer,
  // or a line that leaves a block and more behind it and so unaligns them.
  const std::size_t leads[] = {0, 700, 1200, 5000, TextOutput::kMostRoom + 5};

  for (const Way way : kWays) {
    for (const auto& pattern : patterns) {
      for (const std::size_t lead : leads) {
        const std::string what = std::string(wayNames[static_cast<int>(way)]) + ", lines of " + pattern.name +
                                 ", after a line of " + std::to_string(lead);
        ScratchDir dir(/*enter=*/true);
        TextOutput out;
        out.open("News.Ans");
        std::string expected;
        BlockRule rule;
        auto writeText = [&](const std::string& text) {
          out.write(text);
          expected += text;
          rule.add(text.size());
        };
        // A line built in the room where it fits, as the scanner builds
        // one; a longer one written whole.
        auto throughRoom = [&](const std::string& text) {
          if (text.size() + 2 > TextOutput::kMostRoom) {
            out.writeLine(text);
          } else {
            std::memcpy(out.room(text.size() + 2), text.data(), text.size());
            out.commitLine(text.size());
          }
          rule.add(text.size());
          rule.add(2);
        };
        if (lead != 0) {
          writeText(std::string(lead, '-'));
          writeText("\r\n");
        }
        char fill = 'a';
        std::size_t lines = 0;
        for (std::size_t at = 0; expected.size() < 3 * TextOutput::kBufferSize + 5000 || at % pattern.sizes.size() != 0;
             ++at, ++lines) {
          const std::size_t size = pattern.sizes[at % pattern.sizes.size()];
          std::string text(size, fill);
          if (size > 0) text.back() = '|';
          fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
          switch (way) {
            case Way::kWriteLine:
              out.writeLine(text);
              rule.add(text.size());
              rule.add(2);
              break;
            case Way::kPieces:
              // A short first piece, the rest, and the line end alone.
              out.write(text.substr(0, 3));
              out.write(text.substr(std::min<std::size_t>(3, size)));
              out.writeLine("");
              rule.add(std::min<std::size_t>(3, size));
              rule.add(size - std::min<std::size_t>(3, size));
              rule.add(2);
              break;
            case Way::kRoom:
              throughRoom(text);
              break;
            case Way::kLineRoom: {
              // Put in the waiting block's room while it fits, the way a run
              // of plain lines is; otherwise through the room.
              TextOutput::LineRoom room = out.lineRoom();
              if (static_cast<std::size_t>(room.end - room.put) >= size + 2) {
                std::memcpy(room.put, text.data(), size);
                std::memcpy(room.put + size, "\r\n", 2);
                room.put += size + 2;
                out.endLines(room);
                rule.add(size + 2);
              } else {
                throughRoom(text);
              }
              break;
            }
          }
          expected += text + "\r\n";
          if (lines % 7 == 0 || size > TextOutput::kBlockSize) {
            ASSERT_EQ(std::filesystem::file_size(dir.pathOf("NEWS.ANS")), rule.written())
                << what << ": the file's length after line " << lines;
          }
        }
        out.close();
        ASSERT_TRUE(sameBytes(dir.read("NEWS.ANS"), expected)) << what;
      }
    }
  }
}

TEST(TextOutput, CutsAtCloseWhenNothingWasWrittenOut) {
  ScratchDir dir(/*enter=*/true);
  dir.write("NEWS.ANS", "a much longer old file\r\n");
  TextOutput out;
  out.open("News.Ans");
  out.writeLine("new");
  EXPECT_EQ(dir.read("NEWS.ANS"), "a much longer old file\r\n");
  out.close();
  EXPECT_EQ(dir.read("NEWS.ANS"), "new\r\n");

  out.open("News.Ans");
  out.close();
  EXPECT_EQ(dir.read("NEWS.ANS"), "") << "nothing written leaves it empty";
}

TEST(TextOutput, CreatesWithOrdinaryAttributes) {
  ScratchDir dir(/*enter=*/true);
  TextOutput out;
  out.open("News.Ans");
  out.close();
  const std::filesystem::file_status info = std::filesystem::status(dir.pathOf("NEWS.ANS"));
  EXPECT_TRUE(std::filesystem::is_regular_file(info));
  EXPECT_NE(info.permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST(TextOutput, ADirectoryInTheWayIsAnAccessError) {
  ScratchDir dir(/*enter=*/true);
  ASSERT_TRUE(std::filesystem::create_directory(dir.pathOf("News.Ans")));
  TextOutput out;
  EXPECT_EQ(errorRaisedBy([&] { out.open("News.Ans"); }), kPathFileAccessError);
  EXPECT_FALSE(out.isOpen());
}

TEST(TextOutput, AnInputUnderAnotherNameIsRefusedWithNothingCut) {
  const struct {
    const char* name;
    const char* ans;  // what News.Ans is made
  } cases[] = {{"News.TXT itself", "News.TXT"}, {"Head.Ans", "Head.Ans"}};
  for (const bool symbolic : {true, false}) {
    for (const auto& c : cases) {
      ScratchDir dir(/*enter=*/true);
      dir.write("News.TXT", "news\r\n");
      dir.write("Head.Ans", "head\r\n");
      std::error_code failed;
      if (symbolic) {
        std::filesystem::create_symlink(c.ans, "news.ans", failed);
        // Windows makes symbolic links for the privileged only.
        if (failed) continue;
      } else {
        std::filesystem::create_hard_link(c.ans, "news.ans", failed);
        ASSERT_FALSE(failed) << failed.message();
      }
      const std::string what = std::string(c.name) + (symbolic ? ", symbolic link" : ", hard link");
      TextInput in;
      in.open("News.TXT");
      TextOutput out;
      EXPECT_EQ(errorRaisedBy([&] { out.open("News.Ans", in, "HEAD.ANS"); }), kPathFileAccessError) << what;
      EXPECT_FALSE(out.isOpen()) << what;
      out.close();
      EXPECT_EQ(dir.read("News.TXT"), "news\r\n") << what;
      EXPECT_EQ(dir.read("Head.Ans"), "head\r\n") << what;
    }
  }
}

TEST(CloseAll, ClosesBothChannelsAndCanBeCalledAgain) {
  ScratchDir dir(/*enter=*/true);
  dir.write("News.TXT", "x\r\n");
  TextInput in;
  TextOutput out;
  in.open("News.TXT");
  out.open("News.Ans");
  out.write("y");
  closeAll(out, in);
  EXPECT_FALSE(in.isOpen());
  EXPECT_FALSE(out.isOpen());
  closeAll(out, in);
  EXPECT_EQ(dir.read("NEWS.ANS"), "y");
}

}  // namespace
}  // namespace quorlin

namespace quorlin {
namespace {

// With byte 1 escaped, a pause marked at every offset of the blocks (the
// end of the waiting block, one past it, a large write straight from the
// caller) goes out as byte 1 and 'P' and every other byte 1 as byte 1 and
// 'A', in place, held, or nowhere at all.
TEST(TextOutput, EscapedByteOneMarksEachPauseWhereverTheBlocksFall) {
  for (std::size_t lead = 0; lead < 2 * TextOutput::kBlockSize + 3; lead += lead % 512 >= 500 ? 1 : 37) {
    for (const std::size_t large : {std::size_t{0}, std::size_t{TextOutput::kMostRoom + 5}}) {
      testing::ScratchDir dir(/*enter=*/true);
      TextOutput out;
      out.open("News.Ans");
      out.escapeByteOne();
      std::string expected;
      auto put = [&](const std::string& bytes, bool pause) {
        if (pause) out.markPauseAhead(bytes.size() - 3);
        out.write(bytes);
        for (std::size_t k = 0; k < bytes.size(); ++k) {
          expected += bytes[k];
          if (bytes[k] == '\x01') expected += pause && k == bytes.size() - 3 ? 'P' : 'A';
        }
      };
      put(std::string(lead, 'x') + "\x01", false);
      put("prompt\x01\r\n", true);
      if (large > 0) put(std::string(large, '\x01') + "\x01\r\n", true);
      put(std::string(TextOutput::kBlockSize - 1, 'y') + "\x01\r\n", true);
      put("\x01\x01\r\n", true);
      out.close();
      EXPECT_TRUE(sameBytes(dir.read("NEWS.ANS"), expected)) << lead << " " << large;
    }
  }
}

}  // namespace
}  // namespace quorlin
