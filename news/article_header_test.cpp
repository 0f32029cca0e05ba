/*
 * Scans whole lines through the NewsCompile fixture and compares the bytes of the result with ones
 * put together here. A test writes Head.Ans into the fixture's directory, or leaves it out, scans
 * its lines and then reads the result. Successive scans on one fixture carry on the same run: the
 * article count, the date text and the output so far pass from one to the next, and several tests
 * change Head.Ans or the count in between. Failures are checked by the error raised and by the
 * bytes already written.
 */
#include "news/article_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "tests/expected_bytes.h"
#include "tests/news_fixture.h"
#include "tests/raised.h"
#include "textio/error_messages.h"

namespace quorlin {
namespace {

using testing::errorRaisedBy;
using testing::fixedFooter;
using testing::NewsCompile;
using testing::sameBytes;

std::string subjectLine(const std::string& subject) { return testing::expectedSubjectLine(subject); }
std::string articleLine(int count) { return testing::expectedArticleLine(count); }

// No article is open yet, so the output begins with the form feed and no footer. Only the first
// line of Head.Ans serves as the banner: "second line" must not appear.
TEST(ArticleHeader, OpensTheFirstArticle) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "\x1b[1;33m\xDB\xDB BANNER \xDB\xDB\r\nsecond line\r\n");
  compile.scan({"SUBJECT[News]"});
  EXPECT_TRUE(sameBytes(compile.result(), "\f\x1b[1;33m\xDB\xDB BANNER \xDB\xDB\r\n" +
                                              subjectLine("News") + articleLine(1)));
}

// Body text before the first article draws no footer; one comes only when "Hi" opens, after two
// line ends. That line also shows that the tag word matches in lower case and that text after its
// "]" is dropped. A banner without a line end still gets CR LF.
TEST(ArticleHeader, ClosesThePreviousArticleFromTheSecondOn) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "B");
  compile.scan({"body", "SUBJECT[One]", "text", "subject[Hi] ignored"});
  EXPECT_TRUE(sameBytes(compile.result(),
                        std::string(20, ' ') + "body\r\n" + "\fB\r\n" + subjectLine("One") +
                            articleLine(1) + std::string(20, ' ') + "text\r\n" + "\r\n\r\n" +
                            fixedFooter() + "\fB\r\n" + subjectLine("Hi") + articleLine(2)));
}

// The date outlives its article: set on the line of "b", it still gives "c" its empty line. DATE[]
// sets it back to empty, so "d" has none, and that line, left without text, goes out as a body
// line of 20 spaces.
TEST(ArticleHeader, AnEmptyLineFollowsWhileTheDateTextIsSet) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "B\r\n");
  compile.scan({"SUBJECT[a]", "DATE[12/24/26]SUBJECT[b]", "SUBJECT[c]", "DATE[]", "SUBJECT[d]"});
  const std::string opening = "\fB\r\n";
  const std::string between = "\r\n\r\n" + fixedFooter();
  EXPECT_TRUE(sameBytes(
      compile.result(),
      opening + subjectLine("a") + articleLine(1) +                                    //
          between + opening + subjectLine("b") + articleLine(2) + "\r\n" +             //
          between + opening + subjectLine("c") + articleLine(3) + "\r\n" +             //
          std::string(20, ' ') + "\r\n" +                                                 //
          between + opening + subjectLine("d") + articleLine(4)));
}

// The subject ends at the first "]", even one that belongs to a tag inside it: "COLOUR[12]Hot]"
// gives "COLOUR[12" and the rest is dropped. Letter case and escape bytes are kept.
TEST(ArticleHeader, SubjectTextIsTakenAsItIs) {
  const struct {
    const char* line;
    const char* subject;
  } cases[] = {
      {"SUBJECT[]", ""},
      {"SUBJECT[COLOUR[12]Hot]", "COLOUR[12"},
      {"x SUBJECT[Mixed Case] after", "Mixed Case"},
      {"SUBJECT[DATE[1]", "DATE[1"},
      {"SUBJECT[\x1b[5m\xB0]", "\x1b[5m\xB0"},
  };
  for (const auto& c : cases) {
    NewsCompile compile;
    compile.dir.write("Head.Ans", "\r\n");  // an empty banner line
    compile.scan({c.line});
    EXPECT_TRUE(sameBytes(compile.result(), "\f\r\n" + subjectLine(c.subject) + articleLine(1)))
        << c.line;
  }
}

