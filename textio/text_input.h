// A text file read line by line, the DOS way.
//
// Bytes come from the file in reads of 512-byte blocks, each read only when
// the bytes before it are used up, into a buffer with room for the longest
// line beside a block: a line that runs across blocks is still handed out
// where it lies, never gathered. A line ends at
// CR LF or at a CR alone; an LF alone stays in the line, and so does a CR
// directly after an LF of the line; NUL bytes are dropped; a Ctrl-Z byte, or
// the physical end of the file, ends the text for good. Every failure ends
// the run through `raise` (textio/fatal_error.h); nothing here returns an
// error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/buffer_sizes.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
#include "textio/line_bytes.h"
#include "textio/cp1252_census.h"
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
  static constexpr unsigned char kLf = 10;
  static constexpr unsigned char kCr = 13;
  // The byte whose offsets in a line `readLine` notes fastest.
  static constexpr unsigned char kMarked = '[';
  // The bytes past those read that may be read, of any value: copies made
  // in moves of fixed size may run on into them.
  static constexpr std::size_t kOverread = 64;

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

  // Opens `name` again after an `open` of it in this run has found it fit
  // to read, without looking at it once more: a file opened for every
  // article would cost that look every time. A directory put there since
  // fails at its first read with the same "Path/File access error".
  // The name is the one of the last `open` most often: it is then handed
  // to the host as it is kept, with nothing else to set up again.
  void reopen(std::string_view name) {
    // memcmp itself: string_view's compare is not always inlined, and would
    // cost a call of its own for every article.
    if (name.size() == name_.size() && std::memcmp(name.data(), name_.data(), name.size()) == 0) {
      reopenSame();
    } else {
      openChecked(name, nullptr, false);
    }
  }

  // True when no byte of text is left. Looks at one byte without taking it.
  // (Bytes read before the physical end was met are text still; a Ctrl-Z
  // that ended the text stands at next_.)
  bool atEnd() {
    if (next_ < count_ && buffer_[next_] != kCtrlZ) return false;
    return peek() < 0;
  }

  // The next line, without its line end. Raises "Input past end of file"
  // when no byte of text is left.
  std::string readLine();

  // The same, without a copy: the line where it lies in the channel's
  // buffer, valid until the next call on this channel. With `marks`, the
  // offsets in the line of every kMarked byte ("[") are noted there too,
  // whatever marks->byte says, found with the line's end.
  // Inline, for the common line: it runs for every line of the news.
  std::string_view readLine(ByteMarks* marks) {
    if (next_ >= count_ || buffer_[next_] == kCtrlZ) needText();
    return readLineAfterCheck(marks);
  }

  // The same, right after atEnd() has returned false, which has made sure
  // of a byte of text already: the loop over a whole file tests once a line.
  std::string_view readLineAfterCheck(ByteMarks* marks) {
    // Most lines lie whole in the buffer and end in CR LF or CR: the flags
    // of the buffer lead to the CR, and the line is handed out where it
    // stands, provided the byte after the CR has been read too.
    const std::size_t start = next_;
    const std::size_t most = start + kMaxLine + 1;
    std::size_t marked = 0;
    const std::size_t at =
        most < count_ ? findWithin(start, most, marks, start, marked) : findFlagged(start, marks, start, marked);
    if (marks != nullptr) marks->count = marked;
    if (at + 1 < count_ && buffer_[at] == kCr) {
      next_ = buffer_[at + 1] == kLf ? at + 2 : at + 1;
      sawCr_ = true;
      return {reinterpret_cast<const char*>(buffer_.data() + start), at - start};
    }
    return readRest(start, at, marks);
  }

  // For a walk over the lines that follow made outside the channel
  // (news/line_run.h): the bytes read so far and their
  // flags, valid until the next call on the channel. The flags are kept
  // for the bytes from position() to `count`; those past `count` in its
  // word are clear, and no word after that one may be looked at. The
  // kOverread bytes past `count` may be read, of any value.
  struct Window {
    const unsigned char* bytes;
    const std::uint64_t* flags;
    std::size_t count;
  };
  Window window() const { return {buffer_.data(), flags_.data(), count_}; }
  // Where the next line begins.
  std::size_t position() const { return next_; }
  // Whether the end of the file or a Ctrl-Z has been met: no block is read
  // any more.
  bool ended() const { return ended_; }
  // Whether the bytes read past the lines taken hold more than line ends
  // before a Ctrl-Z: text of a line after them. Reads nothing: bytes of the
  // file not read yet are not looked at.
  [[gnu::noinline]] bool holdsMoreText() const;
  // Takes the lines up to `next`, each ended by a CR whose next byte has
  // been read, and holding no flagged byte but the "[" bytes: lines that
  // readLine would deliver the same, with nothing to tell of them.
  void takeLinesTo(std::size_t next) {
    if (next == next_) return;
    next_ = next;
    sawCr_ = true;
  }
  // Whether the block after the bytes read can be read for the line from
  // `start`, the next to be taken, where it lies: the buffer has room for
  // the block, and the line cannot grow past the longest with it.
  bool mayReadOnFor(std::size_t start) const {
    return !ended_ && count_ + kBlockSize <= kBufferSize && count_ + kBlockSize <= start + kMaxLine;
  }
  // Takes the lines before `start` and reads that block, as readLine would
  // read it for that line; the window keeps its bytes and flags where they
  // were, with `count` grown.
  void readOnFor(std::size_t start) {
    takeLinesTo(start);
    readBlock();
  }

  // The first line of the file that `reopen` has just opened, as readLine
  // would deliver it, for a file read only for that line: the channel then
  // reads as ended. When the first block holds the line whole, ended by a
  // CR whose next byte it holds too, the line is found in the bytes as they
  // lie, with nothing flagged or told to the censuses; any other line is
  // read the way readLine reads it. Raises as readLine does.
  std::string_view readFirstLine();

  // Releases the file. Closing a channel that is not open does nothing.
  void close();

  bool isOpen() const { return file_.isOpen(); }
  // After the last line: whether a Ctrl-Z ended the text with more text
  // after it (any byte but Ctrl-Z, CR, LF, NUL, space and tab), which no
  // line ever holds. Reads a regular file on to its physical end to tell
  // (of a pipe, only what has been read): only for a run that wants to
  // know what it lost. False when the text ended at the physical end, or
  // the rest cannot be read.
  bool textAfterCtrlZ();

  // Whether the lines read so far stored an LF, and whether they met a CR
  // (as a line end, or stored after an LF): an LF with no CR at all is a
  // file with Unix line ends, which reads as one line.
  bool sawLf() const { return sawLf_; }
  bool sawCr() const { return sawCr_; }

  // Whether the bytes read so far are UTF-8 rather than code page 437,
  // told from each block as it comes in.
  const Utf8Census& encoding() const { return encoding_; }
  // Whether they look like Windows-1252 rather than code page 437; only the
  // bytes read after an `open`, not a `reopen`, are looked at.
  const Cp1252Census& ansi() const { return ansi_; }

  // Where the caller keeps its count of the lines read, which is the number
  // of the line being read while `readLine` reads it and the number of the
  // last line read while `atEnd` looks: the findings below name lines by
  // it. Without it they take the first line for every one. `lineNumber`
  // outlives the channel's reading.
  void numberLinesBy(const std::size_t& lineNumber) { lineNumber_ = &lineNumber; }

  // The line where an LF was first stored; 0 while none was.
  std::size_t firstLfLine() const { return firstLfLine_; }

  // Where to tell that a line read may hold a control byte besides its
  // line end (a tab, an escape), whose width on screen is then not its
  // count of bytes: `flag` is set to `value` then, and the caller clears
  // it. Told where a line's bytes are looked at anyway, and always on the
  // rare roads that do not look. `flag` outlives the channel's reading.
  void flagControlsIn(std::size_t& flag, std::size_t value) {
    controls_ = &flag;
    controlValue_ = value;
  }

  const HostFile& file() const { return file_; }
  // Which file of the host is open, as `open` found it; after `reopen`,
  // which does not look, none.
  const FileIdentity& identity() const { return identity_; }

 private:
  // Opens `name`; with `look`, refuses a directory, and, when given, the
  // file `output` writes.
  void openChecked(std::string_view name, const TextOutput* output, bool look);
  // reopen for the name kept in name_.
  void reopenSame();
  // The state of a channel just opened; with `look`, its bytes are shown
  // to the Windows-1252 census too.
  void startReading(bool look);
  // Raises, releasing `opened`, when it is a directory or the file `output`
  // (when given) writes; otherwise which file it is.
  FileIdentity refuseUnfit(HostFile& opened, const TextOutput* output);

  // The first line byte in buffer_[from, count_), or count_ when there is
  // none, found in the flags; every kMarked byte on the way is noted in
  // `marks` (when given) as its offset from `base`, at marks->at[marked],
  // `marked` counting on. `from` lies before count_, and the line from
  // `base` to count_ is no longer than a line may be.
  std::size_t findFlagged(std::size_t from, ByteMarks* marks, std::size_t base, std::size_t& marked) {
    std::size_t word = from / kFlagWordBytes;
    std::size_t first = from - from % kFlagWordBytes;  // the byte of bit 0 of the word
    std::uint64_t bits = flags_[word] & (~std::uint64_t{0} << from % kFlagWordBytes);
    for (;;) {
      while (bits == 0) {
        first += kFlagWordBytes;
        if (first >= count_) return count_;  // no flag is set past count_
        bits = flags_[++word];
      }
      const std::size_t at = first + static_cast<std::size_t>(__builtin_ctzll(bits));
      // A CR first: it ends nearly every line. A flagged byte of 32 or more
      // is the marked one.
      const unsigned char b = buffer_[at];
      if (b == kCr) return at;
      if (b > 31) {
        if (marks != nullptr) marks->at[marked++] = static_cast<std::uint16_t>(at - base);
      } else if (isLineByte(b)) {
        return at;
      } else {
        *controls_ = controlValue_;
      }
      bits &= bits - 1;
    }
  }
  // The same up to `limit`, before count_, for a line that could pass the
  // longest line before count_: its bytes searched as they lie.
  std::size_t findWithin(std::size_t from, std::size_t limit, ByteMarks* marks, std::size_t base,
                         std::size_t& marked);
  // Flags the bytes of buffer_[from, count_) and clears the flags past
  // count_ in its word; the census is told of a byte above 127 among the
  // `noted` bytes from `from` on (a block just read).
  void flagFrom(std::size_t from, std::size_t noted);

  // The line that the block read at `at` begins in: a block read when
  // nothing unread is left begins the line after the last one read.
  std::size_t lineOfBlock(std::size_t at) const {
    return lineNumber_ == nullptr ? 1 : *lineNumber_ + (next_ == at ? 1 : 0);
  }

  // The next byte of text (0-255) without taking it, or -1 at the end.
  int peek();
  // Reads the next block after the valid bytes; a read of nothing sets the
  // end flag.
  void readBlock();
  // The same without flagging the block or telling the censuses of it:
  // the bytes read.
  std::size_t readBlockUnseen();
  // Moves the bytes of the line being read to the front of the buffer, with
  // the unread bytes after them, closing the gaps of the NUL bytes dropped.
  struct LineInBuffer;
  void moveToFront(LineInBuffer& line);
  // The rest of a line that the first search did not finish: one that
  // runs past the bytes read so far, holds an LF or a NUL, or ends the text.
  // `at` is where the first search stopped.
  [[gnu::noinline]] std::string_view readRest(std::size_t start, std::size_t at, ByteMarks* marks);
  // Raises "Input past end of file" unless a byte of text is left.
  void needText();
  [[noreturn]] void fail(ErrorNumber number);
  // The same for a call on the host that failed at `step`, with the host's
  // words for it. Out of line: the calls made for every block and every
  // article are kept free of the report's making.
  [[noreturn, gnu::noinline, gnu::cold]] void failHost(ErrorNumber number, FailureDetail::Step step);
  // Raises "Illegal function call" for a line too long, its length counted
  // for the diagnostic: `stored` bytes of it kept so far, the rest from
  // index `next` on.
  [[noreturn]] void failLong(std::size_t next, std::size_t stored, bool afterStoredLf);
  // The length of that line, as far as it is counted; `exact` false when
  // the count stopped short of its end, the line being longer than that.
  std::size_t lengthOfLongLine(std::size_t stored, bool afterStoredLf, bool& exact);
  // The most of a line too long that is counted, read on from a regular
  // file: the report waits for no more.
  static constexpr std::size_t kLongestCounted = std::size_t{1} << 20;

  // Room for the longest line, the NUL bytes dropped from it up to a block,
  // the block after it, and the bytes skipped to keep blocks aligned.
  static constexpr std::size_t kLeastBuffer = kMaxLine + 3 * kBlockSize + kFlagWordBytes;
  static constexpr std::size_t kBufferSize =
      kSmallBuffers ? (kLeastBuffer + kFlagWordBytes - 1) / kFlagWordBytes * kFlagWordBytes : 64 * 1024;
  static_assert(kBufferSize >= kLeastBuffer);
  static_assert(kBufferSize % kFlagWordBytes == 0);

  HostFile file_;
  std::string name_;  // as given to `open`, for the diagnostic of a failure
  // The first line readFirstLine last found in the bytes as they lie, with
  // the CR that ended it: its first firstLineSize_ bytes (none before).
  std::array<unsigned char, kBlockSize> firstLine_;
  std::size_t firstLineSize_ = 0;
  FileIdentity identity_;
  // Not cleared: only bytes read are looked at, but for the kOverread
  // bytes past a plain line, which may be copied on with it and are then
  // written over.
  alignas(kFlagWordBytes) std::array<unsigned char, kBufferSize + kOverread> buffer_;
  // The flags of buffer_ (textio/line_bytes.h), kept for the bytes from
  // next_ to count_; those of the bytes past count_ in its word are clear.
  std::array<std::uint64_t, kBufferSize / kFlagWordBytes> flags_;
  std::size_t count_ = 0;  // bytes of buffer_ read so far
  std::size_t next_ = 0;   // position of the next unread byte
  bool ended_ = false;     // the physical end or a Ctrl-Z has been met
  bool sawLf_ = false;     // an LF was stored in a line
  bool sawCr_ = false;     // a CR ended a line or was stored
  Utf8Census encoding_;    // of the blocks read
  Cp1252Census ansi_;      // of the same
  const std::size_t* lineNumber_ = nullptr;  // the caller's count of lines read
  std::size_t firstLfLine_ = 0;              // where an LF was first stored
  std::size_t unwatchedControls_ = 0;
  std::size_t* controls_ = &unwatchedControls_;  // set to controlValue_ when a line may hold a control byte
  std::size_t controlValue_ = 1;
};

}  // namespace quorlin
