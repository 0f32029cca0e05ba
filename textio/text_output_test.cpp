#include "textio/text_output.h"

#include <gtest/gtest.h>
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
