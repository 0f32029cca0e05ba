// The news for places other than a board's callers, made from the rows of
// a CallerScreen: a web page and a UTF-8 copy for modern terminals. Each
// is a ScreenSink writing bytes to a ByteSink; `finish` after the
// screen's own finish closes the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/caller_screen.h"

namespace quorlin::screen {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The bytes of a rendition, gathered and handed on to a ByteSink in
// pieces of some 64 KiB.
class RenditionBytes {
 public:
  explicit RenditionBytes(ByteSink& out) : out_(out) {}
  // Room for `bytes` more at the end, to be taken with `took`.
  char* room(std::size_t bytes);
  // The bytes up to `end`, in the room just given, are taken; a piece that
  // has grown big enough goes out.
  void took(const char* end);
  void put(std::string_view text);
  // Everything so far goes out.
  void flush();

 private:
  ByteSink& out_;
  std::string buffer_;
  std::size_t used_ = 0;
};

// What a web page is made with: its title, its language (an HTML language
// code) and a style sheet of the sysop's, put in after the page's own (none
// when empty). Each is written as given, escaped; the title's bytes are
// taken as UTF-8, a byte that is not shown as U+FFFD.
struct PageSettings {
  std::string_view title;
  std::string_view language = "en";
  std::string_view style = {};
};

// The base64 of the SHA-256 of `bytes`, as a content-security policy names
// a style sheet it admits.
std::string sha256Base64(std::string_view bytes);

// The news's articles as the compile opens them, found in the bytes of
// News.Ans: a line that begins with a form feed (the banner's), then the
// subject line, ESC[1;36m "Subject:" ESC[0;36m "[" ESC[1;35m SUBJECT
// ESC[0;36m "]" ESC[0m CR LF. The bytes may come in any pieces; memory is
// that of one subject (a longer one is not taken for an opening).
class ArticleOpenings {
 public:
  // Reads on in `bytes`: how many of them were read, up to the end of the
  // first subject line that ends in them (then `found` is true, and
  // `subject` its subject, until the next call) or all of them.
  std::size_t read(std::span<const unsigned char> bytes);
  bool found() const { return found_; }
  const std::string& subject() const { return subject_; }

 private:
  enum class State : std::uint8_t { kLineStart, kLine, kFormFeedLine, kPrefix, kSubject, kSuffix };
  State state_ = State::kLineStart;
  bool afterCr_ = false;
  std::size_t matched_ = 0;
  bool found_ = false;
  std::string subject_;
};

// One self-contained HTML5 page: no script, no outside resource, and a
// content-security policy that forbids both and admits its style sheets by
// their hashes. At its top the title as a heading and a list of the
// articles linking to each; then one <section class="page"> per page of
// the screen, its rows in a <pre>, every glyph escaped, the colours as CSS
// classes of the VGA palette (bright is its own colour, never bold), 80
// cells that fit the width of the window down to a font of 12 pixels, and
// scroll sideways below it. From an article's first page up to the next
// article, the pages are an <article id="article-N"> under a heading of
// its subject, seen only by screen readers and search engines (the page's
// subject row shows it); the pages before the first article stand alone.
// The footer's key prompt, where the pause code stands after it, is left
// out. Printed, the page is dark text on white, each article on one
// sheet where it fits.
class HtmlRendition final : public ScreenSink {
 public:
  HtmlRendition(ByteSink& out, const PageSettings& settings);
  // The next article in the list at the top: each in order, before the
  // screen hands on its first row.
  void listArticle(std::string_view subject);
  // The page the screen is drawing holds the next article's subject row
  // (ArticleOpenings found it in the bytes fed so far).
  void articleBegins(std::string_view subject);
  void pageStart(int pageNumber) override;
  void row(Row cells) override;
  void pause(std::span<const Row> screen, int cursorRow) override;
  void pageEnd() override;
  void finish();

 private:
  void endContents();
  void openPage();
  void closePage();

  RenditionBytes out_;
  // The colour of the span open at the end of the last row, if any: a
  // span goes on across a line end while the colour does.
  Colour current_;
  bool inSpan_ = false;
  int listed_ = 0;          // articles in the list at the top
  bool contentsOpen_ = true;  // the list at the top is not closed yet
  int articles_ = 0;        // articles begun
  bool inArticle_ = false;
  std::string articleStart_;  // the opening of an article that begins on the current page
  int page_ = 0;
  bool pageOpen_ = false;   // the current page's section is written
  int rowsOfPage_ = 0;      // rows of the current page handed on
  int pausedAt_ = -1;       // the row of the current page where the pause code last stood
};

// The glyphs of `cells` in UTF-8 appended to `out`, each colour change as
// an SGR code from the colour `current` (which follows): the piece that the
// UTF-8 copy and a preview in a terminal share.
void appendUtf8Row(Row cells, Colour& current, std::string& out);

// UTF-8 text with ANSI colours, to be read whole (cat, less -R): the rows
// of every page in order, each ending in CR LF but the last, every colour
// change sent whole (light grey on black too, not as the terminal's own
// default), the pause code left out, and the end resetting the colour.
class Utf8Rendition final : public ScreenSink {
 public:
  explicit Utf8Rendition(ByteSink& out);
  void pageStart(int pageNumber) override;
  void row(Row cells) override;
  void pause(std::span<const Row> screen, int cursorRow) override;
  void pageEnd() override;
  void finish();

 private:
  RenditionBytes out_;
  Colour current_;
  std::size_t rows_ = 0;
};

}  // namespace quorlin::screen
