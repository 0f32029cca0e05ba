#include "news/article_header.h"

#include <cstring>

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

  if (state_.articleCount != 1) {
    output_.writeLine("");
    output_.writeLine("");
    footer_.write();
  }

  // The first opening looks at the file; it is opened again for every
  // article after it, and a look each time would cost more than the read.
  // No memory for the channel fails its opening.
  if (!head_) head_ = std::make_unique_for_overwrite<TextInput>();
  TextInput& head = *head_;
  if (state_.articleCount == 1) {
    head.open("Head.Ans", output_);
  } else {
    head.reopen("Head.Ans");
  }
  const std::string_view banner = head.readLine(nullptr);
  state_.census.noteBanner(head.sawLf(), head.sawCr(), head.encoding());
  head.close();
  // The lines are put together where they will be written.
  char* at = output_.room(1 + banner.size() + 2);
  at[0] = '\f';
  std::memcpy(at + 1, banner.data(), banner.size());
  output_.commitLine(1 + banner.size());

  output_.write(subjectWord_);
  const std::size_t subjectLength = subjectBefore_.size() + subject.size() + subjectAfter_.size();
  at = output_.room(subjectLength + 2);
  std::memcpy(at, subjectBefore_.data(), subjectBefore_.size());
  at += subjectBefore_.size();
  std::memcpy(at, subject.data(), subject.size());
  at += subject.size();
  std::memcpy(at, subjectAfter_.data(), subjectAfter_.size());
  output_.commitLine(subjectLength);

  // The count in decimal, with its one leading space (1 gives " 1"),
  // gathered from its last digit up.
  char digits[24];
  char* lead = digits + sizeof digits;
  std::uint64_t count = state_.articleCount;
  do {
    *--lead = static_cast<char>('0' + count % 10);
    count /= 10;
  } while (count != 0);
  *--lead = ' ';
  const std::size_t number = static_cast<std::size_t>(digits + sizeof digits - lead);
  const std::size_t articleLength = articleBefore_.size() + number + articleAfter_.size();
  at = output_.room(articleLength + 2);
  std::memcpy(at, articleBefore_.data(), articleBefore_.size());
  std::memcpy(at + articleBefore_.size(), lead, number);
  std::memcpy(at + articleBefore_.size() + number, articleAfter_.data(), articleAfter_.size());
  output_.commitLine(articleLength);

  if (!state_.dateText.empty()) output_.writeLine("");
}

}  // namespace quorlin
