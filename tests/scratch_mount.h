// A small tmpfs mounted over a scratch directory for one test, for the
// faults of a real file system: a full disk, a read-only one.
#pragma once

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <string>

namespace quorlin::testing {

// A small tmpfs mounted over a scratch directory for one test; the test is
// skipped where mounting is not allowed.
class ScratchMount {
 public:
  ScratchMount(const std::string& path, const std::string& size) : path_(path) {
    const std::string options = "size=" + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~ScratchMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool makeReadOnly() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(mount) \
  if (!(mount).mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and CAP_SYS_ADMIN)"

}  // namespace quorlin::testing
