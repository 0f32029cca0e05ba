// End to end, seen from outside: the files are read and written in blocks
// of 512 bytes, as the system calls of a run under strace show.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/scratch_dir.h"

namespace quorlin::testing {
namespace {

struct Call {
  std::size_t asked;  // the size given
  long done;          // what the call returned
};

struct Trace {
  bool ran = false;
  std::map<std::string, std::vector<Call>> reads;   // by file opened
  std::map<std::string, std::vector<Call>> writes;  // by file opened
};

// Runs quorlin in `dir` under strace and sorts its reads and writes by the
// file whose descriptor they used.
Trace traced(const ScratchDir& dir) {
  Trace trace;
  const std::string log = dir.pathOf("strace.log");
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no terminal to clear
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // LeakSanitizer cannot work under a tracer; the rest of a sanitizer build can.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const char* argv[] = {"strace", "-qq", "-e", "trace=open,openat,read,write,close",
                          "-e", "abbrev=all", "-s", "0", "-o", log.c_str(), quorlinBinary(), nullptr};
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return trace;
  trace.ran = true;

  // Lines such as
  //   openat(AT_FDCWD, "News.TXT", O_RDONLY|O_CLOEXEC) = 3
  //   read(3, ""..., 512)                     = 512
  //   close(3)                                = 0
  std::map<int, std::string> files;
  std::istringstream lines(readFile(log));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.rfind(" = ");
    if (equals == std::string::npos) continue;
    const long result = std::strtol(line.c_str() + equals + 3, nullptr, 10);
    const std::size_t open = line.find('(');
    if (open == std::string::npos) continue;
    const std::string call = line.substr(0, open);
    if (call == "open" || call == "openat") {
      const std::size_t from = line.find('"');
      const std::size_t to = line.find('"', from + 1);
      if (from != std::string::npos && to != std::string::npos && result >= 0) {
        files[static_cast<int>(result)] = line.substr(from + 1, to - from - 1);
      }
    } else if (call == "read" || call == "write") {
      const auto file = files.find(std::atoi(line.c_str() + open + 1));
      if (file == files.end()) continue;  // standard output, or not ours
      const std::size_t close = line.rfind(')', equals);
      const std::size_t comma = line.rfind(", ", close);
      if (close == std::string::npos || comma == std::string::npos) continue;
      const unsigned long asked = std::stoul(line.substr(comma + 2, close - comma - 2));
      auto& calls = call == "read" ? trace.reads : trace.writes;
      calls[file->second].push_back({asked, result});
    } else if (call == "close") {
      files.erase(std::atoi(line.c_str() + open + 1));
    }
  }
  return trace;
}

TEST(BlockIo, FilesAreReadAndWrittenIn512ByteBlocks) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed (package strace)";
  ScratchDir dir;
  std::string news;
  for (int k = 0; k < 60; ++k) news += "line " + std::to_string(k) + " of the news\r\n";
  news += "SUBJECT[One]\r\nbody\r\nSUBJECT[Two]\r\n";
  dir.write("News.TXT", news);
  // A short banner behind dropped NUL bytes: its line spans two blocks.
  const std::string head = std::string(600, '\0') + "banner\r\nsecond line\r\n";
  dir.write("Head.Ans", head);

  const Trace trace = traced(dir);
  if (!trace.ran) GTEST_SKIP() << "strace cannot trace here";
  const std::size_t ansSize = dir.read("NEWS.ANS").size();

  const std::vector<Call>& newsReads = trace.reads.at("News.TXT");
  std::size_t total = 0;
  for (const Call& c : newsReads) {
    EXPECT_EQ(c.asked, 512u);
    total += static_cast<std::size_t>(c.done);
  }
  EXPECT_EQ(total, news.size());
  EXPECT_EQ(newsReads.size(), news.size() / 512 + 2) << "full blocks, the rest, and the end";

  // Head.Ans for each article: its first line needs two blocks.
  const std::vector<Call>& headReads = trace.reads.at("Head.Ans");
  ASSERT_EQ(headReads.size(), 4u);
  for (const Call& c : headReads) EXPECT_EQ(c.asked, 512u);
  EXPECT_EQ(headReads[0].done, 512);
  EXPECT_EQ(headReads[1].done, static_cast<long>(head.size() - 512));

  const std::vector<Call>& ansWrites = trace.writes.at("NEWS.ANS");
  ASSERT_GT(ansSize, 1024u);
  ASSERT_EQ(ansWrites.size(), (ansSize + 511) / 512);
  for (std::size_t k = 0; k + 1 < ansWrites.size(); ++k) {
    EXPECT_EQ(ansWrites[k].asked, 512u) << "write " << k;
    EXPECT_EQ(ansWrites[k].done, 512) << "write " << k;
  }
  EXPECT_EQ(ansWrites.back().done, static_cast<long>(ansSize % 512 == 0 ? 512 : ansSize % 512));
}

}  // namespace
}  // namespace quorlin::testing
