#include "tests/news_fixture.h"

namespace quorlin::testing {

std::string fixedFooter() {
  return "\x1b[1;36m\xCD\x1b[1;34m\xCD\x1b[0;34m\xCD\xCD\xCD\x1b[1;36m\xFE\x1b[1;37m"
         "13:05:09\x1b[1;36m\xFE\x1b[0;34m" +
         std::string(46, '\xCD') +
         "\x1b[1;36m\xFE\x1b[1;37m12-22-2026\x1b[1;36m\xFE\x1b[0;34m\xCD\xCD\xCD\xCD\xCD"
         "\x1b[1;34m\xCD\x1b[1;36m\xCD\r\n"
         "\x1b[0;36m                        - P\x1b[1;36mr\x1b[0;36me\x1b[1;36mSS "
         "\x1b[0;35m\x11\x1b[1;35m\xC4\xD9\x1b[1;36m T\x1b[0;36mo Co\x1b[1;36mntin"
         "\x1b[0;36mue -\x01\r\n";
}

NewsCompile::NewsCompile() { output.open("News.Ans"); }

void NewsCompile::scan(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) scanner.scan(line);
}

void NewsCompile::restart() {
  output.close();
  state = CompileState{};
  output.open("News.Ans");
}

std::string NewsCompile::result() {
  output.close();
  return dir.read("NEWS.ANS");
}

}  // namespace quorlin::testing
