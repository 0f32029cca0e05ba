#include "news/article_header.h"

#include <cstring>

#include "news/line_scanner.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/text_input.h"

namespace quorlin {

ArticleHeader::ArticleHeader(CompileState& state, const Palette& palette, TextOutput& output,
                             ArticleFooter& footer)
    : state_(state), output_(output), footer_(footer) {
  const std::string& brightCyan = palette.brightOf(Colour::kCyan);
  const std::string& brightMagenta = palette.brightOf(Colour::kMagenta);
  const std::string& normalCyan = palette.normalOf(Colour::kCyan);
  subjectWord_ = brightCyan + "Subjec";
  subjectBefore_ = "t:" + normalCyan + "[" + brightMagenta;
  subjectAfter_ = normalCyan + "]" + palette.reset;
  articleBefore_ = brightCyan + "Article:" + normalCyan + "[" + brightMagenta;
  articleAfter_ = normalCyan + " ]";
}

ArticleHeader::~ArticleHeader() = default;

void ArticleHeader::open(std::string_view line) {
  ++state_.articleCount;

  // The subject runs from after "SUBJECT[" up to the first "]". Without one
  // the search runs on past the end of the line until the position passes
  // the limit of a text position.
  const std::size_t first = state_.scanPosition + 8;  // counted from 1
  const std::size_t close = first <= line.size() ? line.find(']', first - 1) : std::string_view::npos;
  if (close == std::string_view::npos) raise(kOverflow);
  const std::string_view subject = line.substr(first - 1, close - (first - 1));
  if (subjectBefore_.size() + subject.size() + subjectAfter_.size() > kMaxText) raise(kIllegalFunctionCall);

  if (state_.articleCount != 1) footer_.writeAfterEmptyLines();

  // The first opening looks at the file, and the census at its bytes; it
  // is opened again for every article after it, and a look each time would
  // cost more than the read, of its first line alone.
  // No memory for the channel fails its opening.
  if (!head_) head_ = std::make_unique_for_overwrite<TextInput>();
  TextInput& head = *head_;
  std::string_view banner;
  if (state_.articleCount == 1) {
    head.open("Head.Ans", output_);
    banner = head.readLine(nullptr);
    state_.census.noteBanner(head.sawLf(), head.sawCr(), head.encoding(), banner, head.ansi());
  } else {
    head.reopen("Head.Ans");
    banner = head.readFirstLine();
  }
  head.close();

  // The count in decimal, with its one leading space (1 gives " 1"): the
  // count before it counted on by one in its digits, or, for any other
  // count, gathered from its last digit up.
  char* const digitsEnd = digits_ + sizeof digits_;
  if (state_.articleCount == digitsCount_ + 1 && digitsCount_ != 0) {
    char* digit = digitsEnd;
    while (*--digit == '9') *digit = '0';
    if (*digit == ' ') {
      *digit = '1';
      *--digitsLead_ = ' ';
    } else {
      ++*digit;
    }
  } else {
    digitsLead_ = digitsEnd;
    std::uint64_t count = state_.articleCount;
    do {
      *--digitsLead_ = static_cast<char>('0' + count % 10);
      count /= 10;
    } while (count != 0);
    *--digitsLead_ = ' ';
  }
  digitsCount_ = state_.articleCount;
  const char* const lead = digitsLead_;
  const std::size_t number = static_cast<std::size_t>(digitsEnd - lead);

  // The banner line, the subject line, the article line and, while a date
  // text is set, an empty line, put together where they will be written:
  // in one call when they make no more than a block, which goes to the file
  // in the same blocks as the lines one by one.
  const std::size_t bannerLength = 1 + banner.size();
  const std::size_t subjectLength = subjectBefore_.size() + subject.size() + subjectAfter_.size();
  const std::size_t articleLength = articleBefore_.size() + number + articleAfter_.size();
  const std::size_t emptyLength = state_.dateText.empty() ? 0 : 2;
  const std::size_t total = bannerLength + 2 + subjectWord_.size() + subjectLength + 2 + articleLength + 2 + emptyLength;
  const bool whole = total <= TextOutput::kBlockSize;
  // Each piece in a few fixed-size moves: most are short.
  auto put = [](char* at, std::string_view text) {
    LineScanner::copyRun(at, text.data(), text.size());
    return at + text.size();
  };
  char* const start = output_.room(whole ? total : bannerLength + 2);
  char* at = start;
  *at++ = '\f';
  at = put(at, banner);
  if (!whole) {
    output_.commitLine(bannerLength);
    output_.write(subjectWord_);
    at = output_.room(subjectLength + 2);
  } else {
    at = put(at, "\r\n");
    at = put(at, subjectWord_);
  }
  at = put(at, subjectBefore_);
  at = put(at, subject);
  at = put(at, subjectAfter_);
  if (!whole) {
    output_.commitLine(subjectLength);
    at = output_.room(articleLength + 2);
  } else {
    at = put(at, "\r\n");
  }
  at = put(at, articleBefore_);
  at = put(at, std::string_view(lead, number));
  at = put(at, articleAfter_);
  if (!whole) {
    output_.commitLine(articleLength);
    if (emptyLength != 0) output_.writeLine("");
  } else {
    at = put(at, emptyLength != 0 ? "\r\n\r\n" : "\r\n");
    output_.commit(total);
  }
  state_.census.noteArticle(state_.dateText.empty() ? 3 : 4);
}

}  // namespace quorlin
