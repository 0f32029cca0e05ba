/*
 * Checks the web page and the UTF-8 copy by comparing the bytes that reach a gathering ByteSink
 * with text written out by hand. `render` takes bytes through a CallerScreen into one rendition.
 * `pageOf` reads the bytes twice, first to list the articles and then to draw them, since the list
 * has to be complete before the first row. The last test leaves the screen out and hands rows of
 * pseudo-random cells straight to both renditions, holding them to two plain reference writers. On
 * each path the rendition's own `finish` comes last, and the bytes are looked at only after it.
 */
#include "screen/renditions.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "screen/cp437_glyphs.h"
#include "screen/vga_palette.h"

namespace quorlin::screen {
namespace {

// Joins the pieces again, so a test compares the whole output however it was cut; `writes` counts
// the pieces for the test that needs more than one.
class StringSink final : public ByteSink {
 public:
  std::string bytes;
  int writes = 0;
  void write(std::string_view b) override {
    bytes += b;
    ++writes;
  }
};

// The order of the three objects matters: the rendition keeps a reference to the sink and the
// screen is built on the rendition, so each must outlive the next. The screen finishes first
// because it may still hand rows on, and the rendition's `finish` then closes the document. No
// article is announced on this path, so a page made here has no list at its top.
template <typename Rendition, typename... Args>
std::string render(std::string_view news, Args&&... args) {
  StringSink sink;
  Rendition rendition(sink, std::forward<Args>(args)...);
  CallerScreen screen(rendition);
  screen.feed({reinterpret_cast<const unsigned char*>(news.data()), news.size()});
  screen.finish();
  rendition.finish();
  return sink.bytes;
}

// The pages of the page, after the title and the list of articles.
std::string htmlBody(const std::string& page) {
  // 10 is the length of "</header>\n", so the text starts at the first section or article.
  const std::size_t start = page.find("</header>\n") + 10;
  const std::size_t end = page.find("</main>");
  return page.substr(start, end - start);
}

TEST(HtmlRendition, IsOneSelfContainedDocumentWithASectionPerPage) {
  // The form feed starts page 2, and 0x01 is the pause code, which leaves no glyph in the row.
  // Each page ends with a line end, which opens one more, empty row: hence the two newlines after
  // "one" and after "two" in the expected sections.
  const std::string page = render<HtmlRendition>("one\r\n\ftwo\x01\r\n", PageSettings{"Board <news> & more"});
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u);
  EXPECT_NE(page.find("<title>Board &lt;news&gt; &amp; more</title>"), std::string::npos);
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'sha256-"), std::string::npos);
  EXPECT_EQ(htmlBody(page),
            "<section class=\"page\" id=\"page-1\" aria-label=\"Page 1\"><pre>\none\n\n</pre></section>\n"
            "<section class=\"page\" id=\"page-2\" aria-label=\"Page 2\"><pre>\ntwo\n\n</pre></section>\n");
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

// An article's opening as the compile writes it, after the text before.
std::string opening(std::string_view subject, int number) {
  // The form feed line and the subject line have to stand directly one after the other for
  // ArticleOpenings to take them as an opening. The "Article:" line after them is plain page text.
  return "\f\x1b[1;33mBANNER\x1b[0m\r\n\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35m" + std::string(subject) +
         "\x1b[0;36m]\x1b[0m\r\n\x1b[1;36mArticle:\x1b[0;36m[\x1b[1;35m " + std::to_string(number) +
         "\x1b[0;36m ]\r\n";
}

// The footer's close: the key prompt in its colours, then the pause code.
const std::string kPromptBytes =
    "\x1b[0;36m                        - P\x1b[1;36mr\x1b[0;36me\x1b[1;36mSS \x1b[0;35m\x11\x1b[1;35m\xC4\xD9"
    "\x1b[1;36m T\x1b[0;36mo Co\x1b[1;36mntin\x1b[0;36mue -\x01\r\n";

// The page as the program makes it: the list from a first reading, then
// the pages, the bytes fed in pieces of `piece`.
std::string pageOf(std::string_view news, const PageSettings& settings, std::size_t piece = 1 << 20) {
  StringSink sink;
  HtmlRendition html(sink, settings);
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(news.data()), news.size());
  // First reading: listArticle must have been called for each article before the screen hands on
  // its first row, so the subjects are gathered before there is a screen at all.
  ArticleOpenings listed;
  for (auto rest = bytes; !rest.empty();) {
    const auto part = rest.first(std::min(piece, rest.size()));
    // `read` stops after the first subject line it completes, so a piece that holds several
    // openings takes several calls. The rest of the piece is read on from there, and `found` is
    // asked after each call, because the next one resets it.
    for (auto p = part; !p.empty();) {
      p = p.subspan(listed.read(p));
      if (listed.found()) html.listArticle(listed.subject());
    }
    rest = rest.subspan(part.size());
  }
  CallerScreen screen(html);
  // A second reader starts from the beginning of the bytes; the first one has been left in
  // whatever state the end of the news put it in.
  ArticleOpenings openings;
  for (auto rest = bytes; !rest.empty();) {
    const auto part = rest.first(std::min(piece, rest.size()));
    for (auto p = part; !p.empty();) {
      const std::size_t read = openings.read(p);
      // The screen gets the bytes up to the end of the subject line before articleBegins is
      // called. By then the form feed has started the new page and the subject row is on it, so
      // the article opens at that page and not at the one before.
      screen.feed(p.first(read));
      p = p.subspan(read);
      if (openings.found()) html.articleBegins(openings.subject());
    }
    rest = rest.subspan(part.size());
  }
  screen.finish();
  html.finish();
  return sink.bytes;
}

// SHA-256 works in blocks of 64 bytes and adds at least 9 of its own, a marker byte and an 8-byte
// length. 55 bytes just fill one block (55 + 9 = 64), the 56-byte text spills into a second, and
// 64 bytes fill a block and leave all the padding to the next. The empty input is a block of
// padding alone.
TEST(Sha256, GivesThePublishedDigestsAtTheEdgesOfABlock) {
  const struct {
    std::string bytes;
    std::string_view digest;
  } cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256Base64(c.bytes), c.digest) << c.bytes.size();
}

