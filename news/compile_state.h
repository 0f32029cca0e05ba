// The run's working record, owned by the compile driver and shared by the
// line scanner, the article header and the article footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorlin {

struct CompileState {
  std::string body;               // the body line being built: 20 spaces, then the text
  std::size_t scanPosition = 0;   // position in the current line, counted from 1
  std::string dateText;           // set by date tags, kept from line to line
  std::uint64_t articleCount = 0; // raised by each subject tag
};

}  // namespace quorlin
