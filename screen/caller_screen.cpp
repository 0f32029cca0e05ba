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
constexpr unsigned char kBell = 0x07;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kFormFeed = 0x0C;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kEscape = 0x1B;

// The bytes that act rather than draw.
constexpr std::array<bool, 256> kActs = [] {
  std::array<bool, 256> acts{};
  for (unsigned char b : {kPause, kBell, kBackspace, kTab, kLineFeed, kFormFeed, kReturn, kEscape}) acts[b] = true;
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

// A sequence longer than any a board writes is broken.
constexpr std::size_t kLongestSequence = 40;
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
        pauseHere();
        break;
      case kBell:
        break;
      case kBackspace:
        column_ = std::max(0, std::min(column_, kColumns - 1) - 1);
        break;
      case kTab:
        // A pending wrap stays pending.
        if (column_ < kColumns) column_ = std::min((column_ / 8 + 1) * 8, kColumns - 1);
        break;
      default: {  // ESC
        sequenceOffset_ = fed_ + static_cast<std::size_t>(p - 1 - bytes.data());
        // A whole control sequence in these bytes is taken at once;
        // anything else a byte at a time.
        if (p < end && *p == '[') {
          const unsigned char* q = p + 1;
          const unsigned char* const last =
              static_cast<std::size_t>(end - (p - 1)) > kLongestSequence ? p - 1 + kLongestSequence : end;
          while (q < last && *q >= 0x20 && *q <= 0x3F) ++q;
          if (q < last && *q >= 0x40 && *q <= 0x7E) {
            act({reinterpret_cast<const char*>(p - 1), static_cast<std::size_t>(q + 1 - (p - 1))});
            p = q + 1;
            break;
          }
        }
        escape_ = Escape::kStarted;
        sequence_.assign(1, static_cast<char>(kEscape));
        break;
      }
    }
  }
  fed_ += bytes.size();
}

void CallerScreen::finish() {
  if (finished_) return;
  if (escape_ != Escape::kNone) drawSequenceAsText("an unfinished escape sequence");
  endPage();
  finished_ = true;
}

void CallerScreen::pauseHere() {
  std::array<Row, kRows> screen;
  for (int r = 0; r < rowsReached_; ++r) {
    const ScreenRow& row = rowAt(r);
    screen[static_cast<std::size_t>(r)] = Row(row.cells.data(), static_cast<std::size_t>(row.length));
  }
  sink_.pause(std::span<const Row>(screen.data(), static_cast<std::size_t>(rowsReached_)), row_);
}

void CallerScreen::reach(int row) { rowsReached_ = std::max(rowsReached_, row + 1); }

void CallerScreen::lineFeed() {
  if (row_ == kRows - 1) {
    // The top row scrolls off; the new bottom row is blank, in the
    // background in force.
    ScreenRow& top = rowAt(0);
    sink_.row(Row(top.cells.data(), static_cast<std::size_t>(top.length)));
    top.length = 0;
    top_ = (top_ + 1) % kRows;
    scrolled_ = true;
    if (colour_.background != 0) erase(row_, 0, kColumns);
  } else {
    ++row_;
  }
  reach(row_);
  if (column_ == kColumns) column_ = kColumns - 1;
}

void CallerScreen::handOnScreen() {
  // Only a row reached holds cells.
  for (int r = 0; r < rowsReached_; ++r) {
    ScreenRow& row = rowAt(r);
    sink_.row(Row(row.cells.data(), static_cast<std::size_t>(row.length)));
    row.length = 0;
  }
  top_ = 0;
  rowsReached_ = 0;
  scrolled_ = false;
}

void CallerScreen::endPage() {
  handOnScreen();
  sink_.pageEnd();
}

void CallerScreen::formFeed() {
  endPage();
  sink_.pageStart(++page_);
  row_ = column_ = 0;
}

// Cells `from` to `to` (not included) of `row` blank, in the background in
// force.
void CallerScreen::erase(int row, int from, int to) {
  ScreenRow& r = rowAt(row);
  // An erased cell shows the background alone.
  const Cell blank{' ', Colour{7, colour_.background, false}};
  if (blank == Cell{}) {
    if (to >= r.length) r.length = std::min(r.length, from);
    std::fill(r.cells.begin() + from, r.cells.begin() + std::max(from, std::min(to, r.length)), blank);
    return;
  }
  if (from > r.length) std::fill(r.cells.begin() + r.length, r.cells.begin() + from, Cell{});
  std::fill(r.cells.begin() + from, r.cells.begin() + to, blank);
  r.length = std::max(r.length, to);
  reach(row);
}

