// A second generator of News.TXT for the benchmark, written apart from
// gen_news.cpp so that the figures do not rest on one generator's habits:
// its own random numbers, made-up words instead of a word list, line
// lengths drawn from skewed distributions (log-normal, geometric) rather
// than uniform ranges, articles of varying size, tags placed at random
// points of a line (mid-word too) and in mixed letter case, and now and
// then a byte of code page 437's upper half.
//
//   quorlin_gen_other SHAPE BYTES [SEED]
//
// SHAPE is one of
//   realistic  articles of a geometric number of lines (mean 45), lines
//              log-normal around 51 bytes, a colour tag on about two lines
//              in five, a date tag in about one article in four
//   plain      lines log-normal around 55 bytes, no tags
//   short      lines log-normal around 20 bytes, a colour tag on one in four
//   tags       27 tags a line, one in seven a date tag
//   tags5      a colour tag every 5 visible characters
//   articles   a subject line every 3 lines on average (1 to 3 body lines)
//   longlines  lines of 30,000 bytes, tags here and there

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: the same numbers on every machine.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int inN) { return below(inN) == 0; }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // A standard normal number (Box-Muller).
  double normal() {
    const double u = 1.0 - uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
  }
  // Log-normal with the given median, clamped.
  int logNormal(double median, double sigma, int least, int most) {
    const double v = median * std::exp(sigma * normal());
    return v < least ? least : v > most ? most : static_cast<int>(v);
  }
  // Geometric with the given mean (at least 1).
  int geometric(double mean) {
    int n = 1;
    while (uniform() > 1.0 / mean) ++n;
    return n;
  }
};

// A made-up word: consonants and vowels, sometimes capitalised, sometimes
// with punctuation after it.
void word(Random& random, std::string& out, int letters) {
  static const char kConsonants[] = "bcdfghjklmnprstvwz";
  static const char kVowels[] = "aeiouy";
  const bool capital = random.chance(9);
  for (int k = 0; k < letters; ++k) {
    char c = (k % 2 == 0) ? kConsonants[random.below(18)] : kVowels[random.below(6)];
    if (k == 0 && capital) c = static_cast<char>(c - 32);
    out += c;
  }
  const int p = random.below(40);
  if (p == 0) out += ',';
  if (p == 1) out += '.';
  if (p == 2) out += '!';
}

