#include "screen/renditions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/cp437_glyphs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::screen {
namespace {

// Output is gathered and handed on in pieces of about this size.
constexpr std::size_t kFlushAt = 64 * 1024;

// The page's one style sheet, and its hash for the content-security
// policy (base64 of its SHA-256): the policy allows this style and nothing
// else, so any change here needs the hash made afresh:
//   printf %s "$style" | openssl dgst -sha256 -binary | base64
// The colours are those of vga_palette.cpp, foreground f0-f15 and
// background b0-b7; .k blinks. The font's size follows the width of
// <main> (100cqi), which a window's scrollbar narrows, and the window's
// width (100vw) in a browser without container units.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark}body{margin:0;background:#000;color:#aaa}"
    "main{padding:8px 0;container-type:inline-size}"
    ".page{width:80ch;max-width:100%;margin:0 auto 24px;overflow-x:auto;"
    "font:min(16px,calc(100vw / 49))/1.17 \"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,"
    "\"Courier New\",monospace;font-size:min(16px,calc(100cqi / 49))}"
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
constexpr std::string_view kStyleHash = "uZLNZbJzkdZLafX3+F6eV80hg8DsBzb8if6ixaEYYjA=";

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

// A glyph's bytes as one store: up to seven of them, and their count.
struct Glyph {
  char bytes[7];
  std::uint8_t length;
};
static_assert(sizeof(Glyph) == 8);

constexpr Glyph glyphOf(std::string_view text) {
  Glyph g{};
  for (std::size_t i = 0; i < text.size() && i < sizeof g.bytes; ++i) g.bytes[i] = text[i];
  g.length = static_cast<std::uint8_t>(text.size());
  return g;
}

// Each byte in UTF-8, and as the page's text: escaped where HTML would
// read it as markup.
struct GlyphTables {
  std::array<Glyph, 256> utf8;
  std::array<Glyph, 256> html;
};

constexpr GlyphTables kGlyphs = [] {
  GlyphTables t{};
  for (int i = 0; i < 256; ++i) {
    t.utf8[i] = t.html[i] = glyphOf({kCp437Utf8[i].bytes, kCp437Utf8[i].length});
  }
  t.html['&'] = glyphOf("&amp;");
  t.html['<'] = glyphOf("&lt;");
  t.html['>'] = glyphOf("&gt;");
  return t;
}();

// A cell as the four bytes it is, compared and taken apart whole.
static_assert(sizeof(Cell) == 4);
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr std::uint32_t kColourBits = kLittleEndian ? 0xFFFFFF00u : 0x00FFFFFFu;
constexpr std::uint32_t kBackgroundBits = kLittleEndian ? 0x00FF0000u : 0x0000FF00u;

// On the page a space shows its background only: it takes whatever colour
// is in force that has the same background, rather than a span of its own.
std::uint32_t bitsThatShow(unsigned char code) { return code == ' ' ? kBackgroundBits : kColourBits; }

std::uint32_t bitsOf(const Cell& cell) {
  std::uint32_t bits;
  std::memcpy(&bits, &cell, 4);
  return bits;
}

unsigned char codeOf(std::uint32_t bits) { return static_cast<unsigned char>(kLittleEndian ? bits : bits >> 24); }

// Of the eight cells from `cells`, those up to the first that does not
// share the colour in force (on the page, a space its background) or is not a printable ASCII character that
// stands for itself (and, on the page, is none of & < >): their bytes are
// the output, put in at once; returns how many they are. The cell after
// them goes the long way, as does every cell where the processor has no
// SSE2.
template <bool kPage>
[[gnu::always_inline]] inline std::size_t putPlainCells([[maybe_unused]] const Cell* cells, [[maybe_unused]] std::uint32_t colour,
                          [[maybe_unused]] char*& out) {
#if defined(__SSE2__)
  static_assert(kLittleEndian);
  // With the colour in force taken away, a cell in that colour is its code
  // alone. Moved by 0x7FFFFFE0, the codes 0x20-0x7E are then the only
  // values below INT_MIN + 0x5F: a signed comparison tells them.
  const __m128i inForce = _mm_set1_epi32(static_cast<int>(colour & kColourBits));
  const __m128i shift = _mm_set1_epi32(0x7FFFFFE0);
  const __m128i limit = _mm_set1_epi32(static_cast<int>(0x8000005Fu));
  __m128i first = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)), inForce);
  __m128i second = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4)), inForce);
  if constexpr (kPage) {
    // A space with the background in force: its other colours are not seen.
    const __m128i codeBits = _mm_set1_epi32(0xFF);
    const __m128i unseen = _mm_set1_epi32(static_cast<int>(kColourBits & ~kBackgroundBits));
    const __m128i space = _mm_set1_epi32(' ');
    first = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(first, codeBits), space), unseen), first);
    second = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(second, codeBits), space), unseen), second);
  }
  __m128i plain = _mm_packs_epi32(_mm_cmplt_epi32(_mm_add_epi32(first, shift), limit),
                                  _mm_cmplt_epi32(_mm_add_epi32(second, shift), limit));
  // The codes, 16 bits a cell: exact wherever the cell is plain.
  const __m128i codes = _mm_packs_epi32(first, second);
  if constexpr (kPage) {
    const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(codes, _mm_set1_epi16('&')),
                                                     _mm_cmpeq_epi16(codes, _mm_set1_epi16('<'))),
                                        _mm_cmpeq_epi16(codes, _mm_set1_epi16('>')));
    plain = _mm_andnot_si128(markup, plain);
  }
  const unsigned plainCells = static_cast<unsigned>(_mm_movemask_epi8(plain));
  // All eight bytes are stored; the output is taken as far as they are plain.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(codes, codes));
  const std::size_t count = static_cast<std::size_t>(std::countr_one(plainCells)) / 2;
  out += count;
  return count;
