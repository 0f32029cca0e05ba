/*
 * Pins the exact wording of failure messages. Each row of the first test builds the facts of one
 * failure, as the driver would pass them, and compares the whole line that diagnosis returns, with
 * its prefix and line end. The rows go from failures of a channel (open, read, write, close) to
 * limits hit while scanning a line, and then to errors that belong to neither. The second test
 * checks the digit grouping those messages use.
 */
#include "app/diagnosis.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlin {
namespace {

using Step = FailureDetail::Step;

TEST(Diagnosis, NamesTheFileTheLineAndTheCause) {
  // Its length is chosen for the limits: with the 7 bytes of COLOUR[ it makes the 32,767 of that
  // row's message, and with the 20-space indent it comes to 32,780, over the 32,767 a body line
  // may have.
  const std::string longLine = std::string(32760, 'x');
  const struct {
    ErrorNumber number;
    // Left as {} when no channel failed, which sends diagnosis to the line's own limits or the
    // plain error message. With a file but an empty host text, the words come from the error
    // number, as in the Disk full row.
    FailureDetail detail;
    RunStep step;
    std::size_t lineNumber;
    // For kOverflow the cause is worked out from this text. In the row with date[a]b the search
    // starts after the last ], so the closed tags are out of it, and of Date[y and subject[z the
    // earlier one is named.
    std::string line;
    std::string expected;
    // Stands last with a default, so a row gives it only to differ; an empty one drops the "in
    // ..." part of the message.
    std::string directory = "/srv/bbs/news";  // the current directory, as the host named it
  } cases[] = {
      {kFileNotFound, {"News.TXT", Step::kOpen, "No such file or directory"}, RunStep::kOpenNews, 0, "",
       "quorlin: cannot open News.TXT in /srv/bbs/news: No such file or directory\n"},
      {kFileNotFound, {"Head.Ans", Step::kOpen, "No such file or directory"}, RunStep::kScanLine, 3, "SUBJECT[a]",
       "quorlin: cannot open Head.Ans in /srv/bbs/news: No such file or directory\n"},
      {kPathFileAccessError, {"News.Ans", Step::kOpen, "Permission denied"}, RunStep::kOpenAns, 0, "",
       "quorlin: cannot open News.Ans in /srv/bbs/news: Permission denied\n"},
      {kFileNotFound, {"News.TXT", Step::kOpen, "File not found"}, RunStep::kOpenNews, 0, "",
       "quorlin: cannot open News.TXT in C:\\BBS\\news: File not found\n", "C:\\BBS\\news"},
      // A directory the host cannot name (removed while the run was in it).
      {kPathNotFound, {"News.TXT", Step::kOpen, "No such file or directory"}, RunStep::kOpenNews, 0, "",
       "quorlin: cannot open News.TXT: No such file or directory\n", ""},
      {kInputPastEnd, {"Head.Ans", Step::kRead, ""}, RunStep::kScanLine, 1, "SUBJECT[a]",
       "quorlin: Head.Ans has no line to read: it is empty or begins with Ctrl-Z, and its first line is the "
       "banner of every article\n"},
      {kIllegalFunctionCall, {"News.TXT", Step::kRead, "", 40000}, RunStep::kReadNews, 12, "",
       "quorlin: News.TXT line 12: line of 40,000 bytes (the limit is 32,766)\n"},
      {kIllegalFunctionCall, {"Head.Ans", Step::kRead, "", 1234567}, RunStep::kScanLine, 2, "SUBJECT[a]",
       "quorlin: Head.Ans line 1: line of 1,234,567 bytes (the limit is 32,766)\n"},
      {kIllegalFunctionCall, {"News.TXT", Step::kRead, "", 33280, false}, RunStep::kReadNews, 3, "",
       "quorlin: News.TXT line 3: line of more than 33,280 bytes (the limit is 32,766)\n"},
      {kDeviceIoError, {"News.TXT", Step::kRead, "Input/output error"}, RunStep::kReadNews, 1234, "",
       "quorlin: News.TXT line 1,234: cannot read News.TXT: Input/output error\n"},
      {kDiskFull, {"News.Ans", Step::kWrite, "File too large"}, RunStep::kScanLine, 9, "x",
       "quorlin: cannot write News.Ans: File too large; it keeps the bytes that fitted\n"},
      {kDiskFull, {"News.Ans", Step::kWrite, ""}, RunStep::kFinish, 9, "",
       "quorlin: cannot write News.Ans: Disk full; it keeps the bytes that fitted\n"},
      {kPathFileAccessError, {"News.Ans", Step::kClose, "Input/output error"}, RunStep::kFinish, 0, "",
       "quorlin: cannot close News.Ans: Input/output error\n"},
      {kOverflow, {}, RunStep::kScanLine, 57, "Today DATE[12/22 and more",
       "quorlin: News.TXT line 57: DATE[ tag without its closing ]\n"},
      {kOverflow, {}, RunStep::kScanLine, 2, "COLOUR[12]subject[Hot news",
       "quorlin: News.TXT line 2: SUBJECT[ tag without its closing ]\n"},
      {kOverflow, {}, RunStep::kScanLine, 2, "date[a]b subject[x] then Date[y subject[z",
       "quorlin: News.TXT line 2: DATE[ tag without its closing ]\n"},
      {kOverflow, {}, RunStep::kScanLine, 4, longLine + "COLOUR[",
       "quorlin: News.TXT line 4: COLOUR[ tag too near the end of a line of 32,767 bytes\n"},
      {kIllegalFunctionCall, {}, RunStep::kScanLine, 5, longLine,
       "quorlin: News.TXT line 5: line of 32,760 bytes gives a body line of more than 32,767 bytes with its "
       "20-space indent\n"},
      {kIllegalFunctionCall, {}, RunStep::kScanLine, 6, "SUBJECT[" + longLine + "]",
       "quorlin: News.TXT line 6: subject line of more than 32,767 bytes\n"},
      {kOutOfMemory, {}, RunStep::kScanLine, 7, "x", "quorlin: News.TXT line 7: out of memory\n"},
      {kOutOfMemory, {}, RunStep::kOpenAns, 0, "", "quorlin: out of memory\n"},
      {kTooManyFiles, {}, RunStep::kFinish, 0, "", "quorlin: Too many files\n"},
  };
  for (const auto& c : cases) {
    // FailureFacts refers to the detail and views the strings without copying them; they belong to
    // the row, which outlives the call.
    FailureFacts facts{c.number, c.detail, c.step, c.lineNumber, c.line, c.directory};
    EXPECT_EQ(diagnosis(facts), c.expected);
  }
}

// The values sit at the edges of the grouping. 999 has three digits left at its very start and
// must not get a leading comma, while 1234567 gets one with six digits left and another with
// three.
TEST(Diagnosis, WritesThousandsWithCommas) {
  const struct {
    std::size_t n;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {32766, "32,766"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(withThousands(c.n), c.text);
}

}  // namespace
}  // namespace quorlin
