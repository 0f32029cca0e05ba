#include "textio/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/host_error.h"
#include "textio/text_input.h"

namespace quorlin {

TextOutput::~TextOutput() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

int openWithRetry(const std::string& path, int flags) {
  int fd;
  do {
    // No O_TRUNC: the old contents stay until the first write-out.
    fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

void TextOutput::open(std::string_view name) {
  if (fd_ >= 0) close();
  // An existing file is opened, never created: a name that is a symbolic
  // link to nothing fails as a path that cannot be found, instead of making
  // a file wherever the link points. Only a name not there at all is
  // created, in capitals, and only if it is still not there.
  int fd = openWithRetry(std::string(name), 0);
  if (fd < 0 && errno == ENOENT) {
    if (const std::optional<std::string> found = findEntry(name)) {
      fd = openWithRetry(*found, 0);
    } else {
      const std::string created = upperCased(name);
      fd = openWithRetry(created, O_CREAT | O_EXCL);
      if (fd < 0 && errno == EEXIST) fd = openWithRetry(created, 0);
    }
  }
  if (fd < 0) raise(errorFromErrno(errno, FileOperation::kOpenForWriting));
  fd_ = fd;
  waiting_ = 0;
  replacePending_ = true;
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
