// The run's working record, owned by the compile driver and shared by the
// line scanner, the article header and the article footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "news/text_census.h"
#include "news/text_limits.h"

namespace quorlin {

struct CompileState {
  // The body line being built: 20 spaces, then the text. It is built
  // where it will be written, in the room of the News.Ans channel, so it
  // lives until the next call on that channel.
  char* body = nullptr;
  std::size_t bodyLength = 0;              // bytes of `body` in use
  std::size_t bodyEscapeBytes = 0;         // of `bodyLength`, the colour escapes', which take no column
  std::size_t scanPosition = 0;            // position in the current line, counted from 1
  std::string dateText;                    // set by date tags, kept from line to line
  std::uint64_t articleCount = 0;          // raised by each subject tag
  TextCensus census;                       // what the run saw that deserves a warning

  std::string_view bodyLine() const { return {body, bodyLength}; }
  std::size_t bodyColumns() const { return bodyLength - bodyEscapeBytes; }
};

}  // namespace quorlin