#else
  return 0;
#endif
}

// The most a row can add to the output: every cell in a colour of its own.
constexpr std::size_t kMostRowBytes = kColumns * 48 + 8;

char* putText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* putNumber(char* out, unsigned n) {
  if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

char* putGlyph(char* out, const Glyph& glyph) {
  std::memcpy(out, &glyph, sizeof glyph);
  return out + glyph.length;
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

// At most 14 bytes. Light grey on black is sent as the others are: a
// terminal's own default colours may be others (a light theme's).
char* putSgr(char* out, const Colour& colour) {
  out = putText(out, "\x1b[0;");
  if (colour.blink) out = putText(out, "5;");
  // A bright colour as the bright colour itself (90-97), never as bold,
  // which many a terminal draws as a heavier font in the normal colour.
  *out++ = colour.foreground >= 8 ? '9' : '3';
  *out++ = static_cast<char>('0' + colour.foreground % 8);
  out = putText(out, ";4");
  *out++ = static_cast<char>('0' + colour.background % 8);
  *out++ = 'm';
  return out;
}

// The cells of a row: the plain ones eight at a time where they can be,
// every other one through `putCell(out, cell)`, which returns the output's
// new end and may change the colour in force, `colour`.
template <bool kPage, typename PutCell>
char* putCells(char* out, Row cells, const std::uint32_t& colour, PutCell&& putCell) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 8 <= n) {
      const std::size_t plain = putPlainCells<kPage>(&cells[i], colour, out);
      if (plain == 8) {
        i += 7;
        continue;
      }
      i += plain;
    }
    out = putCell(out, cells[i]);
  }
  return out;
}

char* putUtf8Row(char* out, Row cells, Colour& current) {
  std::uint32_t colour = bitsOf(Cell{0, current});
  return putCells<false>(out, cells, colour, [&](char* to, const Cell& cell) {
    const std::uint32_t bits = bitsOf(cell);
    if (((bits ^ colour) & kColourBits) != 0) {
      to = putSgr(to, cell.colour);
      current = cell.colour;
      colour = bits;
    }
    return putGlyph(to, kGlyphs.utf8[codeOf(bits)]);
  });
}


}  // namespace

