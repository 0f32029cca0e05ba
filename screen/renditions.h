// The news for places other than a board's callers, made from the rows of
// a CallerScreen: a web page and a UTF-8 copy for modern terminals. Each
// is a ScreenSink writing bytes to a ByteSink; `finish` after the
// screen's own finish closes the document.
#pragma once

#include <cstddef>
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

// One self-contained HTML5 page: no script, no outside resource, and a
// content-security policy that forbids both; one <section class="page">
// per page of the screen, its rows in a <pre>, every glyph escaped, the
// colours as CSS classes of the VGA palette (bright is its own colour,
// never bold), 80 cells that fit the width of the window or scroll.
class HtmlRendition final : public ScreenSink {
 public:
  HtmlRendition(ByteSink& out, std::string_view title);
  void pageStart(int pageNumber) override;
  void row(Row cells) override;
  void pause(std::span<const Row> screen, int cursorRow) override;
  void pageEnd() override;
  void finish();

 private:
  RenditionBytes out_;
  // The colour of the span open at the end of the last row, if any: a
  // span goes on across a line end while the colour does.
  Colour current_;
  bool inSpan_ = false;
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
