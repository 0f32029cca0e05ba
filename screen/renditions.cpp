#include "screen/renditions.h"

#include <algorithm>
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

// The page's own style sheet, admitted by the content-security policy by
// its hash. The colours are those of vga_palette.cpp, foreground f0-f15 and
// background b0-b7; .k blinks. The font's size follows the width of
// <main> (100cqi), which a window's scrollbar narrows, and the window's
// width (100vw) in a browser without container units, from 16 pixels down
// to 12, below which the rows scroll sideways in their page. Printed, the
// text is dark on white: each colour made dark enough to read on white
// (a contrast of 4.5 or more), black text that stood on black white, the
// backgrounds light tints, and every row on the sheet at 10 points.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark}body{margin:0;background:#000;color:#aaa}"
    "main{padding:8px 0;container-type:inline-size}"
    ".page,.contents{width:80ch;max-width:100%;margin:0 auto 24px;"
    "font:max(12px,min(16px,calc(100vw / 49)))/1.17 \"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,"
    "\"Courier New\",monospace;font-size:max(12px,min(16px,calc(100cqi / 49)))}"
    ".page{overflow-x:auto}"
    "pre{margin:0;font:inherit;white-space:pre}"
    ".contents h1{margin:0 0 .4em;font:inherit;color:#fff}"
    ".contents ol{margin:0;padding:0 0 0 5ch}.contents a{color:#5ff}"
    ".subject{position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;"
    "clip:rect(0 0 0 0);clip-path:inset(50%);white-space:nowrap}"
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
    "}@media print{:root{color-scheme:light}body{background:#fff;color:#222}main{padding:0}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    ".page,.contents{width:auto;max-width:none;margin:0 0 12pt;font-size:10pt}"
    ".page{overflow:visible}.page,article{break-inside:avoid}"
    ".contents h1{color:#000}.contents a{color:#00a}.k{animation:none}"
    ".f0{color:#fff}.f0[class*=\" b\"]{color:#000}.f1{color:#a00}.f2{color:#070}"
    ".f3{color:#a50}.f4{color:#00a}.f5{color:#a0a}"
    ".f6{color:#077}.f7{color:#222}.f8{color:#555}"
    ".f9{color:#c33}.f10{color:#282}.f11{color:#770}"
    ".f12{color:#33c}.f13{color:#a3a}.f14{color:#277}"
    ".f15{color:#000}.b0{background:#fff}.b1{background:#fdd}"
    ".b2{background:#dfd}.b3{background:#fed}.b4{background:#ddf}"
    ".b5{background:#fdf}.b6{background:#dff}.b7{background:#ddd}"
    "}";

constexpr std::string_view kHeadStart =
    "<!DOCTYPE html>\n"
    "<html lang=\"";
constexpr std::string_view kHeadMeta =
    "\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src";
constexpr std::string_view kHeadPolicyEnd = "; base-uri 'none'; form-action 'none'\">\n<title>";
constexpr std::string_view kHeadEnd = "</title>\n<style>";
constexpr std::string_view kBodyStart = "</style>\n</head>\n<body>\n<main>\n<header class=\"contents\"><h1>";
constexpr std::string_view kDocumentEnd = "</main>\n</body>\n</html>\n";

// The footer's key prompt as a caller's screen draws it: left out of the
// page, where nobody presses a key.
constexpr unsigned char kPrompt[] = "                        - PreSS \x11\xC4\xD9 To Continue -";
constexpr std::size_t kPromptCells = sizeof kPrompt - 1;

// The fixed bytes around an article's subject in News.Ans.
constexpr std::string_view kSubjectPrefix = "\x1b[1;36mSubject:\x1b[0;36m[\x1b[1;35m";
constexpr std::string_view kSubjectEnd = "\x1b[0;36m";
constexpr std::string_view kSubjectSuffix = "\x1b[0m\r\n";
// The longest subject taken: the longest the compile writes.
constexpr std::size_t kMostSubject = 32767;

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

// The length of the well-formed UTF-8 sequence at the start of `text`
// (shortest form, no surrogate, at most U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

// Text given as UTF-8, escaped: a byte of no well-formed sequence, and a
// control character, is shown as U+FFFD.
void appendUtf8Escaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8Length(text);
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (length == 0 || first < 0x20 || first == 0x7F) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    appendEscaped(out, text.substr(0, length));
    text.remove_prefix(length);
  }
}