TEST(ArticleOpenings, FindsTheCompilesOpeningsAndNoLookalikeInPiecesOfAnySize) {
  const std::string news =
      // A subject line with no form feed line before it, and a form feed
      // line with a body line after it.
      "\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35mnot this\x1b[0;36m]\x1b[0m\r\n"
      "\fbanner\r\n                    text\r\n" +
      opening("First & <one>", 1) + "                    body\r\n" +
      // An empty banner; a subject with an LF and an escape in it.
      "\f\r\n\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35mtwo\nlines \x1b[5mhere\x1b[0;36m]\x1b[0m\r\n" +
      // A subject line cut short, and one without its line end.
      opening("", 3) + "\f\r\n\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35mcut\r\n" +
      "\f\r\n\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35mend\x1b[0;36m]\x1b[0m";
  // An empty subject is still an opening, so it is reported as an empty string; that is why
  // `found` has to be asked and not whether the subject is empty. The lookalikes and the two
  // unfinished subject lines add nothing.
  const std::vector<std::string> expected = {"First & <one>", "two\nlines \x1b[5mhere", ""};
  // Piece sizes from one byte to the whole text put a cut at each place inside an opening, so the
  // reader has to carry its state from call to call. Each size gets a new reader.
  for (std::size_t piece = 1; piece <= news.size(); ++piece) {
    ArticleOpenings openings;
    std::vector<std::string> found;
    for (std::size_t at = 0; at < news.size(); at += piece) {
      std::span<const unsigned char> p(reinterpret_cast<const unsigned char*>(news.data()) + at,
                                       std::min(piece, news.size() - at));
      while (!p.empty()) {
        p = p.subspan(openings.read(p));
        if (openings.found()) found.push_back(openings.subject());
      }
    }
    ASSERT_EQ(found, expected) << "pieces of " << piece;
  }
}