// A banner line kept from the first opening would fail here, as the file is rewritten between the
// two articles.
TEST(ArticleHeader, HeadAnsIsReadAfreshForEveryArticle) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "first");
  compile.scan({"SUBJECT[a]"});
  compile.dir.write("Head.Ans", "second\r\n");
  compile.scan({"SUBJECT[b]"});
  const std::string bytes = compile.result();
  EXPECT_NE(bytes.find("\ffirst\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\fsecond\r\n"), std::string::npos);
}

// The first opening of Head.Ans looks at it and refuses News.Ans reached
// through a link. The openings after it do not look again: a link made
// later is read like any Head.Ans, its first line as written so far.
TEST(ArticleHeader, HeadAnsThatIsNewsAnsIsRefusedAtTheFirstOpeningAndReadAsTextLater) {
  for (const bool hard : {true, false}) {
    for (const bool later : {false, true}) {
      const std::string name = std::string(hard ? "hard link" : "symbolic link") + (later ? ", made later" : "");
      NewsCompile compile;
      compile.dir.write("Head.Ans", "B");
      std::vector<std::string> lines;
      if (later) lines.push_back("SUBJECT[a]");
      // With indent and line end, ten of these lines take 33 bytes and thirty take 34, 1350 in
      // all.
      for (int k = 0; k < 40; ++k) lines.push_back(std::string("body line ").append(std::to_string(k)));  // past a block
      compile.scan(lines);
      ASSERT_EQ(std::remove(compile.dir.pathOf("Head.Ans").c_str()), 0);
      const std::string ans = compile.dir.pathOf("NEWS.ANS");
      const std::string head = compile.dir.pathOf("head.ans");
      std::error_code failed;
      if (hard) {
        std::filesystem::create_hard_link(ans, head, failed);
        ASSERT_FALSE(failed) << name << ": " << failed.message();
      } else {
        // A relative target is looked up from the directory of the link, so the bare name is
        // enough.
        std::filesystem::create_symlink("NEWS.ANS", head, failed);
        if (failed) continue;  // Windows makes symbolic links for the privileged only
      }
      if (!later) {
        // This is the first article, so no footer is due, and the refusal must come before the
        // form feed.
        EXPECT_EQ(errorRaisedBy([&] { compile.scan({"SUBJECT[b]"}); }), kPathFileAccessError) << name;
        EXPECT_TRUE(compile.result().ends_with("body line 39\r\n")) << name << ": nothing after the body";
        continue;
      }
      compile.scan({"SUBJECT[b]"});
      const std::string bytes = compile.result();
      EXPECT_TRUE(bytes.starts_with("\fB\r\n")) << name;
      // There are two form feeds because the link leads to News.Ans, whose own first line is
      // "\fB": that line is read as the banner, and the header's form feed goes before it.
      EXPECT_NE(bytes.find(fixedFooter() + "\f\fB\r\n" + subjectLine("b")), std::string::npos) << name;
    }
  }
}

TEST(ArticleHeader, FailuresLeaveWhatWasWrittenBefore) {
  // Ctrl-Z ends the text, so "banner" after it is not read and the file counts as empty. The
  // literal is split because a hex escape takes in every hex digit that follows, and "ba" would
  // join "\x1A".
  const struct {
    const char* name;
    const char* head;  // nullptr: no Head.Ans at all
    ErrorNumber error;
  } cases[] = {
      {"missing", nullptr, kFileNotFound},
      {"empty", "", kInputPastEnd},
      {"Ctrl-Z first", "\x1A" "banner\r\n", kInputPastEnd},
  };
  for (const auto& c : cases) {
    {
      NewsCompile compile;
      if (c.head) compile.dir.write("Head.Ans", c.head);
      EXPECT_EQ(errorRaisedBy([&] { compile.scan({"SUBJECT[a]"}); }), c.error) << c.name;
      // Not even the form feed is out: the banner line has to be in hand before the page begins.
      EXPECT_EQ(compile.result(), "") << c.name;
    }
    {
      // From the second article on, the footer of the first is written first.
      NewsCompile compile;
      compile.dir.write("Head.Ans", "B");
      compile.scan({"SUBJECT[a]"});
      std::remove(compile.dir.pathOf("Head.Ans").c_str());
      if (c.head) compile.dir.write("Head.Ans", c.head);
      EXPECT_EQ(errorRaisedBy([&] { compile.scan({"SUBJECT[b]"}); }), c.error) << c.name;
      EXPECT_TRUE(sameBytes(compile.result(), "\fB\r\n" + subjectLine("a") + articleLine(1) +
                                                  "\r\n\r\n" + fixedFooter()))
          << c.name;
    }
  }
}