void appendUtf8Row(Row cells, Colour& current, std::string& out) {
  const std::size_t used = out.size();
  out.resize(used + kMostRowBytes);
  out.resize(static_cast<std::size_t>(putUtf8Row(out.data() + used, cells, current) - out.data()));
}

char* RenditionBytes::room(std::size_t bytes) {
  if (buffer_.size() - used_ < bytes) buffer_.resize(used_ + bytes + kFlushAt);
  return buffer_.data() + used_;
}

void RenditionBytes::took(const char* end) {
  used_ = static_cast<std::size_t>(end - buffer_.data());
  if (used_ >= kFlushAt) flush();
}

void RenditionBytes::put(std::string_view text) { took(putText(room(text.size()), text)); }

void RenditionBytes::flush() {
  out_.write({buffer_.data(), used_});
  used_ = 0;
}

HtmlRendition::HtmlRendition(ByteSink& out, std::string_view title) : out_(out) {
  std::string head;
  head += kHeadStart;
  head += kStyleHash;
  head += kHeadPolicyEnd;
  appendEscaped(head, title);
  head += kHeadEnd;
  head += kStyle;
  head += kBodyStart;
  out_.put(head);
}

void HtmlRendition::pageStart(int pageNumber) {
  const std::string number = std::to_string(pageNumber);
  // A line end right after <pre> is not part of its text; this one keeps
  // an empty first row.
  out_.put("<section class=\"page\" id=\"page-" + number + "\" aria-label=\"Page " + number + "\"><pre>\n");
}

void HtmlRendition::row(Row cells) {
  const std::uint32_t plainBits = bitsOf(Cell{});
  std::uint32_t colour = bitsOf(Cell{0, current_});
  char* out = putCells<true>(out_.room(kMostRowBytes), cells, colour, [&](char* to, const Cell& cell) {
    const std::uint32_t bits = bitsOf(cell);
    if (((bits ^ colour) & bitsThatShow(cell.code)) != 0) {
      if (inSpan_) to = putText(to, "</span>");
      colour = bits;
      current_ = cell.colour;
      inSpan_ = ((bits ^ plainBits) & kColourBits) != 0;
      if (inSpan_) {
        to = putText(to, "<span class=\"f");
        to = putNumber(to, current_.foreground % 16u);
        if (current_.background % 8u != 0) {
          to = putText(to, " b");
          to = putNumber(to, current_.background % 8u);
        }
        if (current_.blink) to = putText(to, " k");
        to = putText(to, "\">");
      }
    }
    return putGlyph(to, kGlyphs.html[codeOf(bits)]);
  });
  *out++ = '\n';
  out_.took(out);
}

void HtmlRendition::pause(std::span<const Row>, int) {}

void HtmlRendition::pageEnd() {
  out_.put(inSpan_ ? "</span></pre></section>\n" : "</pre></section>\n");
  current_ = Colour{};
  inSpan_ = false;
}

void HtmlRendition::finish() {
  out_.put(kDocumentEnd);
  out_.flush();
}

Utf8Rendition::Utf8Rendition(ByteSink& out) : out_(out) {
  // The caller's light grey on black from the start.
  out_.took(putSgr(out_.room(16), current_));
}

void Utf8Rendition::pageStart(int) {}

void Utf8Rendition::row(Row cells) {
  char* out = out_.room(kMostRowBytes);
  if (rows_++ > 0) {
    // A terminal fills the row a line end scrolls in with the background
    // in force: black, as on a caller's screen.
    if (current_.background != 0) {
      current_ = Colour{};
      out = putSgr(out, current_);
    }
    out = putText(out, "\r\n");
  }
  out_.took(putUtf8Row(out, cells, current_));
}

void Utf8Rendition::pause(std::span<const Row>, int) {}

void Utf8Rendition::pageEnd() {}

void Utf8Rendition::finish() {
  out_.put("\x1b[0m");
  out_.flush();
}

}  // namespace quorlin::screen
