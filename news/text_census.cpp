#include "news/text_census.h"

#include <utility>

namespace quorlin {
namespace {

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

constexpr char kPrefix[] = "quorlin: warning: ";
constexpr char kUnix2Dos[] = "Convert it with unix2dos, or set the editor to save CR LF line ends\n";
constexpr char kIconv[] = "Convert it with iconv -f UTF-8 -t CP437//TRANSLIT\n";

}  // namespace

std::string TextCensus::warnings() const {
  std::string text;
  if (news_.sawLf && !news_.sawCr) {
    text += kPrefix;
    text += "News.TXT has LF line ends and no CR: it reads as one line. ";
    text += kUnix2Dos;
  }
  if (head_.sawLf && !head_.sawCr) {
    text += kPrefix;
    text += "Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end of the file. ";
    text += kUnix2Dos;
  }
  for (const auto& [name, file] : {std::pair{"News.TXT", &news_}, std::pair{"Head.Ans", &head_}}) {
    if (file->encoding.byteOrderMark()) {
      text += kPrefix;
      text += name;
      text += " begins with a UTF-8 byte-order mark, which callers see as three stray characters. ";
      text += kIconv;
    }
    if (file->encoding.looksUtf8()) {
      text += kPrefix;
      text += name;
      text += " is UTF-8, not code page 437 (" +
              plural(file->encoding.sequences(), "character", "characters") +
              " of two bytes or more): callers see each as two or three stray characters. ";
      text += kIconv;
    }
  }
  if (wideLines_ > 0) {
    text += kPrefix;
    text += plural(wideLines_, "body line", "body lines") + " of News.TXT " + (wideLines_ == 1 ? "passes" : "pass") +
            " the 80-column screen and " + (wideLines_ == 1 ? "wraps" : "wrap") + " (the first is line " +
            std::to_string(firstWideLine_) +
            "): with the 20-space indent, a line's text has 60 columns, colour tags taking none\n";
  }
  return text;
}

}  // namespace quorlin
