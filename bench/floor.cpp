// The floor of quorlin's design, for the benchmark: the same system calls
// with no work between them. Reads News.TXT in 512-byte blocks, writes
// OUTPUT_BYTES to FLOOR.OUT in 512-byte blocks (the last one shorter), and
// opens, reads 512 bytes of and closes Head.Ans ARTICLES times, spread
// evenly over the run.
//
//   quorlin_bench_floor OUTPUT_BYTES ARTICLES

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_BYTES ARTICLES\n", argv[0]);
    return 2;
  }
  const long long outputBytes = std::strtoll(argv[1], nullptr, 10);
  const long long articles = std::strtoll(argv[2], nullptr, 10);
  const int news = ::open("News.TXT", O_RDONLY | O_CLOEXEC);
  const int out = ::open("FLOOR.OUT", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (news < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  struct stat news_stat {};
  ::fstat(news, &news_stat);
  const long long inputBlocks = (news_stat.st_size + 511) / 512 + 1;  // the last read finds the end
  static char block[512];
  const long long blocks = (outputBytes + 511) / 512;
  long long opened = 0;
  long long written = 0;
  for (long long k = 0;; ++k) {
    const bool reading = ::read(news, block, sizeof block) > 0;
    // Each read is followed by its share of the writes and openings.
    const long long writesDue = reading ? blocks * (k + 1) / inputBlocks : blocks;
    for (; written < writesDue; ++written) {
      const long long size = written + 1 == blocks ? outputBytes - 512 * written : 512;
      if (::write(out, block, static_cast<size_t>(size)) != size) return 1;
      const long long openingsDue = articles * (written + 1) / blocks;
      for (; opened < openingsDue; ++opened) {
        const int head = ::open("Head.Ans", O_RDONLY | O_CLOEXEC);
        if (head < 0 || ::read(head, block, sizeof block) < 0) return 1;
        ::close(head);
      }
    }
    if (!reading) break;
  }
  ::close(out);
  ::close(news);
  return 0;
}
