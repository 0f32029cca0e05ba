// The run's working record, owned by the compile driver and shared by the
// line scanner, the article header and the article footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "news/text_census.h"
#include "news/text_limits.h"

namespace quorlin {

// The text of the last date tag. Its bytes live in a buffer that only grows
// and always holds at least kShortSize bytes, so the text of a date tag is
// most often stored with one fixed-size move.
class DateText {
 public:
  static constexpr std::size_t kShortSize = 16;

  DateText() = default;
  DateText(std::string_view text) { assign(text.data(), text.size()); }
  DateText& operator=(std::string_view text) {
    assign(text.data(), text.size());
    return *this;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  void assign(const char* from, std::size_t size) {
    if (size > bytes_.size()) bytes_.resize(size);
    if (size != 0) std::memmove(bytes_.data(), from, size);  // `from` may lie in the buffer
    size_ = size;
  }
  // Makes the text `size` bytes long, and returns where its bytes go: room
  // for at least kShortSize bytes, whatever `size` is. The bytes there are
  // of no meaning until the caller has put the text in place.
  char* take(std::size_t size) {
    if (size > bytes_.size()) bytes_.resize(size);
    size_ = size;
    return bytes_.data();
  }

  // The same for a text shorter than kShortSize, which always has room.
  char* takeShort(std::size_t size) {
    size_ = size;
    return bytes_.data();
  }

  friend bool operator==(const DateText& a, std::string_view b) { return a.view() == b; }

 private:
  std::string bytes_ = std::string(kShortSize, '\0');  // the text, then bytes of no meaning
  std::size_t size_ = 0;
};

struct CompileState {
  // The body line being built: 20 spaces, then the text. It is built
  // where it will be written, in the room of the News.Ans channel, so it
  // lives until the next call on that channel.
  char* body = nullptr;
  std::size_t bodyLength = 0;              // bytes of `body` in use
  // Of `bodyLength`, the colour escapes', which take no column, and
  // TextCensus::kNoColourCode for each colour tag with no code, and
  // `lineControls`.
  std::size_t bodyEscapeBytes = 0;
  // TextCensus::kMayHoldControls while the line scanned may hold a tab or
  // an escape of its own, as its reader tells; 0 otherwise. Cleared by the
  // driver once it has counted the columns.
  std::size_t lineControls = 0;
  std::size_t scanPosition = 0;            // position in the current line, counted from 1
  DateText dateText;                       // set by date tags, kept from line to line
  std::uint64_t articleCount = 0;          // raised by each subject tag
  TextCensus census;                       // what the run saw that deserves a warning

  std::string_view bodyLine() const { return {body, bodyLength}; }
  std::size_t escapeBytes() const { return bodyEscapeBytes % TextCensus::kNoColourCode; }
  std::size_t bodyColumns() const { return bodyLength - escapeBytes(); }
};

}  // namespace quorlin