void CallerScreen::drawRun(const unsigned char* first, const unsigned char* last) {
  while (first < last) {
    if (column_ == kColumns) {  // the pending wrap
      if (wrap_) {
        column_ = 0;
        lineFeed();
      } else {
        // Without the wrap, the last column takes glyph after glyph.
        column_ = kColumns - 1;
      }
    }
    reach(row_);
    ScreenRow& row = rowAt(row_);
    if (column_ > row.length) std::fill(row.cells.begin() + row.length, row.cells.begin() + column_, Cell{});
    const int room = kColumns - column_;
    int n = static_cast<int>(std::min<std::ptrdiff_t>(last - first, room));
    // Without the wrap, the glyphs that do not fit overwrite the last
    // column in turn: the run's last glyph stays there.
    const bool overflow = !wrap_ && last - first > room;
    if (overflow) n = room - 1;
    // A cell is four bytes: the code, then its colour; they are stored
    // whole.
    static_assert(sizeof(Cell) == 4);
    const Cell blank{0, colour_};
    std::uint32_t colour;
    std::memcpy(&colour, &blank, 4);
    constexpr int kCodeShift = std::endian::native == std::endian::little ? 0 : 24;
    unsigned char* cell = reinterpret_cast<unsigned char*>(row.cells.data() + column_);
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
    row.length = std::max(row.length, column_);
    if (overflow) first = last - 1;
    if (!wrap_ && column_ == kColumns) column_ = kColumns - 1;
  }
}

void CallerScreen::drawGlyph(unsigned char code) { drawRun(&code, &code + 1); }

bool CallerScreen::escapeTakes(unsigned char byte) {
  if (escape_ == Escape::kStarted) {
    if (byte == '7' || byte == '8') {
      sequence_ += static_cast<char>(byte);
      act(sequence_);
      escape_ = Escape::kNone;
      sequence_.clear();
      return true;
    }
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
    if (sequence_.size() >= kLongestSequence) drawSequenceAsText("an overlong escape sequence");
    return true;
  }
  if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
    sequence_ += static_cast<char>(byte);
    escape_ = Escape::kNone;
    act(sequence_);
    sequence_.clear();
    return true;
  }
  drawSequenceAsText("an unfinished escape sequence");
  return false;
}

namespace {

// The numbers of a control sequence's parameters, from the one at `index`
// on (0 for a missing one), each at most 9999.
struct Parameters {
  std::array<int, 2> values{};
  int count = 0;
};

Parameters parametersOf(std::string_view text) {
  Parameters p;
  int value = 0;
  int index = 0;
  for (char c : text) {
    if (c == ';') {
      if (index < 2) p.values[static_cast<std::size_t>(index)] = value;
      ++index;
      value = 0;
    } else {
      value = std::min(value * 10 + (c - '0'), 9999);
    }
  }
  if (index < 2) p.values[static_cast<std::size_t>(index)] = value;
  p.count = index + 1;
  return p;
}

}  // namespace

