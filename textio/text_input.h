// A text file read line by line, the DOS way.
//
// Bytes come from the file through a 512-byte block buffer. A line ends at
// CR LF or at a CR alone; an LF alone stays in the line, and so does a CR
// directly after an LF of the line; NUL bytes are dropped; a Ctrl-Z byte, or
// the physical end of the file, ends the text for good. Every failure ends
// the run through `raise` (textio/fatal_error.h); nothing here returns an
// error.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "textio/host_file.h"
#include "textio/utf8_census.h"

namespace quorlin {

class TextOutput;

class TextInput {
 public:
  // The longest line `readLine` delivers; a longer one raises
  // "Illegal function call".
  static constexpr std::size_t kMaxLine = 32766;
  static constexpr std::size_t kBlockSize = 512;
  static constexpr unsigned char kCtrlZ = 26;

  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();  // releases the file, if still open

  // Opens the existing file `name` of the current directory, found whatever
  // its letter case, for reading. Raises when it cannot be opened, and
  // "Path/File access error" when it is a directory.
  void open(std::string_view name);

  // The same, and also raises "Path/File access error" when the file is the
  // one `output` writes, under another name or through a link: reading it
  // would read the run's own output. A refused file is released at once.
  void open(std::string_view name, const TextOutput& output);

  // True when no byte of text is left. Looks at one byte without taking it.
  bool atEnd() {
    if (!ended_ && next_ < count_ && block_[next_] != kCtrlZ) return false;
    return peek() < 0;
  }

  // The next line, without its line end. Raises "Input past end of file"
  // when no byte of text is left.
  std::string readLine();

  // The same, without a copy where it can: the line is left in the block
  // buffer, or else gathered in `storage`, whose room is reused from line to
  // line. The view is valid until the next call on this channel.
  std::string_view readLine(std::string& storage);

  // Releases the file. Closing a channel that is not open does nothing.
  void close();

  bool isOpen() const { return file_.isOpen(); }

  // Whether the lines read so far stored an LF, and whether they met a CR
  // (as a line end, or stored after an LF): an LF with no CR at all is a
  // file with Unix line ends, which reads as one line.
  bool sawLf() const { return sawLf_; }
  bool sawCr() const { return sawCr_; }

  // Whether the bytes read so far are UTF-8 rather than code page 437,
  // told from each block as it comes in.
  const Utf8Census& encoding() const { return encoding_; }

  const HostFile& file() const { return file_; }

 private:
  // Opens `name`, refusing a directory, and, when given, the file `output`
  // writes.
  void openChecked(std::string_view name, const TextOutput* output);

  // The next byte of text (0-255) without taking it, or -1 at the end.
  int peek();
  void refill();
  void gatherLine(std::string& line);
  [[noreturn]] void fail(ErrorNumber number, std::size_t lineLength = 0);
  std::size_t lengthOfLongLine(std::size_t stored, bool afterStoredLf);

  HostFile file_;
  std::array<unsigned char, kBlockSize> block_;  // not cleared: only bytes read are looked at
  std::size_t count_ = 0;  // valid bytes in block_
  std::size_t next_ = 0;   // position of the next unread byte
  bool ended_ = false;     // the physical end or a Ctrl-Z has been met
  bool sawLf_ = false;     // an LF was stored in a line
  bool sawCr_ = false;     // a CR ended a line or was stored
  Utf8Census encoding_;    // of the blocks read
};

}  // namespace quorlin
