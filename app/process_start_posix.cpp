#include "app/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace quorlin {
namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Something to stand in for a closed standard descriptor: the null device,
// or where there is none (a bare chroot), a pipe whose other end is gone,
// which reads as empty and refuses writes.
int standIn(int fd) {
  const int null = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
  if (null >= 0) return null;
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const int kept = fd == STDIN_FILENO ? ends[0] : ends[1];
  ::close(fd == STDIN_FILENO ? ends[1] : ends[0]);
  return kept;
}

}  // namespace

void prepareProcess() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isOpen(fd)) continue;
    // The lowest free descriptor is taken: with 0, 1 and 2 filled in order,
    // that is `fd` itself.
    const int got = standIn(fd);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      ::close(got);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

CommandLineStyle hostCommandLineStyle() { return CommandLineStyle::kPosix; }

AdviceStyle hostAdviceStyle() { return AdviceStyle::kUnix; }

}  // namespace quorlin
