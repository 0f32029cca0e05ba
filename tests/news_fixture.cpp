/*
 * Feeds lines one by one through a shared scanner into News.Ans, which must be closed before its
 * bytes are read back.
 */
#include "tests/news_fixture.h"

#include "tests/expected_bytes.h"

namespace quorlin::testing {

std::string fixedFooter() { return expectedFooter("13:05:09", "12-22-2026"); }

NewsCompile::NewsCompile() { output.open("News.Ans"); }

void NewsCompile::scan(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) scanner.scan(line);
}

void NewsCompile::restart() {
  output.close();
  state = CompileState{};
  output.open("News.Ans");
}

// Leaves the output closed, so another scan needs restart() first.
std::string NewsCompile::result() {
  output.close();
  return dir.read("NEWS.ANS");
}

}  // namespace quorlin::testing