TEST(HtmlRendition, EachArticleIsAnAnchoredArticleUnderItsSubjectListedAtTheTop) {
  const std::string rule = "\x1b[1;36m\xCD\xCD\x1b[1;37m13:05:09\x1b[0m\r\n";
  // This makes four pages: "before", the first article, a page that goes on with it, and the
  // second article. The second subject is only an escape code and a blank, so it has no text to
  // show and the list calls it "Article 2". The key prompt ends in colour 6 and a form feed does
  // not reset the colour, which is why page 3 stands in an f6 span.
  const std::string news = "before\r\n" + opening("First & <one>", 1) + "                    one\r\n" + rule +
                           kPromptBytes + "\fa page of its own\r\n" + opening("\x1b[5m ", 2) +
                           "                    pause\x01 here\r\n" + rule + kPromptBytes;
  const PageSettings settings{"Board news", "de", ""};
  const std::string page = pageOf(news, settings);
  EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(page.find("<header class=\"contents\"><h1>Board news</h1>\n<nav><ol>\n"
                      "<li><a href=\"#article-1\">First &amp; &lt;one&gt;</a></li>\n"
                      "<li><a href=\"#article-2\">Article 2</a></li>\n</ol></nav>\n</header>\n"
                      "<section class=\"page\" id=\"page-1\" aria-label=\"Page 1\"><pre>\nbefore\n\n</pre></section>\n"
                      "<article id=\"article-1\" aria-labelledby=\"subject-1\"><h2 class=\"subject\" id=\"subject-1\">"
                      "First &amp; &lt;one&gt;</h2>\n<section class=\"page\" id=\"page-2\""),
            std::string::npos)
      << page;
  // A page after an article's own is the article's too; the prompt is
  // left out, the rule and a row with a pause code of its own are not.
  EXPECT_TRUE(std::regex_search(page, std::regex("</section>\n<section class=\"page\" id=\"page-3\" "
                                                 "aria-label=\"Page 3\"><pre>\n<span class=\"f6\">a page of its "
                                                 "own\n\n</span></pre></section>\n</article>\n<article id=\"article-2\"")))
      << page;
  EXPECT_EQ(page.find("PreSS"), std::string::npos);
  EXPECT_NE(page.find("pause here"), std::string::npos);
  EXPECT_NE(page.find("13:05:09"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 35), "</article>\n</main>\n</body>\n</html>\n");
  // The same page whatever pieces the bytes come in.
  for (std::size_t piece : {1u, 7u, 64u}) EXPECT_EQ(pageOf(news, settings, piece), page) << piece;
  // No article: no list, and nothing but pages.
  const std::string plain = pageOf("text\r\n", settings);
  EXPECT_NE(plain.find("<h1>Board news</h1>\n</header>\n<section"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("<article"), std::string::npos);
}

TEST(HtmlRendition, TheTitleLanguageAndStyleSheetAreTheSysopsEscapedAndAdmittedByHash) {
  const std::string style = "pre{font-family:\"Board\",monospace}\n.f4{color:#55f}";
  // 0xFF can't occur in UTF-8. 0x01 can, but it is a control character, and it is expected as
  // U+FFFD as well. The language holds a quote and a bracket that would end its attribute if they
  // were not escaped.
  const PageSettings settings{"Caf\xC3\xA9 \"news\" <&> \xFF\x01", "pt\"><x", style};
  const std::string page = pageOf("", settings);
  EXPECT_NE(page.find("<html lang=\"pt&quot;&gt;&lt;x\">"), std::string::npos) << page;
  const std::string title = "Caf\xC3\xA9 &quot;news&quot; &lt;&amp;&gt; \xEF\xBF\xBD\xEF\xBF\xBD";
  EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos) << page;
  // The sheet is expected byte for byte, its quotes unescaped: a browser hashes the exact text
  // between the tags, and one changed byte would make the policy refuse it.
  EXPECT_NE(page.find("</style>\n<style>" + style + "</style>\n</head>"), std::string::npos);
  // The first <style> is the page's own sheet; 7 is the length of the tag. The policy names its
  // hash first and the sysop's second.
  const std::size_t own = page.find("<style>") + 7;
  const std::string ownStyle = page.substr(own, page.find("</style>") - own);
  EXPECT_NE(page.find("style-src 'sha256-" + sha256Base64(ownStyle) + "' 'sha256-" + sha256Base64(style) + "';"),
            std::string::npos);
}

