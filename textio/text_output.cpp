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
  ErrorNumber refused = kindOf(opened, kind);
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
  waiting_ = 0;
  replacePending_ = kind == FileKind::kRegular;
}

void TextOutput::write(std::string_view text) {
  if (waiting_ + text.size() <= kBlockSize) {
    std::memcpy(block_.data() + waiting_, text.data(), text.size());
    waiting_ += text.size();
    return;
  }
  append(text.data(), text.size());
}

void TextOutput::writeLine(std::string_view text) {
  if (waiting_ + text.size() + 2 <= kBlockSize) {
    std::memcpy(block_.data() + waiting_, text.data(), text.size());
    waiting_ += text.size();
    block_[waiting_++] = '\r';
    block_[waiting_++] = '\n';
    return;
  }
  append(text.data(), text.size());
  append("\r\n", 2);
}

void TextOutput::append(const char* data, std::size_t size) {
  while (size > 0) {
    if (waiting_ == kBlockSize) {
      writeOut(block_.data(), kBlockSize);
      waiting_ = 0;
      if (size >= kBlockSize) {
        writeOut(data, size);
        return;
      }
    }
    const std::size_t room = kBlockSize - waiting_;
    const std::size_t take = size < room ? size : room;
    std::memcpy(block_.data() + waiting_, data, take);
    waiting_ += take;
    data += take;
    size -= take;
  }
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
    writeOut(block_.data(), size);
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
