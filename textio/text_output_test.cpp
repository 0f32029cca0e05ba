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
