#include "screen/caller_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlin::screen {
namespace {

constexpr unsigned char kPause = 0x01;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kEscape = 0x1B;

// The bytes that act rather than draw.
constexpr std::array<bool, 256> kActs = [] {
  std::array<bool, 256> acts{};
  for (unsigned char b : {kPause, kLineFeed, kFormFeed, kReturn, kEscape}) acts[b] = true;
  return acts;
}();

// Where the bytes from `p` that only draw end: at the first byte that acts,
// or at `end`. Every byte that acts is below 0x20, so eight bytes at a time
// are passed over while none of them is.
const unsigned char* drawingEnd(const unsigned char* p, const unsigned char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (;;) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) break;  // a byte below 0x20
      p += 8;
    }
    const unsigned char* const stop = end - p < 8 ? end : p + 8;
    while (p < stop && !kActs[*p]) ++p;
    if (p < stop || p == end) return p;
  }
}

// A sequence longer than any colour code a board writes is not one.
constexpr std::size_t kLongestSequence = 40;
// The most bytes between "ESC[" and "m" of a sequence no longer than that.
constexpr std::ptrdiff_t kMostCodes = kLongestSequence - 2;
// Distinct warnings kept; the rest are counted in one more.
constexpr std::size_t kMostWarnings = 16;

// An escape sequence in words: ESC by name, other control bytes in hex.
std::string readable(std::string_view sequence) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : sequence) {
    if (b == kEscape) {
      text += "ESC";
    } else if (b >= 0x20 && b < 0x7F) {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
  }
  return text;
}

}  // namespace

CallerScreen::CallerScreen(ScreenSink& sink) : sink_(sink) { sink_.pageStart(page_); }

const std::vector<ScreenWarning>& CallerScreen::warnings() const { return warnings_; }

void CallerScreen::feed(std::span<const unsigned char> bytes) {
  if (finished_) return;
  const unsigned char* p = bytes.data();
  const unsigned char* const end = p + bytes.size();
  while (p < end) {
    if (escape_ != Escape::kNone) {
      if (escapeTakes(*p)) ++p;
      continue;
    }
    if (!kActs[*p]) {
      const unsigned char* const run = drawingEnd(p, end);
      drawRun(p, run);
      p = run;
      continue;
    }
    const unsigned char b = *p++;
    switch (b) {
      case kReturn:
        column_ = 0;
        break;
      case kLineFeed:
        lineFeed();
        break;
      case kFormFeed:
        formFeed();
        break;
      case kPause:
        sink_.pause(Row(cells_.data(), static_cast<std::size_t>(length_)));
        break;
      default: {  // ESC
        // A whole colour code in these bytes is applied at once; anything
        // else is taken a byte at a time.
        const unsigned char* q = p;
        if (q < end && *q == '[') {
          const unsigned char* const codes = ++q;
          const unsigned char* const last = end - codes > kMostCodes ? codes + kMostCodes : end;
          while (q < last && ((*q >= '0' && *q <= '9') || *q == ';')) ++q;
          if (q < end && *q == 'm' &&
              appliedColourCodes({reinterpret_cast<const char*>(codes), static_cast<std::size_t>(q - codes)})) {
            p = q + 1;
            break;
          }
        }
        escape_ = Escape::kStarted;
        sequence_.assign(1, static_cast<char>(kEscape));
        sequenceOffset_ = fed_ + static_cast<std::size_t>(p - 1 - bytes.data());
        break;
      }
    }
  }
  fed_ += bytes.size();
}

void CallerScreen::finish() {
  if (finished_) return;
  if (escape_ != Escape::kNone) drawSequenceAsText("an unfinished escape sequence");
  if (rowOpen_) handOnRow();
  sink_.pageEnd();
  finished_ = true;
}

void CallerScreen::openRow() {
  if (!rowOpen_) {
    rowOpen_ = true;
    length_ = 0;
  }
}

void CallerScreen::handOnRow() {
  sink_.row(Row(cells_.data(), static_cast<std::size_t>(length_)));
  length_ = 0;
  rowOpen_ = false;
}

void CallerScreen::lineFeed() {
  openRow();
  handOnRow();
  openRow();
  if (column_ == kColumns) column_ = kColumns - 1;
}

void CallerScreen::formFeed() {
  if (rowOpen_) handOnRow();
  sink_.pageEnd();
  sink_.pageStart(++page_);
  column_ = 0;
}

