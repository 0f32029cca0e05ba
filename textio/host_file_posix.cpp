#include "textio/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "textio/file_names.h"
#include "textio/host_error.h"

namespace quorlin {
namespace {

int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The errno of the last failure, for lastHostErrorText.
thread_local int lastFailure = 0;

// Every failure of this layer leaves here.
ErrorNumber failure(int err, FileOperation op) {
  lastFailure = err;
  return errorFromHost(err, op);
}

HostFile hostFile(int fd) { return HostFile{fd}; }
int descriptor(HostFile file) { return static_cast<int>(file.handle); }

// The one place a file's identity is taken from what the host tells of it.
FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

ErrorNumber openForReading(std::string_view name, HostFile& file) {
  // The name as written is the one the directory search would prefer, so
  // it is tried first; only a name that is not there sends us looking.
  int fd = openRetrying(std::string(name), O_RDONLY);
  int err = errno;
  if (fd < 0 && err == ENOENT) {
    // A directory that cannot be listed leaves the name not found.
    std::optional<std::string> found;
    findEntry(name, found);
    if (found) {
      fd = openRetrying(*found, O_RDONLY);
      err = errno;
    }
  }
  if (fd < 0) {
    // The current directory itself may be gone: then the path, not the
    // file, cannot be found.
    struct stat here {};
    if (err == ENOENT && ::stat(".", &here) == 0 && here.st_nlink == 0) {
      lastFailure = ENOENT;
      return kPathNotFound;
    }
    return failure(err, FileOperation::kOpenForReading);
  }
  file = hostFile(fd);
  return kNoError;
}

ErrorNumber openForWriting(std::string_view name, HostFile& file) {
  // No O_TRUNC: the old contents stay until the channel cuts them. An
  // existing file is opened, never created: a name that is a symbolic link
  // to nothing fails as a path that cannot be found, instead of making a
  // file wherever the link points. Only a name not there at all is created,
  // in capitals, and only if it is still not there.
  int fd = openRetrying(std::string(name), O_WRONLY);
  if (fd < 0 && errno == ENOENT) {
    // A directory that cannot be listed leaves the name to be created.
    std::optional<std::string> found;
    findEntry(name, found);
    if (found) {
      fd = openRetrying(*found, O_WRONLY);
    } else {
      const std::string created = upperCased(name);
      fd = openRetrying(created, O_WRONLY | O_CREAT | O_EXCL);
      if (fd < 0 && errno == EEXIST) fd = openRetrying(created, O_WRONLY);
    }
  }
  if (fd < 0) return failure(errno, FileOperation::kOpenForWriting);
  file = hostFile(fd);
  return kNoError;
}

ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  ssize_t n;
  do {
    n = ::read(descriptor(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failure(errno, FileOperation::kRead);
  got = static_cast<std::size_t>(n);
  return kNoError;
}

ErrorNumber writeBlock(HostFile file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(descriptor(file), bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return failure(errno, FileOperation::kWrite);
    }
    // A disk that takes nothing more is full; a short write goes on with
    // the rest, which then meets the real cause.
    if (put == 0) {
      lastFailure = ENOSPC;
      return kDiskFull;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return kNoError;
}

ErrorNumber cutToZero(HostFile file) {
  int rc;
  do {
    rc = ::ftruncate(descriptor(file), 0);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? failure(errno, FileOperation::kWrite) : kNoError;
}

ErrorNumber closeFile(HostFile& file) {
  if (!file.isOpen()) return kNoError;
  const int fd = descriptor(file);
  file = HostFile{};
  // After EINTR the descriptor is gone all the same on Linux.
  if (::close(fd) < 0 && errno != EINTR) return failure(errno, FileOperation::kWrite);
  return kNoError;
}

ErrorNumber kindOf(HostFile file, FileKind& kind, FileIdentity* identity) {
  struct stat info {};
  if (::fstat(descriptor(file), &info) < 0) return failure(errno, FileOperation::kRead);
  if (identity != nullptr) *identity = identityOf(info);
  kind = S_ISREG(info.st_mode)   ? FileKind::kRegular
         : S_ISDIR(info.st_mode) ? FileKind::kDirectory
                                 : FileKind::kOther;
  return kNoError;
}

namespace {

// Whether a failed look at a name means that it leads to no file at all:
// nothing there, a link to nothing, a loop of links. Any other failure
// leaves open what it leads to.
bool leadsNowhere(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENAMETOOLONG; }

}  // namespace

ErrorNumber namesFile(std::string_view name, const FileIdentity& identity, bool& names) {
  names = false;
  // The entry as a reader finds it: the name as written, or else the one
  // that matches it whatever its case.
  struct stat entry {};
  if (::stat(std::string(name).c_str(), &entry) != 0) {
    const int err = errno;
    if (err != ENOENT) return leadsNowhere(err) ? kNoError : failure(err, FileOperation::kRead);
    std::optional<std::string> found;
    if (const ErrorNumber unknown = findEntry(name, found)) return unknown;
    if (!found) return kNoError;
    if (::stat(found->c_str(), &entry) != 0) {
      return leadsNowhere(errno) ? kNoError : failure(errno, FileOperation::kRead);
    }
  }
  names = identityOf(entry) == identity;
  return kNoError;
}

std::string lastHostErrorText() { return lastFailure == 0 ? std::string() : std::strerror(lastFailure); }

ErrorNumber findEntry(std::string_view name, std::optional<std::string>& found) {
  found.reset();
  DIR* dir = opendir(".");
  if (dir == nullptr) return failure(errno, FileOperation::kRead);
  std::optional<std::string> best;
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      err = errno;  // 0 at the end of the listing
      break;
    }
    std::string_view candidate = entry->d_name;
    if (!equalFolded(candidate, name)) continue;
    if (candidate == name) {
      best = std::string(candidate);
      break;
    }
    if (!best || candidate < *best) best = std::string(candidate);
  }
  closedir(dir);
  // A listing cut short may have missed the entry, or a better one.
  if (err != 0) return failure(err, FileOperation::kRead);
  found = std::move(best);
  return kNoError;
}

}  // namespace quorlin