// A subject of News.Ans as text: its glyphs in UTF-8, escaped, without the
// escape sequences and the controls that draw nothing (a line end, a tab
// and a form feed as a space), the spaces at its ends left out. When
// nothing is left, "Article N".
std::string subjectText(std::string_view subject, int number) {
  std::string text;
  for (std::size_t k = 0; k < subject.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(subject[k]);
    if (c == 0x1B && k + 1 < subject.size() && subject[k + 1] == '[') {
      k += 2;
      while (k < subject.size() && !(subject[k] >= 0x40 && subject[k] <= 0x7E)) ++k;
      continue;
    }
    if (c == 0x01 || c == 0x07 || c == 0x08) continue;
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      text += ' ';
      continue;
    }
    const Glyph& g = kGlyphs.html[c];
    text.append(g.bytes, g.length);
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "Article " + std::to_string(number);
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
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

std::string sha256Base64(std::string_view bytes) {
  static constexpr std::uint32_t kRound[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // The bytes, a 0x80, zeros and the length in bits make whole blocks.
  std::string padded(bytes);
  padded += '\x80';
  while (padded.size() % 64 != 56) padded += '\0';
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int k = 7; k >= 0; --k) padded += static_cast<char>(bits >> (k * 8));
  for (std::size_t at = 0; at < padded.size(); at += 64) {
    std::uint32_t w[64];
    for (int k = 0; k < 16; ++k) {
      const auto b = [&](int n) { return static_cast<std::uint32_t>(static_cast<unsigned char>(padded[at + 4 * k + n])); };
      w[k] = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    }
    for (int k = 16; k < 64; ++k) {
      const std::uint32_t s0 = std::rotr(w[k - 15], 7) ^ std::rotr(w[k - 15], 18) ^ (w[k - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[k - 2], 17) ^ std::rotr(w[k - 2], 19) ^ (w[k - 2] >> 10);
      w[k] = w[k - 16] + s0 + w[k - 7] + s1;
    }
    std::uint32_t v[8];
    std::copy(h, h + 8, v);
    for (int k = 0; k < 64; ++k) {
      const std::uint32_t s1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
      const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + choice + kRound[k] + w[k];
      const std::uint32_t s0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
      const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      std::copy_backward(v, v + 7, v + 8);
      v[4] += t1;
      v[0] = t1 + s0 + majority;
    }
    for (int k = 0; k < 8; ++k) h[k] += v[k];
  }
  unsigned char digest[33] = {};
  for (int k = 0; k < 32; ++k) digest[k] = static_cast<unsigned char>(h[k / 4] >> (24 - 8 * (k % 4)));
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (int k = 0; k < 33; k += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(digest[k]) << 16 | digest[k + 1] << 8 | digest[k + 2];
    text += kBase64[group >> 18];
    text += kBase64[(group >> 12) & 63];
    text += k + 1 < 32 ? kBase64[(group >> 6) & 63] : '=';
    text += k + 2 < 32 ? kBase64[group & 63] : '=';
  }
  return text;
}

std::size_t ArticleOpenings::read(std::span<const unsigned char> bytes) {
  found_ = false;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const unsigned char c = bytes[k];
    switch (state_) {
      case State::kPrefix:
        if (c == static_cast<unsigned char>(kSubjectPrefix[matched_])) {
          if (++matched_ == kSubjectPrefix.size()) {
            state_ = State::kSubject;
            subject_.clear();
          }
          continue;
        }
        state_ = matched_ == 0 ? State::kLineStart : State::kLine;
        break;
      case State::kSubject:
        if (c == ']') {
          if (subject_.ends_with(kSubjectEnd)) {
            subject_.resize(subject_.size() - kSubjectEnd.size());
            state_ = State::kSuffix;
            matched_ = 0;
          } else {
            state_ = State::kLine;
          }
          continue;
        }
        if (c != '\r' && subject_.size() < kMostSubject + kSubjectEnd.size()) {
          subject_ += static_cast<char>(c);
          continue;
        }
        state_ = State::kLine;
        break;
      case State::kSuffix:
        if (c == static_cast<unsigned char>(kSubjectSuffix[matched_])) {
          if (++matched_ == kSubjectSuffix.size()) {
            state_ = State::kLineStart;
            afterCr_ = false;
            found_ = true;
            return k + 1;
          }
          continue;
        }
        state_ = State::kLine;
        break;
      default:
        break;
    }
    // An ordinary line, or the banner's: where it ends (CR LF), and how
    // the next begins.
    if (afterCr_ && c == '\n') {
      state_ = state_ == State::kFormFeedLine ? State::kPrefix : State::kLineStart;
      matched_ = 0;
      afterCr_ = false;
      continue;
    }
    if (state_ == State::kLineStart) state_ = c == '\f' ? State::kFormFeedLine : State::kLine;
    afterCr_ = c == '\r';
  }
  return bytes.size();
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

HtmlRendition::HtmlRendition(ByteSink& out, const PageSettings& settings) : out_(out) {
  std::string title;
  appendUtf8Escaped(title, settings.title);
  std::string head;
  head += kHeadStart;
  appendUtf8Escaped(head, settings.language);
  head += kHeadMeta;
  head += " 'sha256-" + sha256Base64(kStyle) + "'";
  if (!settings.style.empty()) head += " 'sha256-" + sha256Base64(settings.style) + "'";
  head += kHeadPolicyEnd;
  head += title;
  head += kHeadEnd;
  head += kStyle;
  if (!settings.style.empty()) {
    head += "</style>\n<style>";
    head += settings.style;
  }
  head += kBodyStart;
  head += title;
  head += "</h1>\n";
  out_.put(head);
}

void HtmlRendition::listArticle(std::string_view subject) {
  const std::string number = std::to_string(++listed_);
  std::string item = listed_ == 1 ? "<nav><ol>\n" : "";
  item += "<li><a href=\"#article-" + number + "\">" + subjectText(subject, listed_) + "</a></li>\n";
  out_.put(item);
}

void HtmlRendition::endContents() {
  if (!contentsOpen_) return;
  contentsOpen_ = false;
  out_.put(listed_ > 0 ? "</ol></nav>\n</header>\n" : "</header>\n");
}

void HtmlRendition::articleBegins(std::string_view subject) {
  const std::string number = std::to_string(++articles_);
  articleStart_ += inArticle_ ? "</article>\n" : "";
  articleStart_ += "<article id=\"article-" + number + "\" aria-labelledby=\"subject-" + number +
                   "\"><h2 class=\"subject\" id=\"subject-" + number + "\">" + subjectText(subject, articles_) +
                   "</h2>\n";
  inArticle_ = true;
  // The rare page whose rows began to scroll off before its subject row
  // was drawn (a banner of a screen or more): the article begins with the
  // rest of the page, in a section of its own.
  if (pageOpen_) {
    closePage();
    openPage();
  }
}

void HtmlRendition::pageStart(int pageNumber) {
  page_ = pageNumber;
  pageOpen_ = false;
  rowsOfPage_ = 0;
  pausedAt_ = -1;
}

void HtmlRendition::openPage() {
  endContents();
  std::string start = std::move(articleStart_);
  articleStart_.clear();
  const std::string number = std::to_string(page_);
  // A line end right after <pre> is not part of its text; this one keeps
  // an empty first row. A page's id is that of its first section.
  start += "<section class=\"page\"";
  if (!pageOpen_) start += " id=\"page-" + number + "\"";
  start += " aria-label=\"Page " + number + "\"><pre>\n";
  out_.put(start);
  pageOpen_ = true;
}

void HtmlRendition::closePage() {
  out_.put(inSpan_ ? "</span></pre></section>\n" : "</pre></section>\n");
  current_ = Colour{};
  inSpan_ = false;
}

void HtmlRendition::row(Row cells) {
  if (!pageOpen_) openPage();
  const int at = rowsOfPage_++;
  if (at == pausedAt_ && cells.size() == kPromptCells &&
      std::equal(cells.begin(), cells.end(), kPrompt, [](const Cell& cell, unsigned char code) { return cell.code == code; })) {
    return;
  }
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

void HtmlRendition::pause(std::span<const Row>, int cursorRow) { pausedAt_ = rowsOfPage_ + cursorRow; }

void HtmlRendition::pageEnd() {
  if (!pageOpen_) openPage();
  closePage();
  pageOpen_ = false;
}

void HtmlRendition::finish() {
  endContents();
  if (!articleStart_.empty()) out_.put(articleStart_);
  out_.put(inArticle_ ? "</article>\n" : "");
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