TEST(HtmlRendition, EscapesEveryByteThatMarkupWouldRead) {
  // An entity in the news is text like any other, so its "&" is escaped again and "&amp;" becomes
  // "&amp;amp;". Quotes stay as they are, since they mean something only inside a tag.
  const std::string body = htmlBody(render<HtmlRendition>("<script>&amp;</pre>\"'", PageSettings{"t"}));
  EXPECT_EQ(body.substr(body.find("<pre>\n") + 6, body.find("\n</pre>") - body.find("<pre>\n") - 6),
            "&lt;script&gt;&amp;amp;&lt;/pre&gt;\"'");
}

TEST(HtmlRendition, ColoursAreClassesBrightIsItsOwnColourAndNeverBold) {
  // Bold adds 8 to the foreground, so 1;36 is 6 + 8 = f14 and 0;36 is f6. 5;44 keeps that
  // foreground and adds blink and a background, giving "f6 b4 k". After the reset the text is in
  // the page's default colour, which takes no span.
  const std::string body =
      htmlBody(render<HtmlRendition>("a\x1b[1;36mbc\x1b[0;36md\x1b[5;44me\x1b[0mf\x11\xDB", PageSettings{"t"}));
  EXPECT_NE(body.find("a<span class=\"f14\">bc</span><span class=\"f6\">d</span>"
                      "<span class=\"f6 b4 k\">e</span>f\u25C4\u2588\n"),
            std::string::npos)
      << body;
  // A colour goes on across line ends in one span; a space shows only its
  // background, so the indent takes the colour in force.
  EXPECT_NE(htmlBody(render<HtmlRendition>("\x1b[1;36mab\r\n\x1b[0;33m  cd\r\n\x1b[0mx \x1b[44m y\r\n\x1b[1m", PageSettings{"t"}))
                .find("<pre>\n<span class=\"f14\">ab\n  </span><span class=\"f3\">cd\n</span>x <span class=\"f7 b4\"> y\n\n"
                      "</span></pre>"),
            std::string::npos);
  const std::string page = render<HtmlRendition>("", PageSettings{"t"});
  EXPECT_EQ(page.find("bold"), std::string::npos);
  EXPECT_EQ(page.find("font-weight"), std::string::npos);
}

TEST(HtmlRendition, TheStyleGivesEachClassItsPaletteColour) {
  const std::string page = render<HtmlRendition>("", PageSettings{"t"});
  const auto hex = [](const Rgb& c) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The palette's values are all multiples of 0x11, so three digits say them.
    return std::string{'#', kHex[c.red >> 4], kHex[c.green >> 4], kHex[c.blue >> 4]};
  };
  for (int n = 0; n < 16; ++n) {
    const Rgb c = vgaColour(n);
    // The short form is right only for such values: 0xAA is 10 * 0x11, its upper half is 'a', and
    // CSS reads 'a' as "aa" again.
    ASSERT_TRUE(c.red % 0x11 == 0 && c.green % 0x11 == 0 && c.blue % 0x11 == 0);
    EXPECT_NE(page.find(".f" + std::to_string(n) + "{color:" + hex(c) + "}"), std::string::npos) << n;
    // Only colours 0-7 are backgrounds; SGR 40-47 has no bright ones.
    if (n < 8) {
      EXPECT_NE(page.find(".b" + std::to_string(n) + "{background:" + hex(c) + "}"), std::string::npos) << n;
    }
  }
}

