#include "textio/current_directory.h"

#include <unistd.h>

namespace quorlin {

std::string currentDirectoryName() {
  char name[4096];  // PATH_MAX on Linux: a name longer than that is not given
  if (getcwd(name, sizeof name) == nullptr) return {};
  return name;
}

}  // namespace quorlin
