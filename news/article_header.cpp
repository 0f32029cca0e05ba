#include "news/article_header.h"

#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/text_input.h"

namespace quorlin {

std::string articleNumberText(std::uint64_t count) {
  std::string text(1, ' ');
  text += std::to_string(count);
  return text;
}

void ArticleHeader::open(std::string_view line) {
  ++state_.articleCount;

  // The subject runs from after "SUBJECT[" up to the first "]". Without one
  // the search runs on past the end of the line until the position passes
  // the limit of a text position.
  const std::size_t first = state_.scanPosition + 8;  // counted from 1
  const std::size_t close = first <= line.size() ? line.find(']', first - 1) : std::string_view::npos;
  if (close == std::string_view::npos) raise(kOverflow);
  const std::string_view subject = line.substr(first - 1, close - (first - 1));

  const std::string& brightCyan = palette_.brightOf(Colour::kCyan);
  const std::string& brightMagenta = palette_.brightOf(Colour::kMagenta);
  const std::string& normalCyan = palette_.normalOf(Colour::kCyan);

  std::string subjectRest = "t:";
  subjectRest += normalCyan;
  subjectRest += '[';
  subjectRest += brightMagenta;
  subjectRest += subject;
  subjectRest += normalCyan;
  subjectRest += ']';
  subjectRest += palette_.reset;
  if (subjectRest.size() > kMaxText) raise(kIllegalFunctionCall);

  if (state_.articleCount != 1) {
    output_.writeLine("");
    output_.writeLine("");
    footer_.write();
  }

  TextInput head;
  head.open("Head.Ans", output_);
  const std::string banner = head.readLine();
  state_.census.noteBanner(head.sawLf(), head.sawCr(), head.encoding());
  head.close();

  output_.writeLine("\f" + banner);

  output_.write(brightCyan + "Subjec");
  output_.writeLine(subjectRest);

  output_.writeLine(brightCyan + "Article:" + normalCyan + "[" + brightMagenta +
                    articleNumberText(state_.articleCount) + normalCyan + " ]");

  if (!state_.dateText.empty()) output_.writeLine("");
}

}  // namespace quorlin
