// A ScreenSink for tests: every page as the rows it was handed, and the
// pauses met, in the order they came.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/caller_screen.h"

namespace quorlin::screen {

struct RecordedPage {
  int number = 0;
  std::vector<std::vector<Cell>> rows;
  std::vector<std::string> pauses;  // the cursor's row at each pause, as text
  bool ended = false;
};

class ScreenRecorder final : public ScreenSink {
 public:
  std::vector<RecordedPage> pages;

  void pageStart(int pageNumber) override { pages.push_back({pageNumber, {}, {}, false}); }
  void row(Row cells) override { pages.back().rows.emplace_back(cells.begin(), cells.end()); }
  void pause(std::span<const Row> screen, int cursorRow) override {
    const auto row = static_cast<std::size_t>(cursorRow);
    pages.back().pauses.push_back(row < screen.size() ? text(screen[row]) : std::string());
  }
  void pageEnd() override { pages.back().ended = true; }

  // The codes of a row as a string of bytes.
  static std::string text(std::span<const Cell> cells) {
    std::string s;
    for (const Cell& c : cells) s += static_cast<char>(c.code);
    return s;
  }
  // Every page's rows as text, one string per row.
  std::vector<std::vector<std::string>> texts() const {
    std::vector<std::vector<std::string>> all;
    for (const RecordedPage& p : pages) {
      all.emplace_back();
      for (const auto& r : p.rows) all.back().push_back(text(r));
    }
    return all;
  }
};

// The screen of `bytes`, fed in one piece.
inline ScreenRecorder screenOf(std::string_view bytes, std::vector<ScreenWarning>* warnings = nullptr) {
  ScreenRecorder recorder;
  CallerScreen screen(recorder);
  screen.feed({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
  screen.finish();
  if (warnings) *warnings = screen.warnings();
  return recorder;
}

}  // namespace quorlin::screen
