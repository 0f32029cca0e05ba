#include "textio/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "textio/file_names.h"
#include "textio/host_error.h"

namespace quorlin {
namespace {

// Inline wherever it is called: Head.Ans is opened once for every article.
[[gnu::always_inline]] inline int openRetrying(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0666) {
  return openRetrying(path.c_str(), flags, mode);
}

// The same for a name as the channels hold it, put in a buffer of its own
// when short (Head.Ans is opened once for every article).
int openRetrying(std::string_view name, int flags) {
  char path[256];
  if (name.size() >= sizeof path) return openRetrying(std::string(name), flags);
  name.copy(path, name.size());
  path[name.size()] = '\0';
  return openRetrying(static_cast<const char*>(path), flags);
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

// The opening and the reading of a file to read, inlined in each public
// form of them: the compile's own (openForReading, readBlock) and the one
// for readings beside it (openForShowing, readShownBlock), so that the
// compile's has one caller and the compiler fits it to that one. The two
// forms are the same code, which GCC would fold into one again.
#if __has_cpp_attribute(gnu::no_icf)
#define KEPT_APART [[gnu::no_icf]]
#else
#define KEPT_APART
#endif
// `path`, when given, is `name` ended by a NUL, handed to the host as it is.
[[gnu::always_inline]] inline ErrorNumber openReading(std::string_view name, const char* path, HostFile& file) {
  // The name as written is the one the directory search would prefer, so
  // it is tried first; only a name that is not there sends us looking.
  int fd = path != nullptr ? openRetrying(path, O_RDONLY) : openRetrying(name, O_RDONLY);
  if (fd >= 0) [[likely]] {
    file = hostFile(fd);
    return kNoError;
  }
  int err = errno;
  if (err == ENOENT) {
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

[[gnu::always_inline]] inline ErrorNumber readFrom(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  ssize_t n;
  do {
    n = ::read(descriptor(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failure(errno, FileOperation::kRead);
  got = static_cast<std::size_t>(n);
  return kNoError;
}

}  // namespace

ErrorNumber openForReading(std::string_view name, HostFile& file) { return openReading(name, nullptr, file); }

ErrorNumber reopenForReading(const std::string& name, HostFile& file) {
  return openReading(name, name.c_str(), file);
}

KEPT_APART ErrorNumber openForShowing(std::string_view name, HostFile& file) {
  return openReading(name, nullptr, file);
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

ErrorNumber openExistingForWriting(std::string_view name, HostFile& file) {
  int fd = openRetrying(std::string(name), O_WRONLY);
  if (fd < 0 && errno == ENOENT) {
    // An entry that is there but leads nowhere fails as openForWriting's.
    std::optional<std::string> found;
    findEntry(name, found);
    if (!found) return kNoError;
    fd = openRetrying(*found, O_WRONLY);
  }
  if (fd < 0) return failure(errno, FileOperation::kOpenForWriting);
  file = hostFile(fd);
  return kNoError;
}

ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  return readFrom(file, buffer, size, got);
}

KEPT_APART ErrorNumber readShownBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  return readFrom(file, buffer, size, got);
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

namespace {

// The new file of the replacement under way, for a signal handler to
// remove: the path is written before `set`, and `set` cleared before the
// path is reused.
struct UnfinishedFile {
  char path[PATH_MAX] = {};
  volatile sig_atomic_t set = 0;
};
UnfinishedFile unfinished;

void noteUnfinished(const std::string& path) {
  std::memcpy(unfinished.path, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  unfinished.set = 1;
}

void forgetUnfinished() {
  unfinished.set = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

const char* kindWords(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Whether `name` is a new file of a replacement of `base` by the naming
// of openReplacement ("." base "." pid ["-" n] ".new"), and if so the
// process number in it.
bool isReplacementName(std::string_view name, std::string_view base, long& pid) {
  if (name.size() < base.size() + 7 || name[0] != '.' || !name.ends_with(".new")) return false;
  if (!equalFolded(name.substr(1, base.size()), base) || name[base.size() + 1] != '.') return false;
  std::string_view rest = name.substr(base.size() + 2, name.size() - base.size() - 6);
  const std::size_t dash = rest.find('-');
  const std::string_view number = rest.substr(0, dash);
  auto digits = [](std::string_view part) {
    return !part.empty() && part.size() < 10 &&
           part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(number) || (dash != std::string_view::npos && !digits(rest.substr(dash + 1)))) return false;
  pid = std::stol(std::string(number));
  return true;
}

// Removes the new files a killed run left beside `base` in `directory`
// ("" for the current one): those whose process is gone (or is this one,
// which has made none yet: a container gives every run the same number)
// and that no run holds locked. A file that cannot be told so is kept.
void removeLeftovers(const std::string& directory, const std::string& base) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    long pid = 0;
    if (!isReplacementName(entry->d_name, base, pid)) continue;
    if (pid != ::getpid() && !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) continue;
    const std::string path = directory + entry->d_name;
    const int fd = openRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    // A run at work holds its new file locked.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  closedir(dir);
}

// The words for what the new file could not be given.
std::string cannotGive(const std::string& what, int err) {
  return "cannot give the new file the old one's " + what + ": " + std::strerror(err);
}

// The file flags (chattr) a new file may be given as the old one has them:
// none of them grants or keeps out a reader.
constexpr long kKeptFlags = FS_NOATIME_FL | FS_NODUMP_FL | FS_SYNC_FL | FS_NOCOW_FL | FS_COMPR_FL | FS_NOCOMP_FL;

// Gives the new file `fd` what the old file at `path` (`old`) has besides
// its contents and permissions: its owner and group, its extended
// attributes (its ACL among them) and its file flags. Empty when all of it
// was given; otherwise why not.
std::string keepRights(int fd, const std::string& path, const struct stat& old) {
  // The owner and group as far as the process may: a member of the old
  // group, not root, may still give the new file that group.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int grouped = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return cannotGive("owner", errno);
  if (now.st_uid != old.st_uid) {
    return "cannot make the new file user " + std::to_string(old.st_uid) + "'s, the old one's owner";
  }
  if (now.st_gid != old.st_gid) {
    return "cannot give the new file group " + std::to_string(old.st_gid) + ", the old one's group";
  }
  // Every extended attribute, the ACL among them (system.posix_acl_access).
  ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
  if (size < 0 && errno != ENOTSUP) return cannotGive("extended attributes", errno);
  if (size > 0) {
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(path.c_str(), names.data(), names.size());
    if (size < 0) return cannotGive("extended attributes", errno);
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
      const std::string name = names.c_str() + at;
      at += name.size() + 1;
      const ssize_t length = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
      std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
      const ssize_t got = length < 0 ? -1 : ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (got < 0) return cannotGive("extended attribute " + name, errno);
      if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
        return cannotGive("extended attribute " + name, errno);
      }
    }
  }
  // An ACL the new file took from its directory's default ACL, where the
  // old file has none, would grant what the old one's permissions do not.
  static constexpr char kAccessAcl[] = "system.posix_acl_access";
  if (::getxattr(path.c_str(), kAccessAcl, nullptr, 0) < 0 && errno == ENODATA &&
      ::fgetxattr(fd, kAccessAcl, nullptr, 0) >= 0 && ::fremovexattr(fd, kAccessAcl) != 0) {
    return "cannot take the ACL of its directory off the new file: " + std::string(std::strerror(errno));
  }
  // Setting the ACL set the group permissions from its mask: back to the
  // owner alone until the end (the mask at nothing).
  if (::fchmod(fd, 0600) != 0) return cannotGive("permissions", errno);
  // The file flags, where the file system has them.
  const int oldFd = openRetrying(path, O_RDONLY | O_NONBLOCK);
  if (oldFd >= 0) {
    long flags = 0;
    long newFlags = 0;
    if (::ioctl(oldFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kKeptFlags) != 0 &&
        ::ioctl(fd, FS_IOC_GETFLAGS, &newFlags) == 0 && (newFlags & kKeptFlags) != (flags & kKeptFlags)) {
      newFlags |= flags & kKeptFlags;
      if (::ioctl(fd, FS_IOC_SETFLAGS, &newFlags) != 0) {
        const int err = errno;
        ::close(oldFd);
        return cannotGive("file flags (chattr)", err);
      }
    }
    ::close(oldFd);
  }
  return {};
}

// What a new file of the process is given: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// The new file of a replacement of `target`: `prefix` + "." + `base` +
// the process's number + ".new" (another number after it while one by
// that name is there), noted for removal on a signal before it exists,
// made for its owner alone and locked for as long as it is open, and given
// the owner, group and attributes of the old file (`old`) where there is
// one. On failure, `why` says why, the open's cause after `openFailed`.
bool openReplacement(const std::string& prefix, const std::string& base, std::string target, const struct stat* old,
                     Replacement& replacement, HostFile& file, std::string& why, const char* openFailed) {
  removeLeftovers(prefix, base);
  int fd = -1;
  int err = 0;
  for (int attempt = 0; fd < 0 && attempt < 1000; ++attempt) {
    std::string temporary = prefix + "." + base + "." + std::to_string(::getpid()) +
                            (attempt > 0 ? "-" + std::to_string(attempt) : std::string()) + ".new";
    if (temporary.size() >= sizeof unfinished.path) {
      err = ENAMETOOLONG;
      break;
    }
    // Noted before it exists: a signal at any moment after leaves nothing.
    noteUnfinished(temporary);
    fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL, 0600);
    err = errno;
    if (fd >= 0) replacement.temporary = std::move(temporary);
    if (fd < 0 && err != EEXIST) break;
  }
  if (fd < 0) {
    forgetUnfinished();
    why = openFailed + std::string(std::strerror(err));
    return false;
  }
  ::flock(fd, LOCK_EX | LOCK_NB);
  // A umask that keeps even the owner out still leaves the owner the file.
  ::fchmod(fd, 0600);
  replacement.mode = static_cast<int>(old != nullptr ? old->st_mode & 07777 : newFileMode());
  if (old != nullptr) {
    why = keepRights(fd, target, *old);
    if (!why.empty()) {
      replacement.inPlaceInstead = true;
      ::close(fd);
      ::unlink(replacement.temporary.c_str());
      forgetUnfinished();
      return false;
    }
  }
  replacement.target = std::move(target);
  file = hostFile(fd);
  return true;
}

// Why the file at `path` (`info`), in the directory `directory` ("" for
// the current one), cannot be renamed over where a write in place still
// works; empty when it can.
std::string renameRefusal(const std::string& path, const struct stat& info, const std::string& directory,
                          const std::string& shown) {
  struct statx mount {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &mount) == 0 &&
      (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    return shown + " is a mount point of its own (a bind mount), which cannot be renamed over";
  }
  struct stat dir {};
  const uid_t self = ::geteuid();
  if (::stat(directory.empty() ? "." : directory.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 &&
      self != 0 && self != info.st_uid && self != dir.st_uid) {
    return "its directory is sticky (as /tmp is) and " + shown +
           " belongs to another user, so no other file may take its name";
  }
  return {};
}

}  // namespace

bool beginReplacement(std::string_view name, Replacement& replacement, HostFile& file, std::string& why) {
  const std::string asGiven(name);
  // The entry as the writer finds it: the name as written, or else the one
  // that matches it whatever its case; none, and the new file takes the
  // name in capitals.
  std::string entry = asGiven;
  struct stat info {};
  bool exists = ::lstat(entry.c_str(), &info) == 0;
  if (!exists) {
    std::optional<std::string> found;
    if (errno != ENOENT || findEntry(name, found) != kNoError) {
      why = "cannot look at " + asGiven + ": " + std::strerror(errno);
      return false;
    }
    if (found) {
      entry = *found;
      if (::lstat(entry.c_str(), &info) != 0) {
        why = "cannot look at " + entry + ": " + std::strerror(errno);
        return false;
      }
      exists = true;
    } else {
      entry = upperCased(name);
    }
  }
  std::string target = entry;
  if (exists && S_ISLNK(info.st_mode)) {
    // The link is kept, wherever it leads (the board's display directory):
    // the file it leads to is the one replaced, in its own directory.
    char* const resolved = ::realpath(entry.c_str(), nullptr);
    if (resolved == nullptr || ::stat(resolved, &info) != 0) {
      why = asGiven + " is a symbolic link that cannot be followed: " + std::strerror(errno);
      std::free(resolved);
      return false;
    }
    target = resolved;
    std::free(resolved);
  }
  if (exists && !S_ISREG(info.st_mode)) {
    why = asGiven + " is " + kindWords(info.st_mode) + ", which cannot be replaced by another file";
    return false;
  }
  if (exists && info.st_nlink > 1) {
    why = asGiven + " has " + std::to_string(info.st_nlink - 1) +
          (info.st_nlink == 2 ? " other name (a hard link)" : " other names (hard links)") +
          ", which would keep the old news";
    return false;
  }
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (exists) {
    why = renameRefusal(target, info, directory, asGiven);
    replacement.inPlaceInstead = !why.empty();
    if (!why.empty()) return false;
  }
  return openReplacement(directory, base, std::move(target), exists ? &info : nullptr, replacement, file, why,
                         "its directory takes no new file: ");
}

ErrorNumber finishReplacement(HostFile& file, const Replacement& replacement) {
  const int fd = descriptor(file);
  int err = replacement.mode >= 0 && ::fchmod(fd, static_cast<mode_t>(replacement.mode)) != 0 ? errno : 0;
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc < 0 && errno == EINTR);
  // A file system that cannot flush (EINVAL) has nothing to wait for.
  if (err == 0 && rc < 0 && errno != EINVAL) err = errno;
  file = HostFile{};
  if (::close(fd) < 0 && errno != EINTR && err == 0) err = errno;
  if (err == 0 && ::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(replacement.temporary.c_str());
    forgetUnfinished();
    return failure(err, FileOperation::kWrite);
  }
  forgetUnfinished();
  // The new name itself reaches the disk with its directory.
  const std::size_t slash = replacement.target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : replacement.target.substr(0, slash + 1);
  const int dir = openRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return kNoError;
}

void abandonReplacement(HostFile& file, const Replacement& replacement) {
  if (file.isOpen()) {
    ::close(descriptor(file));
    file = HostFile{};
  }
  ::unlink(replacement.temporary.c_str());
  forgetUnfinished();
}

namespace {

// `path` split at its last '/': the directory ("." for none) and the name.
std::pair<std::string, std::string> splitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

}  // namespace

PathPlace placeOf(std::string_view path) {
  PathPlace place;
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) == 0) {
    place.exists = true;
    place.file = identityOf(info);
    place.kind = S_ISREG(info.st_mode) ? FileKind::kRegular : S_ISDIR(info.st_mode) ? FileKind::kDirectory : FileKind::kOther;
  }
  auto [directory, lastPart] = splitPath(path);
  if (::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    place.directoryExists = true;
    place.directory = identityOf(info);
  }
  place.lastPart = std::move(lastPart);
  return place;
}

bool beginReplacementAt(std::string_view path, Replacement& replacement, HostFile& file, std::string& why) {
  std::string target(path);
  struct stat info {};
  const bool exists = ::lstat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) {
    why = std::strerror(errno);
    return false;
  }
  if (exists && S_ISLNK(info.st_mode)) {
    char* const resolved = ::realpath(target.c_str(), nullptr);
    if (resolved == nullptr || ::stat(resolved, &info) != 0) {
      why = "it is a symbolic link that cannot be followed: " + std::string(std::strerror(errno));
      std::free(resolved);
      return false;
    }
    target = resolved;
    std::free(resolved);
  }
  if (exists && !S_ISREG(info.st_mode)) {
    why = std::string("it is ") + kindWords(info.st_mode) + ", which cannot be replaced by another file";
    return false;
  }
  const auto [directory, base] = splitPath(target);
  if (base.empty()) {
    why = "it names a directory, not a file";
    return false;
  }
  // The new file beside the target, in the same directory.
  const std::string prefix = target.find('/') == std::string::npos ? std::string()
                             : directory == "/"                      ? directory
                                                                     : directory + "/";
  if (exists) {
    why = renameRefusal(target, info, prefix, "it");
    replacement.inPlaceInstead = !why.empty();
    if (!why.empty()) return false;
  }
  return openReplacement(prefix, base, std::move(target), exists ? &info : nullptr, replacement, file, why, "");
}

void removeUnfinishedFiles() noexcept {
  if (unfinished.set) ::unlink(unfinished.path);
}

namespace {

// The line for tellAtStop, written before `set`, as the unfinished path.
struct StopNote {
  char line[PATH_MAX + 64] = {};
  std::size_t size = 0;
  volatile sig_atomic_t set = 0;
};
StopNote stopNote;

}  // namespace

void noteAtStop(std::string_view line) {
  stopNote.set = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (line.empty()) return;
  const std::size_t size = std::min(line.size(), sizeof stopNote.line);
  std::memcpy(stopNote.line, line.data(), size);
  stopNote.size = size;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  stopNote.set = 1;
}

void tellAtStop() noexcept {
  if (!stopNote.set) return;
  const char* at = stopNote.line;
  std::size_t left = stopNote.size;
  while (left > 0) {
    const ssize_t put = ::write(STDERR_FILENO, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    at += put;
    left -= static_cast<std::size_t>(put);
  }
}

ErrorNumber examineForWriting(std::string_view name, bool& exists, FileKind& kind, FileIdentity& identity) {
  exists = false;
  std::string path(name);
  struct stat entry {};
  bool there = ::lstat(path.c_str(), &entry) == 0;
  if (!there) {
    // A directory that cannot be listed leaves the name to be created.
    std::optional<std::string> found;
    findEntry(name, found);
    if (found) {
      path = *found;
      there = ::lstat(path.c_str(), &entry) == 0;
    }
  }
  if (!there) {
    // Created in capitals: the directory must take a new file.
    if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return failure(errno, FileOperation::kOpenForWriting);
    }
    return kNoError;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure(errno, FileOperation::kOpenForWriting);
  if (S_ISDIR(info.st_mode)) return failure(EISDIR, FileOperation::kOpenForWriting);
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return failure(errno, FileOperation::kOpenForWriting);
  }
  exists = true;
  identity = identityOf(info);
  kind = S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther;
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
