#include "textio/text_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
    EXPECT_EQ(dir.exists("NEWS.ANS"), std::string(existing) == "NEWS.ANS") << existing << ": the name is reused";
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
  struct stat info {};
  ASSERT_EQ(stat(dir.pathOf("NEWS.ANS").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_TRUE(info.st_mode & S_IWUSR);
}

TEST(TextOutput, ADirectoryInTheWayIsAnAccessError) {
  ScratchDir dir(/*enter=*/true);
  ASSERT_EQ(::mkdir(dir.pathOf("News.Ans").c_str(), 0755), 0);
  TextOutput out;
  EXPECT_EQ(errorRaisedBy([&] { out.open("News.Ans"); }), kPathFileAccessError);
  EXPECT_FALSE(out.isOpen());
}

TEST(TextOutput, AnInputUnderAnotherNameIsRefusedWithNothingCut) {
  const struct {
    const char* name;
    const char* ans;  // what News.Ans is made
  } cases[] = {{"News.TXT itself", "News.TXT"}, {"Head.Ans", "Head.Ans"}};
  for (const auto& c : cases) {
    ScratchDir dir(/*enter=*/true);
    dir.write("News.TXT", "news\r\n");
    dir.write("Head.Ans", "head\r\n");
    ASSERT_EQ(::symlink(c.ans, "news.ans"), 0);
    TextInput in;
    in.open("News.TXT");
    TextOutput out;
    EXPECT_EQ(errorRaisedBy([&] { out.open("News.Ans", in, "HEAD.ANS"); }), kPathFileAccessError) << c.name;
    EXPECT_FALSE(out.isOpen()) << c.name;
    out.close();
    EXPECT_EQ(dir.read("News.TXT"), "news\r\n") << c.name;
    EXPECT_EQ(dir.read("Head.Ans"), "head\r\n") << c.name;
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
