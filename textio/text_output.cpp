#include "textio/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/host_error.h"
#include "textio/text_input.h"

namespace quorlin {

TextOutput::~TextOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void TextOutput::open(std::string_view name) {
  if (fd_ >= 0) close();
  const std::string path = findEntry(name).value_or(upperCased(name));
  int fd;
  do {
    // No O_TRUNC: the old contents stay until the first write-out.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raise(errorFromErrno(errno, FileOperation::kOpenForWriting));
  fd_ = fd;
  waiting_ = 0;
  replacePending_ = true;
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

void TextOutput::fail(int err) {
  const ErrorNumber number = errorFromErrno(err, FileOperation::kWrite);
  // Whatever did not reach the disk is dropped; the channel is closed now,
  // keeping what the file took.
  waiting_ = 0;
  ::close(fd_);
  fd_ = -1;
  raise(number);
}

void TextOutput::cutIfPending() {
  if (!replacePending_) return;
  replacePending_ = false;
  int rc;
  do {
    rc = ::ftruncate(fd_, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) fail(errno);
}

void TextOutput::writeOut(const char* data, std::size_t size) {
  cutIfPending();
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A disk that takes nothing more is full; a short write goes on with
    // the rest, which then meets the real cause.
    if (put == 0) fail(ENOSPC);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void TextOutput::close() {
  if (fd_ < 0) return;
  cutIfPending();
  if (waiting_ > 0) {
    const std::size_t size = waiting_;
    waiting_ = 0;
    writeOut(block_.data(), size);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) < 0 && errno != EINTR) raise(errorFromErrno(errno, FileOperation::kWrite));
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
