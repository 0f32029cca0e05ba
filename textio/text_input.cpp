#include "textio/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"
#include "textio/host_error.h"
#include "textio/line_bytes.h"

namespace quorlin {
namespace {

constexpr unsigned char kNul = 0;
constexpr unsigned char kLf = 10;
constexpr unsigned char kCr = 13;

}  // namespace

TextInput::~TextInput() {
  if (fd_ >= 0) ::close(fd_);
}

void TextInput::open(std::string_view name) {
  close();
  auto openForReading = [](const std::string& path) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
  };
  // The name as written is the one the directory search would prefer, so
  // it is tried first; only a name that is not there sends us looking.
  int fd = openForReading(std::string(name));
  int err = errno;
  if (fd < 0 && err == ENOENT) {
    if (const std::optional<std::string> found = findEntry(name)) {
      fd = openForReading(*found);
      err = errno;
    }
  }
  if (fd < 0) {
    // The current directory itself may be gone: then the path, not the
    // file, cannot be found.
    struct stat here {};
    if (err == ENOENT && ::stat(".", &here) == 0 && here.st_nlink == 0) raise(kPathNotFound);
    raise(errorFromErrno(err, FileOperation::kOpenForReading));
  }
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

std::string TextInput::readLine() {
  std::string line;
  return std::string(readLine(line));
}

std::string_view TextInput::readLine(std::string& storage) {
  if (peek() < 0) raise(kInputPastEnd);
  // Most lines lie whole in the block and end in CR LF or CR: they are
  // handed out where they stand, provided the byte after the CR is in the
  // block too, so looking at it refills nothing.
  const std::size_t run = nextLineByte(block_.data() + next_, block_.data() + count_);
  const std::size_t cr = next_ + run;
  if (cr + 1 < count_ && block_[cr] == kCr) {
    const std::string_view line(reinterpret_cast<const char*>(block_.data() + next_), run);
    next_ = block_[cr + 1] == kLf ? cr + 2 : cr + 1;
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
      if (line.size() + run > kMaxLine) raise(kIllegalFunctionCall);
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
    if (b == kCr && !afterStoredLf) {
      endedByCr = true;
      break;
    }
    if (line.size() + 1 > kMaxLine) raise(kIllegalFunctionCall);
    line += static_cast<char>(b);
    afterStoredLf = b == kLf;
  }
  if (endedByCr && peek() == kLf) ++next_;
}

void TextInput::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace quorlin
