// The bytes of an article footer, subject line and article line, written
// out from their tables piece by piece: what the tests expect.
#pragma once

#include <string>
#include <string_view>

namespace quorlin::testing {

// The two footer lines for the time text `time` and the date text `date`.
inline std::string expectedFooter(std::string_view time, std::string_view date) {
  return "\x1b[1;36m\xCD\x1b[1;34m\xCD\x1b[0;34m\xCD\xCD\xCD\x1b[1;36m\xFE\x1b[1;37m" + std::string(time) +
         "\x1b[1;36m\xFE\x1b[0;34m" + std::string(46, '\xCD') + "\x1b[1;36m\xFE\x1b[1;37m" + std::string(date) +
         "\x1b[1;36m\xFE\x1b[0;34m\xCD\xCD\xCD\xCD\xCD\x1b[1;34m\xCD\x1b[1;36m\xCD\r\n"
         "\x1b[0;36m                        - P\x1b[1;36mr\x1b[0;36me\x1b[1;36mSS "
         "\x1b[0;35m\x11\x1b[1;35m\xC4\xD9\x1b[1;36m T\x1b[0;36mo Co\x1b[1;36mntin"
         "\x1b[0;36mue -\x01\r\n";
}

// The subject line of an article with the subject text `subject`.
inline std::string expectedSubjectLine(std::string_view subject) {
  return "\x1b[1;36mSubjec" "t:\x1b[0;36m[\x1b[1;35m" + std::string(subject) + "\x1b[0;36m]\x1b[0m\r\n";
}

// The article line of the article with the count `count`.
inline std::string expectedArticleLine(unsigned long long count) {
  return "\x1b[1;36mArticle:\x1b[0;36m[\x1b[1;35m " + std::to_string(count) + "\x1b[0;36m ]\r\n";
}

}  // namespace quorlin::testing
