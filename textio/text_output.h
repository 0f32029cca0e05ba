// A text file written as a stream of bytes cut into lines by CR LF.
//
// Bytes go out in 512-byte blocks, exactly as given: nothing is added,
// dropped or translated and no line is ever wrapped. A call that brings the
// waiting bytes past a block writes that block, and what the call leaves
// beyond it goes out at once when it is a block or more; so the sizes the
// file is written in follow from the sizes of the calls alone, whether the
// bytes are copied in (`write`) or put in place first (`room`). The previous
// contents of the file stay until the first block is written out (or until
// `close`, if that comes first); then the file is cut to length zero, so
// once closed it holds exactly the bytes written through the channel. A file
// that is not a regular file (a device such as /dev/null, a pipe) has no
// contents to cut and is simply written.
// The bytes may go elsewhere instead (`Destination`): nowhere, for a check
// of the compile, or into a new file that takes the file's place in one
// step at `close`. The blocks are the same either way.
// Every failure ends the run through `raise` (textio/fatal_error.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/buffer_sizes.h"
#include "textio/error_messages.h"
#include "textio/host_file.h"

namespace quorlin {

class TextInput;

class TextOutput {
 public:
  static constexpr std::size_t kBlockSize = 512;
  // The most room one call may ask for (see `room`).
  static constexpr std::size_t kMostRoom = 40 * 1024;
  // The bytes the buffer holds: the waiting block, the room for a line
  // built in place, and the blocks written out as the waiting one moves on.
  static constexpr std::size_t kBufferSize = kSmallBuffers ? kMostRoom + 2 * kBlockSize : 96 * 1024;
  static_assert(kBufferSize >= kMostRoom + kBlockSize, "room asked for fits once the waiting bytes are at the front");
  // The bytes past the room asked for, or past the end of a LineRoom, that
  // may be written over: scratch, for copies made in fixed-size moves that
  // run on past the bytes they mean to put. Nothing counts them as written.
  static constexpr std::size_t kOverrun = 64;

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
  // (found whatever its letter case; it need not exist). When whether it is
  // `otherInput` cannot be told (that name is not there as written and the
  // directory cannot be listed), raises the error that failure maps to. A
  // refused file is released at once with nothing cut or written.
  void open(std::string_view name, const TextInput& input, std::string_view otherInput);

  // Where the bytes of the open channel go.
  enum class Destination {
    kInPlace,      // into the file itself, as told above
    kNowhere,      // nowhere: nothing is created, cut or written
    kReplacement,  // into the new file of a Replacement (textio/host_file.h)
    kHeld,         // kept in memory (`held`), for writing in place once the run is known to succeed
  };

  // Opens `name` as `open` does, with the same refusals, for another
  // destination. The file itself is only examined, never opened: it is
  // refused as `open` would refuse it (and the failures `open` would meet
  // are raised as `open` raises them), and never created, cut or written. With
  // kReplacement, the bytes go to `newFile`, the open new file of
  // `replacement`, which `close` flushes and renames over the file; after
  // any failure, or `abandon`, the new file is removed and the file stays
  // as it was. A refusal abandons the replacement too.
  void openFor(Destination destination, std::string_view name, const TextInput& input,
               std::string_view otherInput, const Replacement* replacement = nullptr, HostFile newFile = {});

  // For a board that reads byte 1 and the byte after it as one code of its
  // own (Synchronet's Ctrl-A): from now on every byte 1 goes out as byte 1
  // and 'A', which that board shows as the byte itself, except the pauses
  // marked by `markPauseAhead`, which go out as byte 1 and 'P'. The bytes are
  // counted as written before they are doubled so: blocks, rooms and
  // offsets are those of the bytes put in.
  void escapeByteOne() {
    escapeByteOne_ = true;
    setDestination(destination_);
  }
  bool escapesByteOne() const { return escapeByteOne_; }
  // Back to every byte as it is (for bytes escaped already).
  void keepByteOne() {
    escapeByteOne_ = false;
    setDestination(destination_);
  }
  // The byte 1 that will be put in `ahead` bytes after the end of what has
  // been put in so far (0: the next byte) is a pause. Marked before it is
  // put in, so that it is known whichever call writes it out.
  void markPauseAhead(std::size_t ahead);

  // Ends a channel whose run has failed without putting anything in place:
  // a replacement's new file is closed and removed. Does nothing for any
  // other destination, whose `close` still follows.
  void abandon();

  // Appends the bytes of `text`, and nothing else.
  void write(std::string_view text);

  // Appends the bytes of `text`, then CR LF.
  void writeLine(std::string_view text);

  // The place where the next bytes go, with room for `size` of them (at
  // most kMostRoom): a line can be built where it will be written. Valid
  // until the next call on the channel; nothing counts as written before
  // `commit` or `commitLine`.
  char* room(std::size_t size) {
    if (size > static_cast<std::size_t>(buffer_.data() + kBufferSize - put_)) moveToFront();
    return put_;
  }

  // Appends the first `size` bytes of the room, as `write` would.
  void commit(std::size_t size);

  // Appends the first `size` bytes of the room, then CR LF, as `writeLine`
  // would; the room must have had space for size + 2. Folded into its
  // callers always: it ends nearly every line.
  [[gnu::always_inline]] void commitLine(std::size_t size) {
    // Read before the CR LF goes in, which could be taken to change any
    // member.
    char* const end = put_ + size + 2;
    char* const blockEnd = blockEnd_;
    std::memcpy(end - 2, "\r\n", 2);
    if (end <= blockEnd) {
      put_ = end;
      return;
    }
    commitLineEnd(size);
  }