// Text of `length` bytes, words apart by spaces.
std::string text(Random& random, int length) {
  std::string out;
  while (static_cast<int>(out.size()) < length) {
    if (!out.empty()) out += ' ';
    word(random, out, 1 + random.geometric(4.0));
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

const char* const kColourWords[] = {"COLOUR[", "Colour[", "colour[", "COLOUR["};
const char* const kDateWords[] = {"DATE[", "Date[", "date["};

std::string colourTag(Random& random) {
  char code[3];
  std::snprintf(code, sizeof code, "%02d", random.below(16));
  return std::string(kColourWords[random.below(4)]) + code + "]";
}

std::string dateTag(Random& random) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  if (random.chance(2)) {
    std::snprintf(text, sizeof text, "%d %s 1994", 1 + random.below(28), kMonths[random.below(12)]);
  } else {
    std::snprintf(text, sizeof text, "%02d-%02d-95", 1 + random.below(12), 1 + random.below(28));
  }
  return std::string(kDateWords[random.below(3)]) + text + "]";
}

// `line` with `tag` put in at a random point.
void insertAt(Random& random, std::string& line, const std::string& tag) {
  const std::size_t at = line.empty() ? 0 : static_cast<std::size_t>(random.below(static_cast<int>(line.size()) + 1));
  line.insert(at, tag);
}

// Now and then a rule or a box corner of code page 437.
void decorate(Random& random, std::string& line) {
  if (!random.chance(40)) return;
  static const char kBoxes[] = "\xC4\xCD\xB0\xB1\xB2\xDB\xFE\xAF\xAE";
  const char c = kBoxes[random.below(9)];
  line.insert(0, std::string(static_cast<std::size_t>(2 + random.below(6)), c) + " ");
}

class Writer {
 public:
  explicit Writer(std::uint64_t limit) : limit_(limit) { buffer_.reserve(1 << 16); }
  ~Writer() { flush(); }
  bool full() const { return written_ >= limit_; }
  void line(const std::string& text) {
    buffer_ += text;
    buffer_ += "\r\n";
    written_ += text.size() + 2;
    if (buffer_.size() >= (1 << 16)) flush();
  }

 private:
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

std::string subject(Random& random) {
  static const char* const kSubjects[] = {"SUBJECT[", "Subject[", "subject["};
  return std::string(kSubjects[random.below(3)]) + text(random, random.logNormal(24, 0.4, 4, 60)) + "]";
}

// A body line of prose around `median` bytes, a colour tag on one in
// `tagEvery`, sometimes two.
std::string prose(Random& random, double median, int tagEvery) {
  std::string line = text(random, random.logNormal(median, 0.45, 1, 400));
  if (random.chance(tagEvery)) {
    insertAt(random, line, colourTag(random));
    if (random.chance(3)) insertAt(random, line, colourTag(random));
    if (random.chance(8)) line.insert(0, colourTag(random));  // two tags in a row
  }
  decorate(random, line);
  return line;
}

void realistic(Writer& out, Random& random) {
  while (!out.full()) {
    std::string opening = subject(random);
    if (random.chance(4)) opening = random.chance(2) ? dateTag(random) + opening : opening + dateTag(random);
    out.line(opening);
    const int lines = random.geometric(45.0);
    for (int k = 0; k < lines && !out.full(); ++k) {
      if (random.chance(8)) {
        out.line("");
        continue;
      }
      std::string line = prose(random, 48, 5);
      if (random.chance(3)) {
        // Two in five in all carry a colour tag.
        if (line.find('[') == std::string::npos) insertAt(random, line, colourTag(random));
      }
      if (random.chance(300)) insertAt(random, line, dateTag(random));
      out.line(line);
    }
  }
}

void plain(Writer& out, Random& random) {
  while (!out.full()) out.line(text(random, random.logNormal(55, 0.4, 1, 300)));
}

void shortLines(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line = text(random, random.logNormal(17, 0.35, 1, 80));
    if (random.chance(4)) insertAt(random, line, colourTag(random));
    out.line(line);
  }
}

void tags(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    for (int k = 0; k < 27; ++k) {
      line += random.chance(7) ? dateTag(random) : colourTag(random);
      line += text(random, random.geometric(2.0));
    }
    out.line(line);
  }
}

void tagsEvery5(Writer& out, Random& random) {
  while (!out.full()) {
    const std::string visible = text(random, random.logNormal(70, 0.3, 10, 200));
    std::string line;
    for (std::size_t at = 0; at < visible.size(); at += 5) line += colourTag(random) + visible.substr(at, 5);
    out.line(line);
  }
}

void manyArticles(Writer& out, Random& random) {
  while (!out.full()) {
    out.line(subject(random));
    const int lines = 1 + random.below(3);  // 2 on average: a subject every 3 lines
    for (int k = 0; k < lines && !out.full(); ++k) out.line(prose(random, 50, 3));
  }
}

void longLines(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    while (line.size() < 30000) {
      if (random.chance(12)) line += colourTag(random);
      line += text(random, random.logNormal(60, 0.5, 1, 500));
      line += ' ';
    }
    line.resize(30000);
    out.line(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s realistic|plain|short|tags|tags5|articles|longlines BYTES [SEED]\n", argv[0]);
    return 2;
  }
  const std::string shape = argv[1];
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261224};
  {
    Writer out(std::strtoull(argv[2], nullptr, 10));
    if (shape == "realistic") {
      realistic(out, random);
    } else if (shape == "plain") {
      plain(out, random);
    } else if (shape == "short") {
      shortLines(out, random);
    } else if (shape == "tags") {
      tags(out, random);
    } else if (shape == "tags5") {
      tagsEvery5(out, random);
    } else if (shape == "articles") {
      manyArticles(out, random);
    } else if (shape == "longlines") {
      longLines(out, random);
    } else {
      std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
      return 2;
    }
  }
  return 0;
}
