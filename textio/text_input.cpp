#include "textio/text_input.h"

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
#include "textio/line_bytes.h"
#include "textio/text_output.h"

namespace quorlin {
namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCr = 13;

}  // namespace

TextInput::~TextInput() { closeFile(file_); }

void TextInput::open(std::string_view name) { openChecked(name, nullptr); }

void TextInput::open(std::string_view name, const TextOutput& output) { openChecked(name, &output); }

void TextInput::openChecked(std::string_view name, const TextOutput* output) {
  close();
  name_ = name;
  HostFile opened;
  if (const ErrorNumber failed = openForReading(name, opened)) {
    raise(failed, FailureDetail{name_, FailureDetail::Step::kOpen, lastHostErrorText()});
  }
  // A host may open a directory for reading; it holds no text, and fails
  // here as the directory of that name it is.
  FileKind kind = FileKind::kRegular;
  ErrorNumber refused = kindOf(opened, kind);
  std::string why = refused ? lastHostErrorText() : std::string();
  if (!refused && kind == FileKind::kDirectory) {
    refused = kPathFileAccessError;
    why = "it is a directory";
  }
  if (!refused && output != nullptr && output->isOpen() && sameFile(opened, output->file())) {
    refused = kPathFileAccessError;
    why = "it is the file being written";
  }
  if (refused) {
    closeFile(opened);
    raise(refused, FailureDetail{name_, FailureDetail::Step::kOpen, why});
  }
  file_ = opened;
  count_ = 0;
  next_ = 0;
  ended_ = false;
  sawLf_ = false;
  sawCr_ = false;
  encoding_ = Utf8Census();
}

void TextInput::refill() {
  std::size_t got = 0;
  if (const ErrorNumber failed = readBlock(file_, block_.data(), block_.size(), got)) {
    raise(failed, FailureDetail{name_, FailureDetail::Step::kRead, lastHostErrorText()});
  }
  count_ = got;
  next_ = 0;
  if (got == 0) ended_ = true;
  encoding_.note(block_.data(), got, block_.size());
}

int TextInput::peek() {
  if (ended_) return -1;
  if (next_ == count_) {
    refill();
    if (ended_) return -1;
  }
  const unsigned char byte = block_[next_];
  if (byte == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return byte;
}

std::string TextInput::readLine() {
  std::string line;
  return std::string(readLine(line));
}

std::string_view TextInput::readLine(std::string& storage) {
  if (atEnd()) fail(kInputPastEnd);
  // Most lines lie whole in the block and end in CR LF or CR: they are
  // handed out where they stand, provided the byte after the CR is in the
  // block too, so looking at it refills nothing.
  const std::size_t run = nextLineByte(block_.data() + next_, block_.data() + count_);
  const std::size_t cr = next_ + run;
  if (cr + 1 < count_ && block_[cr] == kCr) {
    const std::string_view line(reinterpret_cast<const char*>(block_.data() + next_), run);
    next_ = block_[cr + 1] == kLf ? cr + 2 : cr + 1;
    sawCr_ = true;
    return line;
  }
  gatherLine(storage);
  return storage;
}

void TextInput::gatherLine(std::string& line) {
  line.clear();
  bool afterStoredLf = false;
  bool endedByCr = false;
  for (;;) {
    if (next_ == count_) {
      refill();
      if (ended_) break;
    }
    if (const std::size_t run = nextLineByte(block_.data() + next_, block_.data() + count_)) {
      if (line.size() + run > kMaxLine) fail(kIllegalFunctionCall, lengthOfLongLine(line.size(), afterStoredLf));
      line.append(reinterpret_cast<const char*>(block_.data() + next_), run);
      next_ += run;
      afterStoredLf = false;
      if (next_ == count_) continue;
    }
    // block_[next_] is a CR, LF, NUL or Ctrl-Z.
    const unsigned char b = block_[next_];
    if (b == kCtrlZ) {
      ended_ = true;
      break;
    }
    ++next_;
    if (b == kNul) continue;  // dropped: neither stored nor counted
    if (b == kCr) {
      sawCr_ = true;
      if (!afterStoredLf) {
        endedByCr = true;
        break;
      }
    }
    if (line.size() + 1 > kMaxLine) {
      --next_;  // b is counted again by the measure
      fail(kIllegalFunctionCall, lengthOfLongLine(line.size(), afterStoredLf));
    }
    line += static_cast<char>(b);
    afterStoredLf = b == kLf;
    sawLf_ = sawLf_ || afterStoredLf;
  }
  if (endedByCr && peek() == kLf) ++next_;
}

void TextInput::fail(ErrorNumber number, std::size_t lineLength) {
  raise(number, FailureDetail{name_, FailureDetail::Step::kRead, std::string(), lineLength});
}

std::size_t TextInput::lengthOfLongLine(std::size_t stored, bool afterStoredLf) {
  // Only on the way to the report: the rest of the line is read and counted
  // by the same rules, so the diagnostic can tell its whole length. A read
  // that fails now ends the count, and the failure already met is the one
  // reported.
  try {
    for (int b; (b = peek()) >= 0;) {
      ++next_;
      if (b == kNul) continue;
      sawCr_ = sawCr_ || b == kCr;
      if (b == kCr && !afterStoredLf) break;
      ++stored;
      afterStoredLf = b == kLf;
      sawLf_ = sawLf_ || afterStoredLf;
    }
  } catch (const FatalError&) {
  }
  return stored;
}

void TextInput::close() {
  // A reading channel has nothing to lose at its close.
  closeFile(file_);
}

}  // namespace quorlin