void CallerScreen::drawRun(const unsigned char* first, const unsigned char* last) {
  while (first < last) {
    if (column_ == kColumns) {  // the pending wrap
      handOnRow();
      column_ = 0;
    }
    openRow();
    if (column_ > length_) std::fill(cells_.begin() + length_, cells_.begin() + column_, Cell{});
    const int n = static_cast<int>(std::min<std::ptrdiff_t>(last - first, kColumns - column_));
    // A cell is four bytes: the code, then its colour; they are stored
    // whole.
    static_assert(sizeof(Cell) == 4);
    const Cell blank{0, colour_};
    std::uint32_t colour;
    std::memcpy(&colour, &blank, 4);
    constexpr int kCodeShift = std::endian::native == std::endian::little ? 0 : 24;
    unsigned char* cell = reinterpret_cast<unsigned char*>(cells_.data() + column_);
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time: the codes widened to 32 bits, the colour laid over them.
    static_assert(kCodeShift == 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i colours = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 8 <= n; i += 8) {
      const __m128i codes =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first + i)), zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 4 * i), _mm_or_si128(_mm_unpacklo_epi16(codes, zero), colours));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cell + 4 * i + 16),
                       _mm_or_si128(_mm_unpackhi_epi16(codes, zero), colours));
    }
#endif
    const std::uint64_t pair = colour | (std::uint64_t{colour} << 32);
    for (; i + 2 <= n; i += 2) {
      const std::uint64_t value =
          pair | (std::uint64_t{first[i]} << kCodeShift) | (std::uint64_t{first[i + 1]} << (kCodeShift + 32));
      std::memcpy(cell + 4 * i, &value, 8);
    }
    if (i < n) {
      const std::uint32_t value = colour | (std::uint32_t{first[i]} << kCodeShift);
      std::memcpy(cell + 4 * i, &value, 4);
    }
    first += n;
    column_ += n;
    length_ = std::max(length_, column_);
  }
}

void CallerScreen::drawGlyph(unsigned char code) { drawRun(&code, &code + 1); }

bool CallerScreen::escapeTakes(unsigned char byte) {
  if (escape_ == Escape::kStarted) {
    if (byte != '[') {
      drawSequenceAsText("ESC without [");
      return false;
    }
    sequence_ += '[';
    escape_ = Escape::kBracket;
    return true;
  }
  if (byte >= 0x20 && byte <= 0x3F) {  // parameters and intermediates
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() > kLongestSequence) drawSequenceAsText("an overlong escape sequence");
    return true;
  }
  if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
    sequence_ += static_cast<char>(byte);
    if (byte == 'm' && appliedColourCodes(std::string_view(sequence_).substr(2, sequence_.size() - 3))) {
      escape_ = Escape::kNone;
    } else {
      drawSequenceAsText(nullptr);
    }
    return true;
  }
  drawSequenceAsText("an unfinished escape sequence");
  return false;
}

// The codes between "ESC[" and "m" (`codes`), if every one is a colour code the
// screen knows; they are applied in order.
bool CallerScreen::appliedColourCodes(std::string_view codes) {
  // Applied as they are read, and undone if one is not a colour code.
  const std::uint8_t foreground = foreground_, background = background_;
  const bool bold = bold_, blink = blink_, reverse = reverse_;
  const char* p = codes.data();
  const char* const end = p + codes.size();
  for (;;) {
    int value = 0;
    const char* const digits = p;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 3) value = value * 10 + (*p++ - '0');
    bool known = true;
    if (value == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value == 7) {
      reverse_ = true;
    } else if (value >= 30 && value <= 37) {
      foreground_ = static_cast<std::uint8_t>(value - 30);
    } else if (value >= 40 && value <= 47) {
      background_ = static_cast<std::uint8_t>(value - 40);
    } else {
      known = false;
    }
    if (!known || (p < end && *p != ';')) {
      foreground_ = foreground;
      background_ = background;
      bold_ = bold;
      blink_ = blink;
      reverse_ = reverse;
      return false;
    }
    if (p == end) break;
    ++p;  // the ';'
  }
  const std::uint8_t front = reverse_ ? background_ : foreground_;
  const std::uint8_t back = reverse_ ? foreground_ : background_;
  colour_ = Colour{static_cast<std::uint8_t>(front + (bold_ ? 8 : 0)), back, blink_};
  return true;
}

void CallerScreen::drawSequenceAsText(const char* why) {
  std::string what = readable(sequence_);
  what += why ? std::string(" (") + why + ")" : std::string(" is not a colour code");
  what += ": shown as text";
  warn(std::move(what));
  escape_ = Escape::kNone;
  const std::string sequence = std::move(sequence_);
  sequence_.clear();
  for (unsigned char b : sequence) drawGlyph(b);
}

void CallerScreen::warn(std::string what) {
  for (ScreenWarning& w : warnings_) {
    if (w.what == what) {
      ++w.count;
      return;
    }
  }
  if (warnings_.size() < kMostWarnings) {
    warnings_.push_back({sequenceOffset_, std::move(what), 1});
  } else if (warnings_.size() == kMostWarnings) {
    warnings_.push_back({sequenceOffset_, "more escape sequences that are not colour codes: shown as text", 1});
  } else {
    ++warnings_.back().count;
  }
}

}  // namespace quorlin::screen
