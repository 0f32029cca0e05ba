// The opening of an article: the footer of the previous article, a new page
// with the banner line of Head.Ans, the subject line and the article line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "news/article_footer.h"
#include "news/compile_state.h"
#include "news/palette.h"
#include "textio/text_output.h"

namespace quorlin {

class TextInput;

class ArticleHeader {
 public:
  ArticleHeader(CompileState& state, const Palette& palette, TextOutput& output,
                ArticleFooter& footer);
  ~ArticleHeader();

  // Opens an article for `line`, whose "SUBJECT[" begins at the scan
  // position of the state (counted from 1). Raises "Overflow" when the
  // subject has no closing "]", with nothing of the article written;
  // "File not found" or "Input past end of file" for a missing or empty
  // Head.Ans.
  void open(std::string_view line);

 private:
  CompileState& state_;
  TextOutput& output_;
  ArticleFooter& footer_;
  // The channel on Head.Ans, open only while an article is opened. Its
  // buffer is too large for the stack: it is allocated at the first
  // article and kept for the others.
  std::unique_ptr<TextInput> head_;
  // The fixed pieces of the opening lines, put together once.
  std::string subjectWord_;    // bright cyan, "Subjec"
  std::string subjectBefore_;  // "t:", normal cyan, "[", bright magenta
  std::string subjectAfter_;   // normal cyan, "]", the reset
  std::string articleBefore_;  // bright cyan, "Article:", normal cyan, "[", bright magenta
  std::string articleAfter_;   // normal cyan, " ]"
  // The same joined with the line ends between them, for the lines put
  // together in one copy.
  std::string beforeSubject_;  // CR LF, subjectWord_, subjectBefore_
  std::string beforeNumber_;   // subjectAfter_, CR LF, articleBefore_
  std::string afterNumber_;    // articleAfter_, CR LF, and CR LF for the empty line of a date
  // The decimal text of the count of the last article opened (0: none),
  // with its leading space, from digitsLead_ up to digitsEnd_ in
  // numberLine_: beforeNumber_ lies right before it and afterNumber_ right
  // after, so the bytes from the subject's end to the article line's end
  // (or the empty line's) are one piece.
  static constexpr std::size_t kMostDigits = 21;  // the space and the 20 digits of 2^64 - 1
  std::uint64_t digitsCount_ = 0;
  std::string numberLine_;
  std::size_t digitsEnd_ = 0;
  std::size_t digitsLead_ = 0;
};

}  // namespace quorlin
