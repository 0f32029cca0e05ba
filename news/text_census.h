// What a run saw of its text that a board operator would want to know,
// though nothing of it changes News.Ans: the traps that cost news silently.
//
//   - LF line ends and no CR: the file reads as one line;
//   - a UTF-8 byte-order mark at the start of a file;
//   - UTF-8 text rather than code page 437 (textio/utf8_census.h tells);
//   - body lines wider than the callers' 80-column screen.
//
// Fed by the readers' findings on News.TXT (`noteNews`, at the end of the
// run) and on Head.Ans (`noteBanner`, at the first article), and by the
// width of each body line (`noteBody`). `warnings` turns what was seen into
// lines for standard error; it is empty for clean text.
#pragma once

#include <cstddef>
#include <string>

#include "textio/utf8_census.h"

namespace quorlin {

class TextCensus {
 public:
  static constexpr std::size_t kScreenColumns = 80;

  // The columns a body line takes on screen (its bytes less those of the
  // colour escapes, the indent included); `lineNumber` counts from 1.
  void noteBody(std::size_t columns, std::size_t lineNumber) {
    if (columns <= kScreenColumns) return;
    if (wideLines_++ == 0) firstWideLine_ = lineNumber;
  }

  // What the reader of News.TXT found: whether it stored an LF, whether it
  // met a CR, and the encoding of the bytes read.
  void noteNews(bool sawLf, bool sawCr, const Utf8Census& encoding) { news_ = FileRecord{sawLf, sawCr, encoding}; }

  // The same for the reader of Head.Ans after the banner; only the first
  // article's counts.
  void noteBanner(bool sawLf, bool sawCr, const Utf8Census& encoding) {
    if (bannerSeen_) return;
    bannerSeen_ = true;
    head_ = FileRecord{sawLf, sawCr, encoding};
  }

  // The warnings, each a line "quorlin: warning: ..." ending in a line end.
  std::string warnings() const;

 private:
  struct FileRecord {
    bool sawLf = false;
    bool sawCr = false;
    Utf8Census encoding;
  };

  FileRecord news_;
  FileRecord head_;
  bool bannerSeen_ = false;
  std::size_t wideLines_ = 0;
  std::size_t firstWideLine_ = 0;
};

}  // namespace quorlin
