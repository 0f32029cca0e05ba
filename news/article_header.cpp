#include "news/article_header.h"

#include <cstdint>
#include <string_view>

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
  beforeSubject_ = "\r\n" + subjectWord_ + subjectBefore_;
  beforeNumber_ = subjectAfter_ + "\r\n" + articleBefore_;
  afterNumber_ = articleAfter_ + "\r\n\r\n";
  numberLine_ = std::string(beforeNumber_.size() + kMostDigits, ' ') + afterNumber_;
  digitsEnd_ = beforeNumber_.size() + kMostDigits;
  digitsLead_ = digitsEnd_;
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
    state_.census.noteBanner(head.sawLf(), head.sawCr(), head.encoding(), banner, head.ansi(),
                             head.holdsMoreText());
  } else {
    head.reopen("Head.Ans");
    banner = head.readFirstLine();
  }
  head.close();

  // The count in decimal, with its one leading space (1 gives " 1"): the
  // count before it counted on by one in its digits, or, for any other
  // count, gathered from its last digit up. The fixed bytes before it move
  // with its first digit.
  char* const text = numberLine_.data();
  if (state_.articleCount == digitsCount_ + 1 && digitsCount_ != 0) {
    std::size_t digit = digitsEnd_;
    while (text[--digit] == '9') text[digit] = '0';
    if (text[digit] == ' ') {
      text[digit] = '1';
      text[--digitsLead_] = ' ';
      beforeNumber_.copy(text + digitsLead_ - beforeNumber_.size(), beforeNumber_.size());
    } else {
      ++text[digit];
    }
  } else {
    digitsLead_ = digitsEnd_;
    std::uint64_t count = state_.articleCount;
    do {
      text[--digitsLead_] = static_cast<char>('0' + count % 10);
      count /= 10;
    } while (count != 0);
    text[--digitsLead_] = ' ';
    beforeNumber_.copy(text + digitsLead_ - beforeNumber_.size(), beforeNumber_.size());
  }
  digitsCount_ = state_.articleCount;
  const char* const lead = text + digitsLead_;
  const std::size_t number = digitsEnd_ - digitsLead_;

  // The banner line, the subject line, the article line and, while a date
  // text is set, an empty line, put together where they will be written:
  // in one call when they make no more than a block, which goes to the file
  // in the same blocks as the lines one by one.
  const std::size_t bannerLength = 1 + banner.size();
  const std::size_t subjectLength = subjectBefore_.size() + subject.size() + subjectAfter_.size();
  const std::size_t articleLength = articleBefore_.size() + number + articleAfter_.size();
  const bool dated = !state_.dateText.empty();
  const std::size_t total =
      bannerLength + 2 + subjectWord_.size() + subjectLength + 2 + articleLength + 2 + (dated ? 2 : 0);
  // Each piece in a few fixed-size moves: most are short.
  auto put = [](char* at, std::string_view text) {
    LineScanner::copyRun(at, text.data(), text.size());
    return at + text.size();
  };
  if (total <= TextOutput::kBlockSize) {
    // The fixed bytes between the banner, the subject and the number lie
    // joined already, line ends and all.
    char* at = output_.room(total);
    *at++ = '\f';
    at = put(at, banner);
    at = put(at, beforeSubject_);
    at = put(at, subject);
    const std::size_t numberPiece = beforeNumber_.size() + number + afterNumber_.size() - (dated ? 0 : 2);
    put(at, std::string_view(lead - beforeNumber_.size(), numberPiece));
    output_.commit(total);
  } else {
    char* at = output_.room(bannerLength + 2);
    *at++ = '\f';
    put(at, banner);
    output_.commitLine(bannerLength);
    output_.write(subjectWord_);
    at = output_.room(subjectLength + 2);
    at = put(at, subjectBefore_);
    at = put(at, subject);
    put(at, subjectAfter_);
    output_.commitLine(subjectLength);
    at = output_.room(articleLength + 2);
    at = put(at, articleBefore_);
    at = put(at, std::string_view(lead, number));
    put(at, articleAfter_);
    output_.commitLine(articleLength);
    if (dated) output_.writeLine("");
  }
  state_.census.noteArticle(dated ? 4 : 3);
}

}  // namespace quorlin
