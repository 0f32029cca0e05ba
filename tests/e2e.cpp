#include "tests/e2e.h"

#include "tests/news_fixture.h"

namespace quorlin::testing {

std::string frozenFooter() { return fixedFooter(); }  // 13:05:09 on 12-22-2026

std::string report(const std::string& message, const std::string& site) {
  return "\r\n" + message + " in module QUORLIN  at address 1C7A:" + site + "\r\n";
}

}  // namespace quorlin::testing