void CallerScreen::act(std::string_view sequence) {
  if (sequence.size() == 2) {  // ESC 7, ESC 8
    if (sequence[1] == '7') {
      savedRow_ = row_;
      savedColumn_ = std::min(column_, kColumns - 1);
    } else {
      row_ = savedRow_;
      column_ = savedColumn_;
      if (row_ > 0) reach(row_);
    }
    return;
  }
  const char final = sequence.back();
  const std::string_view inside = sequence.substr(2, sequence.size() - 3);
  const bool numbers = inside.find_first_not_of("0123456789;") == std::string_view::npos;
  if (numbers) {
    const Parameters p = parametersOf(inside);
    const int n = std::max(p.values[0], 1);
    const int column = std::min(column_, kColumns - 1);
    switch (final) {
      case 'm':
        applyColourCodes(inside);
        return;
      case 'A':
        row_ = std::max(row_ - n, 0);
        column_ = column;
        return;
      case 'B':
        row_ = std::min(row_ + n, kRows - 1);
        column_ = column;
        reach(row_);
        return;
      case 'C':
        column_ = std::min(column + n, kColumns - 1);
        return;
      case 'D':
        column_ = std::max(column - n, 0);
        return;
      case 'H':
      case 'f':
        row_ = std::clamp(p.values[0], 1, kRows) - 1;
        column_ = std::clamp(p.count > 1 ? p.values[1] : 1, 1, kColumns) - 1;
        if (row_ > 0) reach(row_);
        return;
      case 's':
        if (inside.empty()) {
          savedRow_ = row_;
          savedColumn_ = column;
          return;
        }
        break;
      case 'u':
        if (inside.empty()) {
          row_ = savedRow_;
          column_ = savedColumn_;
          if (row_ > 0) reach(row_);
          return;
        }
        break;
      case 'J':
        if (p.values[0] == 0) {
          erase(row_, column, kColumns);
          if (colour_.background != 0) {
            for (int r = row_ + 1; r < kRows; ++r) erase(r, 0, kColumns);
          } else {
            for (int r = row_ + 1; r < rowsReached_; ++r) erase(r, 0, kColumns);
          }
          return;
        }
        if (p.values[0] == 1) {
          for (int r = 0; r < row_; ++r) erase(r, 0, kColumns);
          erase(row_, 0, column + 1);
          return;
        }
        if (p.values[0] == 2) {
          // A new page, when this one shows anything, cleared in the
          // background in force with the cursor at home.
          if (scrolled_ || rowsReached_ > 0) {
            endPage();
            sink_.pageStart(++page_);
          }
          row_ = column_ = 0;
          if (colour_.background != 0) {
            for (int r = 0; r < kRows; ++r) erase(r, 0, kColumns);
          }
          return;
        }
        break;
      case 'K':
        if (p.values[0] <= 2) {
          erase(row_, p.values[0] == 0 ? column : 0, p.values[0] == 1 ? column + 1 : kColumns);
          return;
        }
        break;
      default:
        break;
    }
  } else if ((final == 'h' || final == 'l') && (inside == "?7" || inside == "=7")) {
    wrap_ = final == 'h';
    if (!wrap_ && column_ == kColumns) column_ = kColumns - 1;
    return;
  }
  // Well-formed, but nothing a caller's screen shows.
  warn(readable(sequence) + " does nothing on a caller's screen: left out");
}

// The codes between "ESC[" and "m", applied in order; one the terminal
// does not know changes nothing.
void CallerScreen::applyColourCodes(std::string_view codes) {
  const char* p = codes.data();
  const char* const end = p + codes.size();
  for (;;) {
    int value = 0;
    while (p < end && *p != ';') value = std::min(value * 10 + (*p++ - '0'), 9999);
    switch (value) {
      case 0:
        foreground_ = 7;
        background_ = 0;
        bold_ = blink_ = reverse_ = concealed_ = false;
        break;
      case 1: bold_ = true; break;
      case 5: blink_ = true; break;
      case 7: reverse_ = true; break;
      case 8: concealed_ = true; break;
      case 22: bold_ = false; break;
      case 25: blink_ = false; break;
      case 27: reverse_ = false; break;
      case 28: concealed_ = false; break;
      case 39: foreground_ = 7; break;
      case 49: background_ = 0; break;
      default:
        if (value >= 30 && value <= 37) foreground_ = static_cast<std::uint8_t>(value - 30);
        if (value >= 40 && value <= 47) background_ = static_cast<std::uint8_t>(value - 40);
        break;
    }
    if (p == end) break;
    ++p;  // the ';'
  }
  const std::uint8_t front = reverse_ ? background_ : foreground_;
  const std::uint8_t back = reverse_ ? foreground_ : background_;
  // Concealed glyphs are drawn in the background's colour: not seen.
  colour_ = Colour{static_cast<std::uint8_t>(concealed_ ? back : front + (bold_ ? 8 : 0)), back, blink_};
}

void CallerScreen::drawSequenceAsText(const char* why) {
  std::string what = readable(sequence_);
  what += std::string(" (") + why + ")";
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
    warnings_.push_back({sequenceOffset_, "more escape sequences that the screen does not act on", 1});
  } else {
    ++warnings_.back().count;
  }
}

}  // namespace quorlin::screen