TEST(ArticleHeader, AnUnterminatedSubjectOverflowsWithNothingWritten) {
  NewsCompile compile;
  compile.dir.write("Head.Ans", "B");
  compile.scan({"SUBJECT[a]"});
  const std::string before = "\fB\r\n" + subjectLine("a") + articleLine(1);
  EXPECT_EQ(errorRaisedBy([&] { compile.scan({"SUBJECT[no end"}); }), kOverflow);
  // The count stays raised by the article that was refused.
  EXPECT_EQ(compile.state.articleCount, 2u);
  EXPECT_TRUE(sameBytes(compile.result(), before)) << "not even the footer";
}

// The article line as the header writes it, for two articles in a row
// where the number gains a digit: the count in decimal with one leading
// space, and nothing left of the number before it.
TEST(ArticleHeader, WritesTheArticleNumberWithOneLeadingSpace) {
  const struct {
    std::uint64_t first;  // the count of the first of the two articles
    const char* numbers[2];
  } cases[] = {
      {1, {" 1", " 2"}},
      {9, {" 9", " 10"}},
      {12, {" 12", " 13"}},
      {99, {" 99", " 100"}},
      {9'999'999, {" 9999999", " 10000000"}},
  };
  for (const auto& c : cases) {
    NewsCompile compile;
    compile.dir.write("Head.Ans", "B\r\n");
    compile.state.articleCount = c.first - 1;
    compile.scan({"SUBJECT[a]", "SUBJECT[b]"});
    // A count above zero stands for an open article, whose footer is due before the first opening;
    // a count of zero has none.
    std::string expected = c.first == 1 ? "" : "\r\n\r\n" + fixedFooter();
    expected += "\fB\r\n" + subjectLine("a") + "\x1b[1;36mArticle:\x1b[0;36m[\x1b[1;35m" + c.numbers[0] +
                "\x1b[0;36m ]\r\n";
    expected += "\r\n\r\n" + fixedFooter();
    expected += "\fB\r\n" + subjectLine("b") + "\x1b[1;36mArticle:\x1b[0;36m[\x1b[1;35m" + c.numbers[1] +
                "\x1b[0;36m ]\r\n";
    EXPECT_TRUE(sameBytes(compile.result(), expected)) << "articles " << c.first << " and " << c.first + 1;
  }
}


// The opening lines go out in one piece when they make no more than a
// block, and line by line when more: the same bytes either way, wherever
// in the block they begin, with and without the empty line of a date, and
// the number counted on from any count.
TEST(ArticleHeader, TheOpeningIsTheSameInOnePieceAndLineByLine) {
  for (const std::size_t banner : {1u, 300u, 380u, 400u, 430u, 470u, 600u}) {
    for (const std::size_t subject : {1u, 60u}) {
      // A body line of 490 puts 20 + 490 + 2 = 512 bytes ahead of the opening; 0 writes no body
      // line, so the opening begins the output.
      for (const std::size_t before : {0u, 1u, 200u, 470u, 490u, 510u}) {
        for (const bool dated : {false, true}) {
          NewsCompile compile;
          compile.dir.write("Head.Ans", std::string(banner, 'B') + "\r\n");
          const std::string text(subject, 's');
          std::vector<std::string> lines;
          if (before != 0) lines.push_back(std::string(before, 'x'));
          lines.push_back(std::string(dated ? "DATE[12/24/26]" : "") + "SUBJECT[" + text + "]");
          lines.push_back(std::string(dated ? "DATE[12/24/26]" : "") + "SUBJECT[" + text + "]");
          compile.scan(lines);
          // The count jumps from 2 to 40, so the next article must be 41 and not follow the last
          // number written. When dated, the date text is kept from the lines before, so this
          // subject has its empty line without a date tag of its own.
          compile.state.articleCount = 40;
          compile.scan({"SUBJECT[" + text + "]"});
          const std::string opening = "\f" + std::string(banner, 'B') + "\r\n" + subjectLine(text);
          const std::string empty = dated ? "\r\n" : "";
          const std::string between = "\r\n\r\n" + fixedFooter();
          std::string expected = before != 0 ? std::string(20, ' ') + std::string(before, 'x') + "\r\n" : "";
          expected += opening + articleLine(1) + empty + between + opening + articleLine(2) + empty + between +
                      opening + articleLine(41) + empty;
          EXPECT_TRUE(sameBytes(compile.result(), expected))
              << "banner " << banner << ", subject " << subject << ", after " << before << (dated ? ", dated" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorlin
