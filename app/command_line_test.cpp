/*
 * Checks the command line's functions by their results alone: arguments go in as literals, and the
 * returned request, options or text is compared with what is expected. The parsing tests run
 * tables of cases, with spellings that come close to an option beside the real ones, so that
 * matching stays exact. The help test reads the text in both styles and also measures its layout,
 * so a change of wording in the usage text can fail here. The tests share no state and need no
 * files.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlin {
namespace {

// The rows pin three rules: the first recognised argument decides, "/?" and "-?" count in the DOS
// style only, and a match needs the whole argument in its own case. "--html=--preview" is one
// argument and so asks for no preview.
TEST(CommandLine, RecognisesTheTwoOptionsAnywhereAndIgnoresEverythingElse) {
  const struct {
    std::vector<std::string_view> arguments;
    // The expected request in each style; the two differ just in the rows where "/?" or "-?"
    // stands.
    Request posix;
    Request dos;
  } cases[] = {
      {{}, Request::kCompile, Request::kCompile},
      {{"--help"}, Request::kHelp, Request::kHelp},
      {{"-h"}, Request::kHelp, Request::kHelp},
      {{"--version"}, Request::kVersion, Request::kVersion},
      {{"-V"}, Request::kVersion, Request::kVersion},
      {{"/?"}, Request::kCompile, Request::kHelp},
      {{"-?"}, Request::kCompile, Request::kHelp},
      {{"node", "-?"}, Request::kCompile, Request::kHelp},
      {{"node", "7", "--version"}, Request::kVersion, Request::kVersion},
      {{"-V", "--help"}, Request::kVersion, Request::kVersion},
      {{"--HELP", "-v", "-help", "--help=x", "help", "/h", ""}, Request::kCompile, Request::kCompile},
      {{"-hV"}, Request::kCompile, Request::kCompile},
      {{"--preview"}, Request::kPreview, Request::kPreview},
      {{"--html", "p.html", "--check", "--preview"}, Request::kPreview, Request::kPreview},
      {{"--preview", "--help"}, Request::kPreview, Request::kPreview},
      {{"--version", "--preview"}, Request::kVersion, Request::kVersion},
      {{"--PREVIEW", "-preview", "--preview=x", "--html=--preview"}, Request::kCompile, Request::kCompile},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) {
      // Quotes make an empty argument visible in a failure's message, as ''.
      shown += '\'';
      shown += a;
      shown += "' ";
    }
    EXPECT_EQ(requestFrom(c.arguments, CommandLineStyle::kPosix), c.posix) << shown;
    EXPECT_EQ(requestFrom(c.arguments, CommandLineStyle::kDos), c.dos) << shown;
  }
}

// The last row holds near misses. "--check=yes" must not switch the check on: the flags are set on
// an exact match, and the '=' form of an option without a value only earns a warning.
TEST(CommandLine, TheCompileOptionsStandAnywhere) {
  const struct {
    std::vector<std::string_view> arguments;
    bool check;
    bool atomic;
  } cases[] = {
      {{}, false, false},
      {{"--check"}, true, false},
      {{"--atomic"}, false, true},
      {{"board", "--atomic", "7", "--check"}, true, true},
      {{"--CHECK", "-check", "--check=yes", "check", "--atomically", "-a", ""}, false, false},
  };
  for (const auto& c : cases) {
    const CompileOptions options = compileOptionsFrom(c.arguments);
    // The message gives the number of arguments, not the arguments; 1 can mean the --check row or
    // the --atomic row.
    EXPECT_EQ(options.check, c.check) << c.arguments.size();
    EXPECT_EQ(options.atomic, c.atomic) << c.arguments.size();
    // They ask for a compile: help and version still decide beside them.
    EXPECT_EQ(requestFrom(c.arguments, CommandLineStyle::kPosix), Request::kCompile);
  }
}

// Besides the two ways to give a FILE, the rows fix what happens to the rest after an error:
// "--utf8 -x --html h" reports --utf8 and still stores "h", and "--html a --html=b" keeps "a".
// "--html=-" is accepted because a leading '-' is refused only in an argument of its own.
TEST(CommandLine, TheRenditionsTakeTheirFileAfterTheOptionOrAfterAnEqualsSign) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string html;
    std::string utf8;
    std::string usageError;  // empty: none
  } cases[] = {
      {{}, "", "", ""},
      {{"--html", "news.html"}, "news.html", "", ""},
      {{"--html=news.html"}, "news.html", "", ""},
      {{"--utf8", "news.txt"}, "", "news.txt", ""},
      {{"--utf8=/srv/www/news.utf8"}, "", "/srv/www/news.utf8", ""},
      {{"board", "--utf8", "u", "7", "--html", "h", "--atomic"}, "h", "u", ""},
      {{"--html", "./-dash.html"}, "./-dash.html", "", ""},
      {{"--html=-"}, "-", "", ""},
      {{"--html"}, "", "", "--html needs a FILE to write the web page to"},
      {{"--utf8"}, "", "", "--utf8 needs a FILE to write the UTF-8 copy to"},
      {{"--html", ""}, "", "", "--html needs a FILE to write the web page to"},
      {{"--html="}, "", "", "--html needs a FILE to write the web page to"},
      {{"--html", "--check"}, "", "", "--html needs a FILE to write the web page to"},
      {{"--utf8", "-x", "--html", "h"}, "h", "", "--utf8 needs a FILE to write the UTF-8 copy to"},
      {{"--html", "a", "--html=b"}, "a", "", "--html is given twice"},
      {{"--HTML", "a", "-html", "b", "--htmlx", "--html5=c", "--utf-8", "d", "--utf8x=e"}, "", "", ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) {
      shown += '\'';
      shown += a;
      shown += "' ";
    }
    const CompileOptions options = compileOptionsFrom(c.arguments);
    EXPECT_EQ(options.html, c.html) << shown;
    EXPECT_EQ(options.utf8, c.utf8) << shown;
    // Compared as a whole, so the wording of the errors in compileOptionsFrom and kFileOptions is
    // fixed here too.
    EXPECT_EQ(options.usageError, c.usageError) << shown;
  }
  // The web page's own options: their values, and only beside --html.
  const struct {
    std::vector<std::string_view> arguments;
    // The values are stored even when the options are refused: "--title t" without --html gives
    // both the title "t" and an error.
    std::string title, language, css;
    std::string usageError;
  } page[] = {
      {{"--html", "h", "--title", "Board news", "--lang=de", "--css", "board.css"}, "Board news", "de", "board.css", ""},
      {{"--title=-- News --", "--html=h"}, "-- News --", "", "", ""},
      {{"--html", "h", "--title"}, "", "", "", "--title needs a TEXT for the web page's title"},
      {{"--html", "h", "--lang", "--css", "c"}, "", "", "c", "--lang needs a CODE for the web page's language"},
      {{"--html", "h", "--css="}, "", "", "", "--css needs a FILE of a style sheet for the web page"},
      {{"--html", "h", "--lang", "en", "--lang", "fr"}, "", "en", "", "--lang is given twice"},
      {{"--utf8", "u", "--css", "c"}, "", "", "c", "--css is for the web page: it needs --html FILE"},
      {{"--title", "t"}, "t", "", "", "--title is for the web page: it needs --html FILE"},
  };
  for (const auto& c : page) {
    const CompileOptions options = compileOptionsFrom(c.arguments);
    // The first argument labels the row, so a row in this table must have at least one.
    EXPECT_EQ(options.title, c.title) << c.arguments[0];
    EXPECT_EQ(options.language, c.language) << c.arguments[0];
    EXPECT_EQ(options.css, c.css) << c.arguments[0];
    EXPECT_EQ(options.usageError, c.usageError) << c.arguments[0];
  }
  // The argument taken as a FILE is nothing else.
  const std::vector<std::string_view> named = {"--html", "--check.html"};
  // "--check.html" begins with '-', so it is not taken as the FILE. It is then looked at by
  // itself, and as it is not exactly "--check" the flag stays off.
  EXPECT_FALSE(compileOptionsFrom(named).check);
  const std::vector<std::string_view> check = {"--html", "--check"};
  // Left in the walk for the same reason, but here it is the option itself, so the check is on
  // although --html lacks its FILE.
  EXPECT_TRUE(compileOptionsFrom(check).check);
}

TEST(CommandLine, TheHelpNamesTheFilesTheOptionsAndTheManual) {
  for (const CommandLineStyle style : {CommandLineStyle::kPosix, CommandLineStyle::kDos}) {
    const std::string help = helpText(style);
    // Found as plain substrings. The spaces around some words tie them to the start of an option's
    // row, so that a mention in the "Usage:" lines is not enough.
    for (const char* word : {"Usage: quorlin", "News.TXT", "News.Ans", "Head.Ans", "--help", "--version",
                             "  --check ", "  --atomic ", "  --html FILE ", "  --utf8 FILE ", "  --preview ",
                             "  --board NAME ", "synchronet", "  --title TEXT, --lang CODE, --css FILE\n",
                             "-h,", "-V,", "255",
                             // the status of a rendition not written or a preview not shown
                             "1 a rendition or --preview failed",
                             // which findings lose text
                             "if text is lost (LF ends, lone LF, DATE[/SUBJECT[ run on, ^Z)"}) {
      EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    const bool dos = style == CommandLineStyle::kDos;
    // Comparing with `dos` asks for both things at once: the words are there in the DOS style and
    // absent in the other.
    EXPECT_EQ(help.find("/?") != std::string::npos, dos);
    EXPECT_EQ(help.find("-?") != std::string::npos, dos);
    // Each host's own manual: the page for man, or the zip's documents.
    EXPECT_EQ(help.find("man quorlin") != std::string::npos, !dos);
    EXPECT_EQ(help.find("README.txt") != std::string::npos, dos);
    EXPECT_EQ(help.find("QUICKSTART.txt") != std::string::npos, dos);
    EXPECT_EQ(help.back(), '\n');
    EXPECT_EQ(help.find('\r'), std::string::npos);
    std::size_t start = 0;
    // Each turn takes the text up to the next line end. Text after the last one would go
    // unmeasured, which the check of help.back() above rules out.
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = help.substr(start, end - start);
      // Counted in bytes, which are columns as long as the help is plain ASCII.
      EXPECT_LE(line.size(), 79u) << line;
      // Each option's words, and the lines that go on from them, stand in
      // one column.
      const bool option = line.rfind("  -", 0) == 0 || line.rfind("  /", 0) == 0;
      // The second usage line also begins with spaces; "quorlin" in it tells it from a line that
      // goes on from an option.
      const bool goesOn = line.rfind("   ", 0) == 0 && line.find("quorlin") == std::string::npos;
      // An option line too wide for its words has them on the next line.
      const bool wordsBelow = option && line.find("  ", 2) == std::string::npos;
      if ((option && !wordsBelow) || goesOn) {
        // For an option the search starts at the first double space after its name, otherwise at
        // the line's start. In "  --check         compile" the gap begins at 9 and the words at
        // 18. The row of --title, --lang and --css has no such gap and is passed over, but the
        // line below it is measured.
        EXPECT_EQ(line.find_first_not_of(' ', option ? line.find("  ", 2) : 0), 18u) << line;
      }
    }
  }
}

TEST(CommandLine, TheVersionIsOneLine) {
  const std::string version = versionText();
  // ASSERT ends the test here, so version[8] below is within the text. "quorlin " and the line end
  // make 9 bytes, so more than 10 asks for a version of at least two characters.
  ASSERT_GT(version.size(), 10u);
  EXPECT_EQ(version.rfind("quorlin ", 0), 0u);
  EXPECT_TRUE(version[8] >= '0' && version[8] <= '9') << version;
  // The first line end has to be the last byte, which rules out both a second line and a missing
  // end.
  EXPECT_EQ(version.find('\n'), version.size() - 1);
}

}  // namespace
}  // namespace quorlin
