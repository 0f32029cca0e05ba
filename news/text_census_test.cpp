#include "news/text_census.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlin {
namespace {

Utf8Census encodingOf(const std::string& text) {
  Utf8Census census;
  census.note(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
  return census;
}

TEST(TextCensus, CleanTextGivesNoWarning) {
  TextCensus census;
  census.noteBody(80, 1);
  census.noteBanner(false, true, encodingOf("\x1b[1;34m\xB0\xB1\xB2\xDB BANNER\r\n"));
  census.noteNews(false, true, encodingOf("COLOUR[11]Hello \xB0\xB1\xB2\xDB art \xCD\xCD\xCD\r\n"));
  EXPECT_EQ(census.warnings(), "");
}

TEST(TextCensus, WarnsOfEachTrap) {
  TextCensus census;
  census.noteBody(81, 2);
  census.noteBody(120, 5);
  census.noteBanner(true, false, encodingOf("\xEF\xBB\xBF" "banner\n"));
  census.noteBanner(true, false, encodingOf("a later banner is not looked at \xC3\xA9\xC3\xA9\xC3\xA9"));
  census.noteNews(true, false, encodingOf("\xEF\xBB\xBF" "Caf\xC3\xA9\ncr\xC3\xA8me\n"));
  EXPECT_EQ(census.warnings(),
            "quorlin: warning: News.TXT has LF line ends and no CR: it reads as one line. Convert it with "
            "unix2dos, or set the editor to save CR LF line ends\n"
            "quorlin: warning: Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end "
            "of the file. Convert it with unix2dos, or set the editor to save CR LF line ends\n"
            "quorlin: warning: News.TXT begins with a UTF-8 byte-order mark, which callers see as three stray "
            "characters. Convert it with iconv -f UTF-8 -t CP437//TRANSLIT\n"
            "quorlin: warning: News.TXT is UTF-8, not code page 437 (3 characters of two bytes or more): "
            "callers see each as two or three stray characters. Convert it with iconv -f UTF-8 -t "
            "CP437//TRANSLIT\n"
            "quorlin: warning: Head.Ans begins with a UTF-8 byte-order mark, which callers see as three stray "
            "characters. Convert it with iconv -f UTF-8 -t CP437//TRANSLIT\n"
            "quorlin: warning: 2 body lines of News.TXT pass the 80-column screen and wrap (the first is line "
            "2): with the 20-space indent, a line's text has 60 columns, colour tags taking none\n");
}

}  // namespace
}  // namespace quorlin
