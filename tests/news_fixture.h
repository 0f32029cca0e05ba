// A compile of a few lines in a scratch directory: the real channels and
// components of subsystem 2, with a clock that gives fixed readings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/clock.h"
#include "news/compile_state.h"
#include "news/line_scanner.h"
#include "news/palette.h"
#include "tests/scratch_dir.h"
#include "textio/text_output.h"

namespace quorlin::testing {

inline constexpr TimeOfDay kFixedTime{13, 5, 9, 20};
inline constexpr CalendarDate kFixedDate{2026, 12, 22};

// The footer for kFixedTime and kFixedDate: 13:05:09, 12-22-2026.
std::string fixedFooter();

class NewsCompile {
 public:
  NewsCompile();

  // Scans each line in order, as the driver does.
  void scan(const std::vector<std::string>& lines);

  // Closes News.Ans and returns its bytes.
  std::string result();

  // Starts afresh in the same directory: a new state and an empty News.Ans.
  void restart();

  ScratchDir dir{/*enter=*/true};
  Palette palette = buildPalette();
  CompileState state;
  Clock clock{[] { return kFixedTime; }, [] { return kFixedDate; }};
  TextOutput output;
  ArticleFooter footer{palette, output, clock};
  ArticleHeader header{state, palette, output, footer};
  LineScanner scanner{state, palette, output, header};
};

}  // namespace quorlin::testing