  // The room left in the waiting block: from `put` up to `end`. Bytes put
  // there one line after another (moving `put` on past them) count as
  // written at `endLines`, exactly as if each had gone through `room` and
  // `commitLine`; that must come before any other call on the channel. A
  // run of short lines is then put in place with no call on the channel
  // for each, and nothing is written out while they fit.
  struct LineRoom {
    char* put;
    char* end;
  };
  LineRoom lineRoom() { return {put_, blockEnd_}; }
  void endLines(const LineRoom& lines) { put_ = lines.put; }
  // The same with at least `size` bytes (at most kMostRoom) from its `put`
  // to roomEnd(), for lines put past its `end`: the waiting bytes move to
  // the front of the buffer when there is less, and only then.
  LineRoom lineRoom(std::size_t size) {
    room(size);
    return lineRoom();
  }
  // Where the room of the buffer ends (TextOutput::kOverrun bytes past it
  // may be written over too).
  char* roomEnd() { return buffer_.data() + kBufferSize; }
  // For lines put past the end of a LineRoom, one after another, before
  // `endLines`: writes out the waiting block, which a line put after it
  // has passed the end of, exactly as that line's commitLine would have,
  // and makes the next block the waiting one, where it lies. Lines put so
  // far from the waiting bytes on stay where they are. The next block must
  // end within the buffer, which it does for the lines of a LineRoom from
  // lineRoom(size) while they end, with their CR LF, no further than
  // size - kBlockSize bytes past its `put`.
  void passBlock();
  // Counts the lines put before `start` as written (as `endLines`), then
  // one more, from `start` up to `end`, its CR LF the last two bytes, which
  // may pass the end of the waiting block by a block or more: exactly as
  // if it had gone through `room` and `commitLine`. Then the room for the
  // lines after it, as lineRoom(size).
  LineRoom passLine(char* start, char* end, std::size_t size);

  // Writes out the waiting bytes (cutting the file first if that is still
  // pending) and releases the file. Does nothing when not open. On any
  // failure the file is released before `raise`, so a second `close` finds
  // the channel closed.
  void close();

  bool isOpen() const { return file_.isOpen(); }
  // Whether the channel stands for a file whose identity it holds: open,
  // or examined for another destination.
  bool holdsFile() const { return file_.isOpen() || examined_; }
  // With kHeld, the bytes written through the channel so far.
  const std::string& held() const { return held_; }
  std::string takeHeld() { return std::move(held_); }
  const HostFile& file() const { return file_; }
  // Which file of the host is open, as found when it was opened.
  const FileIdentity& identity() const { return identity_; }

 private:
  void openChecked(std::string_view name, const TextInput* input, std::string_view otherInput,
                   Destination destination);
  // The buffer emptied for the bytes going to `destination`.
  void startWriting(Destination destination);
  void moveToFront();
  // commitLine for a line that passes the end of the waiting block.
  void commitLineEnd(std::size_t size);
  // The bytes from `start` up to `put` made the waiting bytes, at the front.
  void moveToFront(const char* start, const char* put);
  char* blockStart() const { return blockEnd_ - kBlockSize; }
  std::size_t waiting() const { return static_cast<std::size_t>(put_ - blockStart()); }
  // Makes `start` where the waiting bytes begin and `put` where they end,
  // both moved to the front unless a whole block fits from `start` on.
  void startBlock(char* start, char* put);
  void appendLarge(const char* data, std::size_t size);
  void writeOut(const char* data, std::size_t size);
  void cutIfPending();
  [[noreturn]] void fail(ErrorNumber number);

  // The waiting bytes lie from blockStart() up to put_, at most a block; a
  // block written out moves the two on instead of moving the bytes, and
  // they are moved to the front only when the room asked for would run past
  // the end, or when a whole block would no longer fit.

  HostFile file_;
  std::string name_;  // as given to `open`, for the diagnostic of a failure
  FileIdentity identity_;
  // Not cleared: only bytes put in are written. The kOverrun bytes past the
  // end are scratch only.
  std::array<char, kBufferSize + kOverrun> buffer_;
  char* put_ = buffer_.data();                    // where the next byte goes
  char* blockEnd_ = buffer_.data() + kBlockSize;  // where the waiting block is full: never past the buffer
  bool replacePending_ = false;
  Destination destination_ = Destination::kInPlace;
  Replacement replacement_;  // with kReplacement: the new file's paths
  bool examined_ = false;    // an existing file examined for another destination
  // With escapeByteOne: the bytes put in that have gone to writeOut, and
  // where among all bytes put in the pauses not yet written out lie.
  bool escapeByteOne_ = false;
  // Whether the bytes go to the file as they are: in place or into a
  // replacement's new file, not escaped.
  bool straightOut_ = true;
  void setDestination(Destination destination) {
    destination_ = destination;
    straightOut_ = !escapeByteOne_ && (destination == Destination::kInPlace || destination == Destination::kReplacement);
  }
  std::uint64_t writtenOut_ = 0;
  std::vector<std::uint64_t> pauses_;
  // writeOut for bytes that do not go straight to the file: kept out of
  // the common road.
  [[gnu::noinline]] void writeOutOtherwise(const char* data, std::size_t size);
  void writeEscaped(const char* data, std::size_t size);
  void deliver(const char* data, std::size_t size);
  std::string held_;         // with kHeld: the bytes written
};

// Closes every channel still open: the output first, so its waiting bytes
// reach the file, then the input. A failing close raises after its channel
// has been released; calling `closeAll` again goes on with the rest.
void closeAll(TextOutput& output, TextInput& input);

}  // namespace quorlin
