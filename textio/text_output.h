// A text file written as a stream of bytes cut into lines by CR LF.
//
// Bytes go out through a 512-byte block buffer, exactly as given: nothing is
// added, dropped or translated and no line is ever wrapped. The previous
// contents of the file stay until the first block is written out (or until
// `close`, if that comes first); then the file is cut to length zero, so
// once closed it holds exactly the bytes written through the channel. A file
// that is not a regular file (a device such as /dev/null, a pipe) has no
// contents to cut and is simply written.
// Every failure ends the run through `raise` (textio/fatal_error.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "textio/error_messages.h"
#include "textio/host_file.h"

namespace quorlin {

class TextInput;

class TextOutput {
 public:
  static constexpr std::size_t kBlockSize = 512;

  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();  // releases the file without writing anything out

  // Opens `name` of the current directory for writing, found whatever its
  // letter case; a missing file is created with its name in capitals.
  // Raises when the file can be neither opened nor created. Only a regular
  // file has old contents to discard: a device or a pipe is written as it
  // is.
  void open(std::string_view name);

  // The same, and also raises "Path/File access error" when the file opened
  // is one of the run's inputs under another name or through a link: the
  // file `input` reads, or the entry `otherInput` of the current directory
  // (found whatever its letter case; it need not exist). A refused file is
  // released at once with nothing cut or written.
  void open(std::string_view name, const TextInput& input, std::string_view otherInput);

  // Appends the bytes of `text`, and nothing else.
  void write(std::string_view text);

  // Appends the bytes of `text`, then CR LF.
  void writeLine(std::string_view text);

  // Writes out the waiting bytes (cutting the file first if that is still
  // pending) and releases the file. Does nothing when not open. On any
  // failure the file is released before `raise`, so a second `close` finds
  // the channel closed.
  void close();

  bool isOpen() const { return file_.isOpen(); }
  const HostFile& file() const { return file_; }

 private:
  void openChecked(std::string_view name, const TextInput* input, std::string_view otherInput);
  void append(const char* data, std::size_t size);
  void writeOut(const char* data, std::size_t size);
  void cutIfPending();
  [[noreturn]] void fail(ErrorNumber number);

  HostFile file_;
  std::string name_;  // as given to `open`, for the diagnostic of a failure
  std::array<char, kBlockSize> block_{};
  std::size_t waiting_ = 0;
  bool replacePending_ = false;
};

// Closes every channel still open: the output first, so its waiting bytes
// reach the file, then the input. A failing close raises after its channel
// has been released; calling `closeAll` again goes on with the rest.
void closeAll(TextOutput& output, TextInput& input);

}  // namespace quorlin
