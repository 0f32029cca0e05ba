#include "textio/text_input.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
#include "textio/line_bytes.h"
#include "textio/text_output.h"

namespace quorlin {
namespace {

constexpr unsigned char kNul = 0;

}  // namespace

TextInput::~TextInput() { closeFile(file_); }

void TextInput::open(std::string_view name) { openChecked(name, nullptr, true); }

void TextInput::open(std::string_view name, const TextOutput& output) { openChecked(name, &output, true); }

void TextInput::openChecked(std::string_view name, const TextOutput* output, bool look) {
  close();
  if (name_ != name) name_ = name;  // a file opened again keeps its name
  HostFile opened;
  if (const ErrorNumber failed = openForReading(name, opened)) {
    raise(failed, FailureDetail{name_, FailureDetail::Step::kOpen, lastHostErrorText()});
  }
  identity_ = look ? refuseUnfit(opened, output) : FileIdentity{};
  file_ = opened;
  startReading(look);
}

void TextInput::reopenSame() {
  if (file_.isOpen()) close();  // most often closed already
  HostFile opened;
  if (const ErrorNumber failed = reopenForReading(name_, opened)) [[unlikely]] failHost(failed, FailureDetail::Step::kOpen);
  identity_ = FileIdentity{};
  file_ = opened;
  startReading(false);
}

void TextInput::startReading(bool look) {
  count_ = 0;
  next_ = 0;
  ended_ = false;
  sawLf_ = false;
  sawCr_ = false;
  encoding_ = Utf8Census();
  ansi_ = Cp1252Census();
  if (!look) ansi_.stop();
  firstLfLine_ = 0;
}

FileIdentity TextInput::refuseUnfit(HostFile& opened, const TextOutput* output) {
  // A host may open a directory for reading; it holds no text, and fails
  // here as the directory of that name it is. One look at the file tells
  // both; the output's identity was taken when it was opened.
  FileKind kind = FileKind::kRegular;
  FileIdentity identity;
  ErrorNumber refused = kindOf(opened, kind, &identity);
  std::string why = refused ? lastHostErrorText() : std::string();
  if (!refused && kind == FileKind::kDirectory) {
    refused = kPathFileAccessError;
    why = "it is a directory";
  }
  if (!refused && output != nullptr && output->holdsFile() && identity == output->identity()) {
    refused = kPathFileAccessError;
    why = "it is the file being written";
  }
  if (refused) {
    closeFile(opened);
    raise(refused, FailureDetail{name_, FailureDetail::Step::kOpen, why});
  }
  return identity;
}

std::size_t TextInput::readBlockUnseen() {
  std::size_t got = 0;
  if (const ErrorNumber failed = quorlin::readBlock(file_, buffer_.data() + count_, kBlockSize, got)) [[unlikely]] {
    failHost(failed, FailureDetail::Step::kRead);
  }
  count_ += got;
  if (got == 0) ended_ = true;
  return got;
}

void TextInput::readBlock() {
  const std::size_t at = count_;
  const std::size_t got = readBlockUnseen();
  if (got == 0) return;
  if (got == kBlockSize && at % kFlagWordBytes == 0) {
    // The common block: whole words of its own.
    const bool high = flagBytes(buffer_.data() + at, kBlockSize / kFlagWordBytes, kMarked, &flags_[at / kFlagWordBytes]);
    encoding_.note(buffer_.data() + at, kBlockSize, high);
    if (high) ansi_.note(buffer_.data() + at, kBlockSize, lineOfBlock(at));
    return;
  }
  flagFrom(at, got);
}

void TextInput::flagFrom(std::size_t from, std::size_t noted) {
  const std::size_t first = from / kFlagWordBytes;
  const std::size_t last = (count_ + kFlagWordBytes - 1) / kFlagWordBytes;
  // Whole words: bytes before `from` in the first are flagged again as
  // they now stand, those past count_ in the last cleared.
  const bool high = flagBytes(buffer_.data() + first * kFlagWordBytes, last - first, kMarked, &flags_[first]);
  const std::size_t used = count_ % kFlagWordBytes;
  if (used != 0) flags_[last - 1] &= (std::uint64_t{1} << used) - 1;
  // A high byte may lie outside the bytes noted: the census then only walks
  // them for nothing. A block that ends within a word is walked, so nothing
  // past count_ counts.
  if (noted != 0) {
    encoding_.note(buffer_.data() + from, noted, used != 0 || high);
    if (used != 0 || high) ansi_.note(buffer_.data() + from, noted, lineOfBlock(from));
  }
}

std::size_t TextInput::findWithin(std::size_t from, std::size_t limit, ByteMarks* marks, std::size_t base,
                                  std::size_t& marked) {
  *controls_ = controlValue_;  // not looked for on this rare road
  if (marks != nullptr) {
    marks->byte = kMarked;
    marks->count = marked;
  }
  const unsigned char* const found = findLineByte(buffer_.data() + from, buffer_.data() + limit, marks, buffer_.data() + base);
  if (marks != nullptr) marked = marks->count;
  return static_cast<std::size_t>(found - buffer_.data());
}

int TextInput::peek() {
  if (next_ == count_) {
    if (ended_) return -1;
    // Nothing read is still needed: the block goes to the front.
    next_ = 0;
    count_ = 0;
    readBlock();
    if (ended_) return -1;
  }
  const unsigned char byte = buffer_[next_];
  if (byte == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return byte;
}

std::string TextInput::readLine() { return std::string(readLine(nullptr)); }

bool TextInput::textAfterCtrlZ() {
  if (!file_.isOpen() || !ended_ || next_ >= count_ || buffer_[next_] != kCtrlZ) return false;
  auto isText = [](unsigned char b) {
    return b != kCtrlZ && b != kCr && b != kLf && b != kNul && b != ' ' && b != '\t';
  };
  // A SAUCE record (and its comment block before it), which ANSI editors
  // put after the Ctrl-Z of the files they save, is the file's own
  // description and no text of it.
  auto isSauce = [](const unsigned char* at, std::size_t size) {
    return size >= 5 && (std::memcmp(at, "SAUCE", 5) == 0 || std::memcmp(at, "COMNT", 5) == 0);
  };
  if (isSauce(buffer_.data() + next_ + 1, count_ - next_ - 1)) return false;
  for (std::size_t k = next_ + 1; k < count_; ++k) {
    if (isText(buffer_[k])) return true;
  }
  // Only a file holds a rest to read: a pipe's writer may never stop.
  FileKind kind = FileKind::kOther;
  if (kindOf(file_, kind) != kNoError || kind != FileKind::kRegular) return false;
  unsigned char rest[4096];
  bool first = next_ + 1 == count_;  // the Ctrl-Z was the last byte read
  for (;;) {
    std::size_t got = 0;
    // The reading beside the compile: the compile's own read keeps its one caller.
    if (readShownBlock(file_, rest, sizeof rest, got) != kNoError || got == 0) return false;
    if (first && isSauce(rest, got)) return false;
    first = false;
    for (std::size_t k = 0; k < got; ++k) {
      if (isText(rest[k])) return true;
    }
  }
}

std::string_view TextInput::readFirstLine() {
  std::string_view line;
  if (next_ == 0 && count_ == 0 && !ended_) {
    // The first block, as readLine's first look reads it.
    const std::size_t got = readBlockUnseen();
    const unsigned char* const bytes = buffer_.data();
    if (got == 0 || bytes[0] == kCtrlZ) {
      ended_ = true;
      fail(kInputPastEnd);
    }
    // The same bytes as the first line found so before, up to its CR, end
    // in that CR again: no line byte lies before it. Head.Ans seldom
    // changes during a run.
    const std::size_t known = firstLineSize_;
    if (known != 0 && known < got && std::memcmp(bytes, firstLine_.data(), known) == 0) {
      sawCr_ = true;
      line = {reinterpret_cast<const char*>(bytes), known - 1};
      next_ = count_;
      ended_ = true;
      return line;
    }
    const unsigned char* const end = findLineByte(bytes, bytes + got);
    const std::size_t at = static_cast<std::size_t>(end - bytes);
    if (at + 1 < got && *end == kCr) {
      sawCr_ = true;
      line = {reinterpret_cast<const char*>(bytes), at};
      std::memcpy(firstLine_.data(), bytes, at + 1);  // at + 1 < got: within a block
      firstLineSize_ = at + 1;
    } else {
      // Flagged as readBlock would have, without the censuses' look.
      flagFrom(0, 0);
      line = readLineAfterCheck(nullptr);
    }
  } else {
    line = readLine(nullptr);
  }
  next_ = count_;
  ended_ = true;
  return line;
}

// The line being read: its bytes are buffer_[start, kept), and the bytes
// from `next` on are still to be looked at. Between them lie the NUL bytes
// dropped, if any: then each run of bytes found is moved down to `kept`.
struct TextInput::LineInBuffer {
  std::size_t start;
  std::size_t kept;
  std::size_t next;
};

void TextInput::moveToFront(LineInBuffer& line) {
  // Put where the blocks after it begin a word of the flags, and flagged
  // again where they now lie.
  const std::size_t length = line.kept - line.start;
  const std::size_t unread = count_ - line.next;
  const std::size_t front = (kFlagWordBytes - (length + unread) % kFlagWordBytes) % kFlagWordBytes;
  std::memmove(buffer_.data() + front, buffer_.data() + line.start, length);
  std::memmove(buffer_.data() + front + length, buffer_.data() + line.next, unread);
  count_ = front + length + unread;
  line = {front, front + length, front + length};
  if (unread != 0) flagFrom(front + length, 0);
}

void TextInput::needText() {
  if (peek() < 0) fail(kInputPastEnd);
}

void TextInput::failLong(std::size_t next, std::size_t stored, bool afterStoredLf) {
  next_ = next;
  FailureDetail detail{name_, FailureDetail::Step::kRead, std::string()};
  detail.lineLength = lengthOfLongLine(stored, afterStoredLf, detail.lineLengthExact);
  raise(kIllegalFunctionCall, std::move(detail));
}

std::string_view TextInput::readRest(std::size_t start, std::size_t at, ByteMarks* marks) {
  if (at - start > kMaxLine) failLong(at, at - start, false);
  unsigned char* const bytes = buffer_.data();
  // Most often the line only runs on into the next block: the block is read
  // after it, and the search goes on from where it stopped. Where the
  // buffer has no room for the block, the line goes to its front first,
  // ending where a word of the flags begins; its flags are not needed again.
  while (at == count_) {
    if (ended_) break;  // the end has been read already
    if (count_ + kBlockSize > kBufferSize) {
      const std::size_t length = at - start;
      const std::size_t front = (kFlagWordBytes - length % kFlagWordBytes) % kFlagWordBytes;
      std::memmove(bytes + front, bytes + start, length);
      start = front;
      next_ = front;
      at = count_ = front + length;
    }
    readBlock();
    if (ended_) break;
    const std::size_t most = start + kMaxLine + 1;
    std::size_t marked = marks != nullptr ? marks->count : 0;
    at = most < count_ ? findWithin(at, most, marks, start, marked) : findFlagged(at, marks, start, marked);
    if (marks != nullptr) marks->count = marked;
    if (at - start > kMaxLine) failLong(at, at - start, false);
    if (at + 1 < count_ && bytes[at] == kCr) {
      next_ = bytes[at + 1] == kLf ? at + 2 : at + 1;
      sawCr_ = true;
      return {reinterpret_cast<const char*>(bytes + start), at - start};
    }
  }
  // The rest is searched as it lies, its NUL bytes dropped as it goes;
  // its control bytes are not looked for on this rare road.
  *controls_ = controlValue_;
  if (marks != nullptr) marks->byte = kMarked;
  LineInBuffer line{start, at, at};
  bool afterStoredLf = false;
  bool endedByCr = false;
  for (;;) {
    if (line.next == count_) {
      if (ended_) break;  // the end has been read already
      if (count_ + kBlockSize > kBufferSize) moveToFront(line);
      readBlock();
      if (ended_) break;
    }
    // Look no further than the byte that makes the line too long.
    const std::size_t most = line.next + (kMaxLine + 1 - (line.kept - line.start));
    const std::size_t limit = most < count_ ? most : count_;
    const unsigned char* const from = bytes + line.next;
    const unsigned char* const found =
        findLineByte(from, bytes + limit, marks, bytes + line.start + (line.next - line.kept));
    if (found != from) {
      const std::size_t run = static_cast<std::size_t>(found - from);
      if (line.kept != line.next) std::memmove(bytes + line.kept, from, run);
      line.kept += run;
      line.next += run;
      afterStoredLf = false;
      if (line.kept - line.start > kMaxLine) failLong(line.next, line.kept - line.start, false);
      if (line.next == count_) continue;
    }
    // bytes[line.next] is a CR, LF, NUL or Ctrl-Z.
    const unsigned char b = bytes[line.next];
    if (b == kCtrlZ) {
      ended_ = true;
      break;
    }
    ++line.next;
    if (b == kNul) continue;  // dropped: neither stored nor counted
    if (b == kCr) {
      sawCr_ = true;
      if (!afterStoredLf) {
        endedByCr = true;
        break;
      }
    }
    // b is counted again by the measure.
    if (line.kept - line.start + 1 > kMaxLine) failLong(line.next - 1, line.kept - line.start, afterStoredLf);
    bytes[line.kept++] = b;
    afterStoredLf = b == kLf;
    if (afterStoredLf && !sawLf_) {
      sawLf_ = true;
      firstLfLine_ = lineNumber_ != nullptr ? *lineNumber_ : 1;
    }
  }
  if (endedByCr) {
    // An LF right after the CR belongs to the line end; looking at it may
    // take the next block.
    if (line.next == count_ && !ended_) {
      if (count_ + kBlockSize > kBufferSize) moveToFront(line);
      readBlock();
    }
    if (line.next < count_ && bytes[line.next] == kLf) ++line.next;
  }
  next_ = line.next;
  return {reinterpret_cast<const char*>(bytes + line.start), line.kept - line.start};
}

void TextInput::failHost(ErrorNumber number, FailureDetail::Step step) {
  raise(number, FailureDetail{name_, step, lastHostErrorText()});
}

void TextInput::fail(ErrorNumber number) {
  raise(number, FailureDetail{name_, FailureDetail::Step::kRead, std::string()});
}

std::size_t TextInput::lengthOfLongLine(std::size_t stored, bool afterStoredLf, bool& exact) {
  // Only on the way to the report: the rest of the line is counted by the
  // same rules, so the diagnostic can tell its length. The count is bounded
  // so that the report comes at once, whatever sends the bytes: the bytes
  // already in the buffer are counted, and from a regular file the blocks
  // after them up to kLongestCounted bytes of line. A pipe or a device is
  // not read again: it may send bytes for ever and never a line end.
  //
  // Where the count stops short of the end, the line is longer than the
  // length returned: either a byte of the line past those counted has been
  // seen, or the last one counted is left out. A read that fails now ends
  // the count that way, and the failure already met is the one reported.
  FileKind kind = FileKind::kOther;
  const bool readOn = kindOf(file_, kind) == kNoError && kind == FileKind::kRegular;
  exact = false;
  try {
    for (;;) {
      if (next_ == count_ && !ended_ && !readOn) return stored - 1;
      const int b = peek();
      if (b < 0) break;
      if (b == kCr && !afterStoredLf) {
        sawCr_ = true;
        ++next_;
        break;
      }
      if (b != kNul) {
        if (stored == kLongestCounted) return stored;  // b lies past the bytes counted
        ++stored;
        afterStoredLf = b == kLf;
        sawLf_ = sawLf_ || afterStoredLf;
        sawCr_ = sawCr_ || b == kCr;
      }
      ++next_;
    }
  } catch (const FatalError&) {
    return stored - 1;
  }
  exact = true;
  return stored;
}

void TextInput::close() {
  // A reading channel has nothing to lose at its close.
  closeFile(file_);
}

bool TextInput::holdsMoreText() const {
  for (std::size_t k = next_; k < count_ && buffer_[k] != kCtrlZ; ++k) {
    if (buffer_[k] != kCr && buffer_[k] != kLf) return true;
  }
  return false;
}

}  // namespace quorlin
