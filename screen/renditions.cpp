#include "screen/renditions.h"

#include <array>

#include "screen/cp437_glyphs.h"

namespace quorlin::screen {
namespace {

// Output is gathered and handed on in pieces of about this size.
constexpr std::size_t kFlushAt = 64 * 1024;

// The page's one style sheet, and its hash for the content-security
// policy (base64 of its SHA-256): the policy allows this style and nothing
// else, so any change here needs the hash made afresh:
//   printf %s "$style" | openssl dgst -sha256 -binary | base64
// The colours are those of vga_palette.cpp, foreground f0-f15 and
// background b0-b7; .k blinks.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark}body{margin:0;background:#000;color:#aaa}"
    "main{padding:8px 0}.page{width:80ch;max-width:100%;margin:0 auto 24px;overflow-x:auto;"
    "font:min(16px,calc(100vw / 49))/1.17 \"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,"
    "\"Courier New\",monospace}"
    "pre{margin:0;font:inherit;white-space:pre}"
    ".f0{color:#000}.f1{color:#a00}.f2{color:#0a0}"
    ".f3{color:#a50}.f4{color:#00a}.f5{color:#a0a}"
    ".f6{color:#0aa}.f7{color:#aaa}.f8{color:#555}"
    ".f9{color:#f55}.f10{color:#5f5}.f11{color:#ff5}"
    ".f12{color:#55f}.f13{color:#f5f}.f14{color:#5ff}"
    ".f15{color:#fff}.b0{background:#000}.b1{background:#a00}"
    ".b2{background:#0a0}.b3{background:#a50}.b4{background:#00a}"
    ".b5{background:#a0a}.b6{background:#0aa}.b7{background:#aaa}"
    ".k{animation:k 1s step-end infinite}@keyframes k{50%{color:transparent}"
    "}@media (prefers-reduced-motion:reduce){.k{animation:none}"
    "}";
constexpr std::string_view kStyleHash = "MmZiatszgfZOn6n41bH5mcpN+Gv2ecDytKhYqQSqgnU=";

constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-";
constexpr std::string_view kHeadPolicyEnd = "'; base-uri 'none'; form-action 'none'\">\n<title>";
constexpr std::string_view kHeadEnd = "</title>\n<style>";
constexpr std::string_view kBodyStart = "</style>\n</head>\n<body>\n<main>\n";
constexpr std::string_view kDocumentEnd = "</main>\n</body>\n</html>\n";

// Each byte as the page's text: its glyph in UTF-8, escaped where HTML
// would read it as markup.
const std::array<std::string_view, 256>& htmlGlyphs() {
  static const std::array<std::string_view, 256> table = [] {
    std::array<std::string_view, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = cp437Utf8(static_cast<unsigned char>(i));
    t['&'] = "&amp;";
    t['<'] = "&lt;";
    t['>'] = "&gt;";
    return t;
  }();
  return table;
}

void appendNumber(std::string& out, unsigned n) {
  if (n >= 10) out += static_cast<char>('0' + n / 10);
  out += static_cast<char>('0' + n % 10);
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void appendSgr(std::string& out, const Colour& colour) {
  if (colour == Colour{}) {
    out += "\x1b[0m";
    return;
  }
  out += "\x1b[0;";
  if (colour.foreground >= 8) out += "1;";
  if (colour.blink) out += "5;";
  out += '3';
  out += static_cast<char>('0' + colour.foreground % 8);
  out += ";4";
  out += static_cast<char>('0' + colour.background % 8);
  out += 'm';
}

}  // namespace

void appendUtf8Row(Row cells, Colour& current, std::string& out) {
  for (const Cell& cell : cells) {
    if (!(cell.colour == current)) {
      appendSgr(out, cell.colour);
      current = cell.colour;
    }
    out += cp437Utf8(cell.code);
  }
}

HtmlRendition::HtmlRendition(ByteSink& out, std::string_view title) : out_(out) {
  buffer_.reserve(kFlushAt + 4096);
  buffer_ += kHeadStart;
  buffer_ += kStyleHash;
  buffer_ += kHeadPolicyEnd;
  appendEscaped(buffer_, title);
  buffer_ += kHeadEnd;
  buffer_ += kStyle;
  buffer_ += kBodyStart;
}

void HtmlRendition::pageStart(int pageNumber) {
  buffer_ += "<section class=\"page\" id=\"page-";
  buffer_ += std::to_string(pageNumber);
  buffer_ += "\" aria-label=\"Page ";
  buffer_ += std::to_string(pageNumber);
  // A line end right after <pre> is not part of its text; this one keeps
  // an empty first row.
  buffer_ += "\"><pre>\n";
}

void HtmlRendition::row(Row cells) {
  const auto& glyphs = htmlGlyphs();
  const Colour plain{};
  Colour current = plain;
  for (const Cell& cell : cells) {
    if (!(cell.colour == current)) {
      if (!(current == plain)) buffer_ += "</span>";
      current = cell.colour;
      if (!(current == plain)) {
        buffer_ += "<span class=\"f";
        appendNumber(buffer_, current.foreground % 16u);
        if (current.background % 8u != 0) {
          buffer_ += " b";
          appendNumber(buffer_, current.background % 8u);
        }
        if (current.blink) buffer_ += " k";
        buffer_ += "\">";
      }
    }
    buffer_ += glyphs[cell.code];
  }
  if (!(current == plain)) buffer_ += "</span>";
  buffer_ += '\n';
  if (buffer_.size() >= kFlushAt) flush();
}

void HtmlRendition::pause(Row) {}

void HtmlRendition::pageEnd() { buffer_ += "</pre></section>\n"; }

void HtmlRendition::finish() {
  buffer_ += kDocumentEnd;
  flush();
}

void HtmlRendition::flush() {
  out_.write(buffer_);
  buffer_.clear();
}

Utf8Rendition::Utf8Rendition(ByteSink& out) : out_(out) { buffer_.reserve(kFlushAt + 4096); }

void Utf8Rendition::pageStart(int) {
  // Cleared in the plain colour, as a board's new page is.
  buffer_ += "\x1b[0m\x1b[2J\x1b[H";
  current_ = Colour{};
  rows_ = 0;
}

void Utf8Rendition::row(Row cells) {
  if (rows_++ > 0) buffer_ += "\r\n";
  appendUtf8Row(cells, current_, buffer_);
  if (buffer_.size() >= kFlushAt) flush();
}

void Utf8Rendition::pause(Row) {}

void Utf8Rendition::pageEnd() {}

void Utf8Rendition::finish() {
  buffer_ += "\x1b[0m";
  flush();
}

void Utf8Rendition::flush() {
  out_.write(buffer_);
  buffer_.clear();
}

}  // namespace quorlin::screen
