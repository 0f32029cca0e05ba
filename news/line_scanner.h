// Turns one line of News.TXT into one body line of News.Ans.
//
// Tags (any letter case of the tag word):
//   COLOUR[nn]       replaced by the palette entry of code nn ("00"-"15");
//                    a tag with another code simply vanishes
//   DATE[text]       removed; its text becomes the date text of the state
//   SUBJECT[text]    the line opens an article instead of being written
// The scan reads as if it walked the line one position at a time, trying
// at each the colour tag, then the date tag, then the subject tag, then
// copying one character; that fixed order decides which tag directly after
// another is recognised. It stops only where a tag word ends in its "[";
// the bytes between are copied in runs.
#pragma once

#include <string_view>

#include "news/article_header.h"
#include "news/compile_state.h"
#include "news/palette.h"
#include "textio/line_bytes.h"
#include "textio/text_output.h"

namespace quorlin {

class LineScanner {
 public:
  static constexpr std::size_t kIndent = 20;

  LineScanner(CompileState& state, const Palette& palette, TextOutput& output,
              ArticleHeader& header);

  // Writes the body line of `line`, or hands the line to the article header
  // at its subject tag. Raises "Overflow" for a date tag without "]" (the
  // line then leaves nothing), "Illegal function call" when the body line
  // would grow beyond 32767 bytes.
  void scan(std::string_view line);

  // The same for a line whose "[" bytes are noted in `brackets` already, as
  // the reading of News.TXT notes them while it finds the line's end.
  void scan(std::string_view line, const ByteMarks& brackets);

 private:
  CompileState& state_;
  TextOutput& output_;
  ArticleHeader& header_;
  // The palette entry of each of the 16 codes, by code number.
  const std::string* escapes_[16];
};

}  // namespace quorlin