TEST(Utf8Rendition, PutsThePagesInARowLeavesThePauseOutAndResetsAtTheEnd) {
  // Read whole with cat: no page clears the one before it, and light grey
  // is sent as every other colour.
  const std::string copy = render<Utf8Rendition>("\x1b[1;36mPress \x11\x01\r\n\f\x1b[0;36mtwo\x1b[0m!");
  // Page 1 has a second, empty row after its line end, so two CR LF stand between "Press" and
  // "two". The last row gets none, only the reset.
  EXPECT_EQ(copy,
            "\x1b[0;37;40m\x1b[0;96;40mPress \u25C4\r\n"
            "\r\n\x1b[0;36;40mtwo\x1b[0;37;40m!\x1b[0m");
  EXPECT_EQ(copy.find("\x1b[2J"), std::string::npos);
}

TEST(Utf8Rendition, NoBackgroundColourIsLeftInForceAtALineEnd) {
  // Many terminals fill a new line with the background in force, which would draw a blue bar to
  // the right margin. So A's background is dropped before the CR LF and set again for B. The
  // 1;33;40 after B colours no cell on that row and first shows in the code before C.
  EXPECT_EQ(render<Utf8Rendition>("\x1b[44mA\r\nB\x1b[1;33;40m\r\nC"),
            "\x1b[0;37;40m\x1b[0;37;44mA\x1b[0;37;40m\r\n\x1b[0;37;44mB\x1b[0;37;40m\r\n\x1b[0;93;40mC\x1b[0m");
}

TEST(Utf8Rendition, LargeOutputGoesOutInPiecesWithNothingLost) {
  std::string news;
  // Each row changes the colour once and comes out at about 26 bytes: 10 for the code, up to 4
  // digits, a space, three glyphs of 3 bytes each and CR LF. 5000 rows make some 129,000 bytes,
  // well over one piece of 64 KiB, so there must be at least two writes.
  for (int i = 0; i < 5000; ++i) news += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::to_string(i) + " \xB0\xB1\xB2\r\n";
  StringSink sink;
  Utf8Rendition rendition(sink);
  CallerScreen screen(rendition);
  screen.feed({reinterpret_cast<const unsigned char*>(news.data()), news.size()});
  screen.finish();
  rendition.finish();
  EXPECT_GT(sink.writes, 1);
  std::string expected = "\x1b[0;37;40m";
  for (int i = 0; i < 5000; ++i) {
    expected += "\x1b[0;9" + std::to_string(i % 8) + ";40m" + std::to_string(i) + " \u2591\u2592\u2593\r\n";
  }
  expected += "\x1b[0m";
  EXPECT_EQ(sink.bytes, expected);
}

}  // namespace
}  // namespace quorlin::screen

