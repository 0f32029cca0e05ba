// Fuzz target of the caller's screen and its renditions: any bytes as
// News.Ans, fed whole and again cut in three where the input's first two
// bytes say. Checks that
//   - no row is wider than the screen, pages are numbered 1, 2, ...;
//   - the cut feed gives the same web page and UTF-8 copy as the whole;
//   - no byte of the news reaches the page as markup: every < in its body
//     starts one of the page's own tags, every & one of its entities;
//   - the UTF-8 copy is well-formed UTF-8 and holds no pause code or FF.
// Built with libFuzzer by the fuzz preset; otherwise with the replay main
// of tests/fuzz_replay_main.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "screen/caller_screen.h"
#include "screen/renditions.h"

namespace {

using quorlin::screen::ArticleOpenings;
using quorlin::screen::ByteSink;
using quorlin::screen::CallerScreen;
using quorlin::screen::HtmlRendition;
using quorlin::screen::Row;
using quorlin::screen::ScreenSink;
using quorlin::screen::Utf8Rendition;

void require(bool holds, const char* what) {
  if (!holds) {
    __builtin_trap();
  }
  (void)what;
}

class StringSink final : public ByteSink {
 public:
  std::string bytes;
  void write(std::string_view b) override { bytes += b; }
};

// Hands every call on to both renditions, checking the rows on the way.
class Both final : public ScreenSink {
 public:
  StringSink pageBytes, copyBytes;
  HtmlRendition page{pageBytes, quorlin::screen::PageSettings{"fuzz"}};
  Utf8Rendition copy{copyBytes};
  int pages = 0;

  void pageStart(int number) override {
    require(number == ++pages, "pages numbered in order");
    page.pageStart(number);
    copy.pageStart(number);
  }
  void row(Row cells) override {
    require(cells.size() <= quorlin::screen::kColumns, "a row fits the screen");
    page.row(cells);
    copy.row(cells);
  }
  void pause(std::span<const Row> screen, int cursorRow) override {
    require(screen.size() <= quorlin::screen::kRows, "the screen's rows");
    require(cursorRow >= 0 && cursorRow < quorlin::screen::kRows, "the cursor on the screen");
    for (const Row& row : screen) require(row.size() <= quorlin::screen::kColumns, "a row fits the screen");
    page.pause(screen, cursorRow);
    copy.pause(screen, cursorRow);
  }
  void pageEnd() override {
    page.pageEnd();
    copy.pageEnd();
  }
};

struct Renditions {
  std::string page, copy;
};

// The three pieces of the bytes, cut at `cut1` and `cut2`.
std::array<std::span<const unsigned char>, 3> piecesOf(const unsigned char* data, std::size_t size, std::size_t cut1,
                                                       std::size_t cut2) {
  return {std::span<const unsigned char>(data, cut1), std::span<const unsigned char>(data + cut1, cut2 - cut1),
          std::span<const unsigned char>(data + cut2, size - cut2)};
}

Renditions render(const unsigned char* data, std::size_t size, std::size_t cut1, std::size_t cut2) {
  Both both;
  // The articles listed from a first reading, then told as they are drawn.
  ArticleOpenings listed;
  for (auto piece : piecesOf(data, size, cut1, cut2)) {
    while (!piece.empty()) {
      piece = piece.subspan(listed.read(piece));
      if (listed.found()) both.page.listArticle(listed.subject());
    }
  }
  CallerScreen screen(both);
  ArticleOpenings openings;
  for (auto piece : piecesOf(data, size, cut1, cut2)) {
    while (!piece.empty()) {
      const std::size_t read = openings.read(piece);
      screen.feed(piece.first(read));
      piece = piece.subspan(read);
      if (openings.found()) both.page.articleBegins(openings.subject());
    }
  }
  screen.finish();
  both.page.finish();
  both.copy.finish();
  return {std::move(both.pageBytes.bytes), std::move(both.copyBytes.bytes)};
}

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

void checkPage(std::string_view page) {
  const std::size_t body = page.find("<main>\n");
  const std::size_t end = page.rfind("</main>");
  require(body != std::string_view::npos && end != std::string_view::npos && body < end, "a body");
  static constexpr std::string_view kTags[] = {
      "<section class=\"page\" ", "</section>", "<pre>", "</pre>", "<span class=\"f", "</span>",
      "<header class=\"contents\">", "</header>", "<h1>", "</h1>", "<nav>", "</nav>", "<ol>", "</ol>",
      "<li>", "</li>", "<a href=\"#article-", "</a>", "<article id=\"article-", "</article>",
      "<h2 class=\"subject\" ", "</h2>"};
  static constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;"};
  for (std::size_t i = body + 6; i < end; ++i) {
    if (page[i] == '<') {
      bool ours = false;
      for (std::string_view tag : kTags) ours = ours || startsWith(page, i, tag);
      require(ours, "every tag in the body is the page's own");
    } else if (page[i] == '&') {
      bool ours = false;
      for (std::string_view entity : kEntities) ours = ours || startsWith(page, i, entity);
      require(ours, "every entity in the body is the page's own");
    }
  }
}

void checkCopy(std::string_view copy) {
  for (std::size_t i = 0; i < copy.size();) {
    const auto b = static_cast<unsigned char>(copy[i]);
    require(b != 0x01 && b != 0x0C, "no pause code or form feed");
    const std::size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    require(length != 0 && i + length <= copy.size(), "a whole UTF-8 sequence");
    for (std::size_t k = 1; k < length; ++k) {
      require((static_cast<unsigned char>(copy[i + k]) & 0xC0) == 0x80, "a UTF-8 continuation byte");
    }
    i += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t cut1 = 0, cut2 = 0;
  if (size >= 2) {
    cut1 = data[0] % (size + 1);
    cut2 = cut1 + data[1] % (size - cut1 + 1);
  }
  const Renditions whole = render(data, size, 0, 0);
  const Renditions cut = render(data, size, cut1, cut2);
  require(whole.page == cut.page, "the same page however the bytes come");
  require(whole.copy == cut.copy, "the same copy however the bytes come");
  checkPage(whole.page);
  checkCopy(whole.copy);
  return 0;
}
