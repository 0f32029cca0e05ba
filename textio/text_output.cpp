#include "textio/text_output.h"

#include <cstring>
#include <utility>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
#include "textio/text_input.h"

namespace quorlin {

TextOutput::~TextOutput() { closeFile(file_); }

void TextOutput::open(std::string_view name) { openChecked(name, nullptr, {}); }

void TextOutput::open(std::string_view name, const TextInput& input, std::string_view otherInput) {
  openChecked(name, &input, otherInput);
}

void TextOutput::openChecked(std::string_view name, const TextInput* input, std::string_view otherInput) {
  if (file_.isOpen()) close();
  name_ = name;
  HostFile opened;
  if (const ErrorNumber failed = openForWriting(name, opened)) {
    raise(failed, FailureDetail{name_, FailureDetail::Step::kOpen, lastHostErrorText()});
  }
  // Nothing has been cut yet: an input reached under this name is refused
  // while it is still whole.
  FileKind kind = FileKind::kRegular;
  FileIdentity identity;
  ErrorNumber refused = kindOf(opened, kind, &identity);
  std::string why = refused ? lastHostErrorText() : std::string();
  if (!refused && input != nullptr && input->isOpen() && sameFile(opened, input->file())) {
    refused = kPathFileAccessError;
    why = "it is the file being read";
  }
  if (!refused && !otherInput.empty() && namesFile(otherInput, opened)) {
    refused = kPathFileAccessError;
    why = "it is " + std::string(otherInput) + ", which is read";
  }
  if (refused) {
    closeFile(opened);
    raise(refused, FailureDetail{name_, FailureDetail::Step::kOpen, why});
  }
  file_ = opened;
  identity_ = identity;
  first_ = 0;
  waiting_ = 0;
  replacePending_ = kind == FileKind::kRegular;
}

void TextOutput::moveToFront() {
  std::memmove(buffer_.data(), buffer_.data() + first_, waiting_);
  first_ = 0;
}

void TextOutput::commit(std::size_t size) {
  if (waiting_ + size <= kBlockSize) {
    waiting_ += size;
    return;
  }
  // The block fills up and goes out; the rest follows it at once when it
  // is a block or more, or else waits.
  const std::size_t rest = waiting_ + size - kBlockSize;
  const std::size_t block = first_;
  first_ += kBlockSize;
  waiting_ = 0;
  writeOut(buffer_.data() + block, kBlockSize);
  if (rest >= kBlockSize) {
    const std::size_t from = first_;
    first_ += rest;
    writeOut(buffer_.data() + from, rest);
  } else {
    waiting_ = rest;
  }
}

void TextOutput::write(std::string_view text) {
  if (text.size() > kMostRoom) {
    appendLarge(text.data(), text.size());
    return;
  }
  std::memcpy(room(text.size()), text.data(), text.size());
  commit(text.size());
}

void TextOutput::writeLine(std::string_view text) {
  if (text.size() > kMostRoom - 2) {
    appendLarge(text.data(), text.size());
    write("\r\n");
    return;
  }
  std::memcpy(room(text.size() + 2), text.data(), text.size());
  commitLine(text.size());
}

void TextOutput::appendLarge(const char* data, std::size_t size) {
  // More than the room holds, and so more than two blocks: the block is
  // filled from the text and goes out, then the rest of the text straight
  // from where it lies.
  const std::size_t fill = kBlockSize - waiting_;
  std::memcpy(room(fill), data, fill);
  const std::size_t block = first_;
  first_ = 0;
  waiting_ = 0;
  writeOut(buffer_.data() + block, kBlockSize);
  writeOut(data + fill, size - fill);
}

void TextOutput::fail(ErrorNumber number) {
  // Whatever did not reach the disk is dropped; the channel is closed now,
  // keeping what the file took.
  waiting_ = 0;
  FailureDetail detail{name_, FailureDetail::Step::kWrite, lastHostErrorText()};
  closeFile(file_);
  raise(number, std::move(detail));
}

void TextOutput::cutIfPending() {
  if (!replacePending_) return;
  replacePending_ = false;
  if (const ErrorNumber failed = cutToZero(file_)) fail(failed);
}

void TextOutput::writeOut(const char* data, std::size_t size) {
  cutIfPending();
  if (const ErrorNumber failed = writeBlock(file_, data, size)) fail(failed);
}

void TextOutput::close() {
  if (!file_.isOpen()) return;
  cutIfPending();
  if (waiting_ > 0) {
    const std::size_t size = waiting_;
    waiting_ = 0;
    writeOut(buffer_.data() + first_, size);
  }
  if (const ErrorNumber failed = closeFile(file_)) {
    raise(failed, FailureDetail{name_, FailureDetail::Step::kClose, lastHostErrorText()});
  }
}

void closeAll(TextOutput& output, TextInput& input) {
  // Release the input whatever happens to the output, then report.
  struct CloseInput {
    TextInput& input;
    ~CloseInput() { input.close(); }
  } closeInput{input};
  output.close();
}

}  // namespace quorlin
