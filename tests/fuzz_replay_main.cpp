// Replays fuzz inputs without libFuzzer: each file named on the command
// line, and each file of each directory named, in its own process.
//
// Prints how many passed and failed, and fails (status 1) when any input
// failed, when a path named does not exist, or when there was nothing to
// replay at all, so a moved or emptied corpus cannot pass.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay(const std::string& file) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) std::_Exit(3);
    const std::string data = bytes.str();
    LLVMFuzzerInitialize(nullptr, nullptr);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    std::exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int passed = 0;
  int failed = 0;
  int missing = 0;
  for (int k = 1; k < argc; ++k) {
    struct stat info {};
    if (stat(argv[k], &info) != 0) {
      std::fprintf(stderr, "%s: no such file or directory\n", argv[k]);
      ++missing;
      continue;
    }
    std::vector<std::string> files;
    if (S_ISDIR(info.st_mode)) {
      DIR* dir = opendir(argv[k]);
      while (dir != nullptr) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        if (entry->d_name[0] != '.') files.push_back(std::string(argv[k]) + "/" + entry->d_name);
      }
      if (dir != nullptr) closedir(dir);
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(argv[k]);
    }
    for (const std::string& file : files) {
      if (replay(file)) {
        ++passed;
      } else {
        std::fprintf(stderr, "FAILED: %s\n", file.c_str());
        ++failed;
      }
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  if (missing > 0 || passed + failed == 0) {
    std::fprintf(stderr, "nothing to replay, or a path is missing\n");
    return 1;
  }
  return failed == 0 ? 0 : 1;
}