namespace quorlin::screen {
namespace {

// The renditions of rows cell by cell, the plainest way there is, to hold
// the renditions' faster paths to.
std::string referenceHtmlRow(const std::vector<Cell>& cells) {
  std::string out;
  const Colour plain{};
  Colour current = plain;
  for (const Cell& cell : cells) {
    // A space shows nothing of its foreground, so only a different background makes it start a
    // span; another character does so for any difference. After a cell of {7, 0}, a space in {14,
    // 0} joins the text before it, while one in {7, 4} opens "f7 b4".
    const bool shows = cell.code == ' ' ? cell.colour.background != current.background : !(cell.colour == current);
    if (shows) {
      if (!(current == plain)) out += "</span>";
      current = cell.colour;
      if (!(current == plain)) {
        out += "<span class=\"f" + std::to_string(current.foreground);
        if (current.background != 0) out += " b" + std::to_string(current.background);
        if (current.blink) out += " k";
        out += "\">";
      }
    }
    if (cell.code == '&') {
      out += "&amp;";
    } else if (cell.code == '<') {
      out += "&lt;";
    } else if (cell.code == '>') {
      out += "&gt;";
    } else {
      out += cp437Utf8(cell.code);
    }
  }
  // A span still open goes on into the next row, or ends with the page.
  return out + "\n" + (current == plain ? "</pre>" : "</span></pre>");
}

// Unlike in the HTML, a space in another foreground does get its own code here, since whole
// colours are compared. `current` is the caller's, so the colour would carry over from one row to
// the next.
std::string referenceUtf8Row(const std::vector<Cell>& cells, Colour& current) {
  std::string out;
  for (const Cell& cell : cells) {
    if (!(cell.colour == current)) {
      current = cell.colour;
      out += "\x1b[0;";
      if (current.blink) out += "5;";
      // 8-15 are the bright codes 90-97 and 0-7 are 30-37: foreground 14 gives '9' and 14 % 8 = 6,
      // so "96".
      out += current.foreground >= 8 ? '9' : '3';
      out += static_cast<char>('0' + current.foreground % 8);
      out += ";4";
      out += static_cast<char>('0' + current.background % 8);
      out += 'm';
    }
    out += cp437Utf8(cell.code);
  }
  return out;
}

class RowSink final : public ByteSink {
 public:
  std::string bytes;
  void write(std::string_view b) override { bytes += b; }
};

TEST(RenditionRows, AreTheSameAsCellByCellAtEveryOffset) {
  // Rows of every length, each made mostly of runs of plain text in one
  // colour, with the cells that end such a run (a colour change, a space
  // in another colour, markup, a glyph beyond ASCII) at every offset.
  const unsigned char codes[] = {'a', 'b', ' ', ' ', 'Z', '&', '<', '>', 0x11, 0xDB, 0x00, 0x7F, 0x1F, 0x7E, 0x20};
  const Colour colours[] = {{7, 0, false}, {14, 0, false}, {7, 4, false}, {6, 0, true}, {0, 7, false}};
  // A fixed seed gives the same rows on each run, so a trial number in a failure can be repeated.
  // The arithmetic wraps at 32 bits, and the upper half is used because the low bits of such a
  // generator repeat after short cycles.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    // Lengths go round from an empty row to a full one, both included.
    const std::size_t length = trial % (kColumns + 1);
    std::vector<Cell> cells;
    Colour colour = colours[0];
    for (std::size_t i = 0; i < length; ++i) {
      if (next() % 9 == 0) colour = colours[next() % std::size(colours)];
      const unsigned char code = next() % 3 == 0 ? codes[next() % std::size(codes)] : static_cast<unsigned char>('A' + i % 26);
      cells.push_back({code, colour});
    }
    RowSink page, copy;
    HtmlRendition html(page, PageSettings{"t"});
    Utf8Rendition utf8(copy);
    html.pageStart(1);
    utf8.pageStart(1);
    html.row(cells);
    utf8.row(cells);
    html.pageEnd();
    html.finish();
    utf8.finish();
    const std::string expectedRow = referenceHtmlRow(cells);
    const std::size_t rowAt = page.bytes.find("<pre>\n") + 6;
    // The expected text includes the closing tags, so a cell too many after the row fails as well.
    ASSERT_EQ(page.bytes.substr(rowAt, expectedRow.size()), expectedRow) << "trial " << trial;
    Colour current{};
    // There is only one row, so no line end follows it and a background still in force is ended by
    // the closing reset alone.
    const std::string expectedCopy = "\x1b[0;37;40m" + referenceUtf8Row(cells, current) + "\x1b[0m";
    ASSERT_EQ(copy.bytes, expectedCopy) << "trial " << trial;
  }
}

}  // namespace
}  // namespace quorlin::screen
