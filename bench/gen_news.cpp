// Writes a deterministic News.TXT of a given shape and size to standard
// output, for the benchmark.
//
//   quorlin_gen_news SHAPE BYTES [SEED]
//
// SHAPE is one of
//   realistic  articles of 30-200 lines of 60-78 visible bytes, a colour tag
//              on about a third of the lines, a date tag on about one
//              article in five
//   plain      lines of words, no tags at all
//   short      lines of about 20 bytes, a colour tag on a third of them
//   tags       lines dense with colour and date tags
//   tagwords   a colour tag before every word
//   tags5      a colour tag every 5 visible characters
//   articles   a subject line every 3 lines
//   longlines  lines of 30,000 bytes, a colour tag now and then

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// xorshift64*: the same numbers on every machine and compiler.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

const char* const kWords[] = {
    "the",    "board",  "news",    "caller",  "sysop",   "file",    "area",   "upload",
    "download", "message", "door",  "game",    "modem",   "baud",    "night",  "weekend",
    "new",    "system", "disk",    "space",   "credit",  "ratio",   "echo",   "mail",
    "network", "node",  "line",    "busy",    "chat",    "page",    "access", "level",
    "thanks", "for",    "calling", "please",  "read",    "post",    "reply",  "welcome",
    "is",     "are",    "and",     "of",      "to",      "in",      "a",      "on",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::string words(Random& random, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    text += kWords[random.below(kWordCount)];
  }
  return text;
}

std::string colourTag(Random& random) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "COLOUR[%02d]", random.below(16));
  return tag;
}

std::string dateTag(Random& random) {
  char tag[24];
  std::snprintf(tag, sizeof tag, "DATE[%02d/%02d/26]", 1 + random.below(12), 1 + random.below(28));
  return tag;
}

class Writer {
 public:
  explicit Writer(std::uint64_t limit) : limit_(limit) {}
  bool full() const { return written_ >= limit_; }
  void line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fwrite("\r\n", 1, 2, stdout);
    written_ += text.size() + 2;
  }

 private:
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
};

void realistic(Writer& out, Random& random) {
  int article = 0;
  while (!out.full()) {
    ++article;
    std::string subject = "SUBJECT[" + words(random, 10 + random.below(30)) + "]";
    out.line(random.below(5) == 0 ? dateTag(random) + subject : subject);
    const int lines = 30 + random.below(171);
    for (int k = 0; k < lines && !out.full(); ++k) {
      // Wrapped prose: most lines 60-78 characters, one in ten empty.
      if (random.below(10) == 0) {
        out.line("");
        continue;
      }
      const std::size_t length = static_cast<std::size_t>(60 + random.below(19));
      if (random.below(3) == 0) {
        const std::size_t split = length / 3;
        out.line(colourTag(random) + words(random, split) + " " + colourTag(random) +
                 words(random, length - split));
      } else {
        out.line(words(random, length));
      }
    }
  }
}

void plain(Writer& out, Random& random) {
  while (!out.full()) out.line(words(random, static_cast<std::size_t>(30 + random.below(46))));
}

void shortLines(Writer& out, Random& random) {
  while (!out.full()) {
    const std::size_t length = static_cast<std::size_t>(14 + random.below(13));
    out.line(random.below(3) == 0 ? colourTag(random) + words(random, length) : words(random, length));
  }
}

void tagWords(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    while (line.size() < 120) {
      if (!line.empty()) line += ' ';
      line += colourTag(random) + kWords[random.below(kWordCount)];
    }
    out.line(line);
  }
}

void tagsEvery5(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    const std::string text = words(random, 80);
    for (std::size_t at = 0; at < text.size(); at += 5) line += colourTag(random) + text.substr(at, 5);
    out.line(line);
  }
}

void manyArticles(Writer& out, Random& random) {
  while (!out.full()) {
    out.line("SUBJECT[" + words(random, 10 + random.below(30)) + "]");
    for (int k = 0; k < 2 && !out.full(); ++k) {
      const std::size_t length = static_cast<std::size_t>(60 + random.below(19));
      out.line(random.below(3) == 0 ? colourTag(random) + words(random, length) : words(random, length));
    }
  }
}

void tags(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    while (line.size() < 70) {
      line += random.below(6) == 0 ? dateTag(random) : colourTag(random);
      line += static_cast<char>('a' + random.below(26));
    }
    out.line(line);
  }
}

void longLines(Writer& out, Random& random) {
  while (!out.full()) {
    std::string line;
    while (line.size() < 30000 - 100) {
      line += random.below(10) == 0 ? colourTag(random) : std::string();
      line += words(random, 60) + ' ';
    }
    line.resize(30000, '.');
    out.line(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s realistic|plain|short|tags|tagwords|tags5|articles|longlines BYTES [SEED]\n", argv[0]);
    return 2;
  }
  const std::string shape = argv[1];
  Writer out(std::strtoull(argv[2], nullptr, 10));
  Random random{argc > 3 ? std::strtoull(argv[3], nullptr, 10) | 1 : 1995};
  if (shape == "realistic") {
    realistic(out, random);
  } else if (shape == "plain") {
    plain(out, random);
  } else if (shape == "short") {
    shortLines(out, random);
  } else if (shape == "tags") {
    tags(out, random);
  } else if (shape == "tagwords") {
    tagWords(out, random);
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
  return 0;
}
