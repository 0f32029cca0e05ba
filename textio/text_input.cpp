#include "textio/text_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/host_error.h"

namespace quorlin {
namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCr = 13;
constexpr unsigned char kCtrlZ = 26;

}  // namespace

TextInput::~TextInput() {
  if (fd_ >= 0) ::close(fd_);
}

void TextInput::open(std::string_view name) {
  close();
  const std::string path = findEntry(name).value_or(std::string(name));
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raise(errorFromErrno(errno, FileOperation::kOpenForReading));
  fd_ = fd;
  count_ = 0;
  next_ = 0;
  ended_ = false;
}

void TextInput::refill() {
  ssize_t got;
  do {
    got = ::read(fd_, block_.data(), block_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) raise(errorFromErrno(errno, FileOperation::kRead));
  count_ = static_cast<std::size_t>(got);
  next_ = 0;
  if (got == 0) ended_ = true;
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

bool TextInput::atEnd() { return peek() < 0; }

std::string TextInput::readLine() {
  if (peek() < 0) raise(kInputPastEnd);
  std::string line;
  bool afterStoredLf = false;
  bool endedByCr = false;
  for (;;) {
    if (ended_) break;
    if (next_ == count_) {
      refill();
      if (ended_) break;
    }
    // Take the plain bytes of this block in one run.
    std::size_t run = next_;
    while (run < count_) {
      const unsigned char b = block_[run];
      if (b == kCr || b == kLf || b == kNul || b == kCtrlZ) break;
      ++run;
    }
    if (run > next_) {
      if (line.size() + (run - next_) > kMaxLine) raise(kIllegalFunctionCall);
      line.append(reinterpret_cast<const char*>(block_.data() + next_), run - next_);
      next_ = run;
      afterStoredLf = false;
      continue;
    }
    const unsigned char b = block_[next_];
    if (b == kCtrlZ) {
      ended_ = true;
      break;
    }
    ++next_;
    if (b == kNul) continue;  // dropped: neither stored nor counted
    if (b == kCr && !afterStoredLf) {
      endedByCr = true;
      break;
    }
    if (line.size() + 1 > kMaxLine) raise(kIllegalFunctionCall);
    line += static_cast<char>(b);
    afterStoredLf = b == kLf;
  }
  if (endedByCr && peek() == kLf) ++next_;
  return line;
}

void TextInput::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace quorlin
