#include "textio/text_output.h"

#include <cstring>
#include <utility>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/host_file.h"
#include "textio/text_input.h"

namespace quorlin {

TextOutput::~TextOutput() {
  abandon();
  closeFile(file_);
}

void TextOutput::open(std::string_view name) { openChecked(name, nullptr, {}, Destination::kInPlace); }

void TextOutput::open(std::string_view name, const TextInput& input, std::string_view otherInput) {
  openChecked(name, &input, otherInput, Destination::kInPlace);
}

void TextOutput::openFor(Destination destination, std::string_view name, const TextInput& input,
                         std::string_view otherInput, const Replacement* replacement, HostFile newFile) {
  if (destination == Destination::kReplacement) {
    // Taken over at once, so that whatever follows removes it on failure.
    if (file_.isOpen()) close();
    setDestination(destination);
    replacement_ = *replacement;
    file_ = newFile;
  }
  openChecked(name, &input, otherInput, destination);
}

void TextOutput::abandon() {
  if (destination_ != Destination::kReplacement) return;
  setDestination(Destination::kInPlace);
  quorlin::abandonReplacement(file_, replacement_);
}

void TextOutput::openChecked(std::string_view name, const TextInput* input, std::string_view otherInput,
                             Destination destination) {
  const bool inPlace = destination == Destination::kInPlace;
  if (inPlace && file_.isOpen()) close();
  if (destination == Destination::kNowhere && file_.isOpen()) close();
  name_ = name;
  examined_ = false;
  HostFile opened;
  FileKind kind = FileKind::kRegular;
  FileIdentity identity;
  ErrorNumber refused = kNoError;
  if (inPlace) {
    if (const ErrorNumber failed = openForWriting(name, opened)) {
      abandon();
      raise(failed, FailureDetail{name_, FailureDetail::Step::kOpen, lastHostErrorText()});
    }
    refused = kindOf(opened, kind, &identity);
  } else {
    bool exists = false;
    if (const ErrorNumber failed = examineForWriting(name, exists, kind, identity)) {
      abandon();
      raise(failed, FailureDetail{name_, FailureDetail::Step::kOpen, lastHostErrorText()});
    }
    if (!exists) {
      // Nothing there to refuse: the bytes go where they are meant to.
      identity_ = FileIdentity{};
      startWriting(destination);
      return;
    }
    examined_ = true;
  }
  // Nothing has been cut yet: an input reached under this name is refused
  // while it is still whole.
  std::string why = refused ? lastHostErrorText() : std::string();
  if (!refused && input != nullptr && input->isOpen() && identity == input->identity()) {
    refused = kPathFileAccessError;
    why = "it is the file being read";
  }
  if (!refused && !otherInput.empty()) {
    // A check that cannot be made refuses too: the file may be that input.
    bool names = false;
    if (const ErrorNumber unknown = namesFile(otherInput, identity, names)) {
      refused = unknown;
      why = "cannot tell whether it is " + std::string(otherInput) + ": " + lastHostErrorText();
    } else if (names) {
      refused = kPathFileAccessError;
      why = "it is " + std::string(otherInput) + ", which is read";
    }
  }
  if (refused) {
    closeFile(opened);
    examined_ = false;
    abandon();
    raise(refused, FailureDetail{name_, FailureDetail::Step::kOpen, why});
  }
  // A file examined only is still known by its identity: a Head.Ans that
  // is this file is refused, as it is on a run.
  identity_ = identity;
  if (inPlace) file_ = opened;
  startWriting(destination);
  replacePending_ = inPlace && kind == FileKind::kRegular;
}

void TextOutput::startWriting(Destination destination) {
  setDestination(destination);
  held_.clear();
  put_ = buffer_.data();
  blockEnd_ = buffer_.data() + kBlockSize;
  replacePending_ = false;
}

void TextOutput::moveToFront() { moveToFront(blockStart(), put_); }

void TextOutput::moveToFront(const char* start, const char* put) {
  const std::size_t waiting = static_cast<std::size_t>(put - start);
  std::memmove(buffer_.data(), start, waiting);
  put_ = buffer_.data() + waiting;
  blockEnd_ = buffer_.data() + kBlockSize;
}

void TextOutput::startBlock(char* start, char* put) {
  if (static_cast<std::size_t>(buffer_.data() + kBufferSize - start) < kBlockSize) {
    moveToFront(start, put);
    return;
  }
  blockEnd_ = start + kBlockSize;
  put_ = put;
}

void TextOutput::commit(std::size_t size) {
  char* const end = put_ + size;
  if (end <= blockEnd_) {
    put_ = end;
    return;
  }
  // The block fills up and goes out; the rest follows it at once when it
  // is a block or more, or else waits.
  char* const from = blockEnd_;
  const std::size_t rest = static_cast<std::size_t>(end - from);
  writeOut(blockStart(), kBlockSize);
  if (rest >= kBlockSize) {
    writeOut(from, rest);
    startBlock(end, end);
  } else {
    startBlock(from, end);
  }
}

void TextOutput::commitLineEnd(std::size_t size) {
  // A line shorter than a block passes the end of the waiting block once
  // at most, and leaves less than a block after it, with its CR LF or
  // without: it goes in one commit, its CR LF moved along with it.
  if (size + 2 < kBlockSize) {
    commit(size + 2);
    return;
  }
  // The text goes first, as a call of its own, so the blocks are written in
  // the sizes `writeLine` gives. Its commit may move the waiting bytes to
  // the front, leaving the CR LF put in behind it where they were: the line
  // end is put in again where the next bytes now go.
  commit(size);
  std::memcpy(room(2), "\r\n", 2);
  commit(2);
}

void TextOutput::passBlock() {
  writeOut(blockStart(), kBlockSize);
  blockEnd_ += kBlockSize;
}

TextOutput::LineRoom TextOutput::passLine(char* start, char* end, std::size_t size) {
  put_ = start;
  commitLine(static_cast<std::size_t>(end - start) - 2);
  return lineRoom(size);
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
  const std::size_t fill = kBlockSize - waiting();
  std::memcpy(room(fill), data, fill);
  const char* const block = blockStart();
  put_ = buffer_.data();
  blockEnd_ = buffer_.data() + kBlockSize;
  writeOut(block, kBlockSize);
  writeOut(data + fill, size - fill);
}

void TextOutput::fail(ErrorNumber number) {
  // Whatever did not reach the disk is dropped; the channel is closed now,
  // keeping what the file took, or, for a replacement, with its new file
  // removed.
  put_ = blockStart();
  FailureDetail detail{name_, FailureDetail::Step::kWrite, lastHostErrorText()};
  detail.oldKept = destination_ == Destination::kReplacement;
  abandon();
  closeFile(file_);
  raise(number, std::move(detail));
}

void TextOutput::cutIfPending() {
  if (!replacePending_) return;
  replacePending_ = false;
  if (const ErrorNumber failed = cutToZero(file_)) fail(failed);
}

void TextOutput::writeOut(const char* data, std::size_t size) {
  // One test for the file itself: nowhere, held and escaped bytes go the
  // long way.
  if (!straightOut_) [[unlikely]] {
    writeOutOtherwise(data, size);
    return;
  }
  cutIfPending();
  if (const ErrorNumber failed = writeBlock(file_, data, size)) fail(failed);
}

void TextOutput::writeOutOtherwise(const char* data, std::size_t size) {
  if (escapeByteOne_) {
    writeEscaped(data, size);
  } else {
    deliver(data, size);
  }
}

void TextOutput::deliver(const char* data, std::size_t size) {
  if (destination_ == Destination::kNowhere) return;
  if (destination_ == Destination::kHeld) {
    held_.append(data, size);
    return;
  }
  cutIfPending();
  if (const ErrorNumber failed = writeBlock(file_, data, size)) fail(failed);
}

void TextOutput::markPauseAhead(std::size_t ahead) { pauses_.push_back(writtenOut_ + waiting() + ahead); }

void TextOutput::writeEscaped(const char* data, std::size_t size) {
  std::string doubled;
  doubled.reserve(size + size / 8);
  std::size_t pause = 0;  // the first pause not yet met
  for (std::size_t k = 0; k < size; ++k) {
    doubled += data[k];
    if (data[k] != '\x01') continue;
    const std::uint64_t at = writtenOut_ + k;
    while (pause < pauses_.size() && pauses_[pause] < at) ++pause;
    doubled += pause < pauses_.size() && pauses_[pause] == at ? 'P' : 'A';
  }
  writtenOut_ += size;
  std::erase_if(pauses_, [&](std::uint64_t at) { return at < writtenOut_; });
  deliver(doubled.data(), doubled.size());
}

void TextOutput::close() {
  examined_ = false;
  if (destination_ == Destination::kHeld) {
    if (const std::size_t size = waiting(); size > 0) {
      char* const start = blockStart();
      put_ = start;
      writeOut(start, size);
    }
    setDestination(Destination::kNowhere);
    return;
  }
  if (!file_.isOpen()) return;
  cutIfPending();
  if (const std::size_t size = waiting(); size > 0) {
    char* const start = blockStart();
    put_ = start;
    writeOut(start, size);
  }
  if (destination_ == Destination::kReplacement) {
    setDestination(Destination::kInPlace);
    if (const ErrorNumber failed = finishReplacement(file_, replacement_)) {
      FailureDetail detail{name_, FailureDetail::Step::kClose, lastHostErrorText()};
      detail.oldKept = true;
      raise(failed, std::move(detail));
    }
    return;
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
