// Fuzz target: the whole compile, through the real channels, on a News.TXT
// and a Head.Ans cut from the input, checked against a model of the run.
//
// Input: two bytes (little-endian) give the length of Head.Ans, which
// follows; the rest is News.TXT. A length of 0xFFFF means no Head.Ans.
//
// Built with libFuzzer by the fuzz preset; otherwise built with a main that
// replays the files or directories named on its command line.

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/driver.h"
#include "news/article_footer.h"
#include "news/article_header.h"
#include "news/clock.h"
#include "news/palette.h"
#include "tests/expected_bytes.h"
#include "tests/reference_scanner.h"
#include "textio/error_messages.h"
#include "textio/fatal_error.h"
#include "textio/text_input.h"

namespace {

using quorlin::ErrorNumber;

constexpr quorlin::TimeOfDay kTime{13, 5, 9, 20};
constexpr quorlin::CalendarDate kDate{2026, 12, 22};
const quorlin::Clock kClock{[] { return kTime; }, [] { return kDate; }};

const std::string kStart = "\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n";
const std::string kDone = "[  Done   \r\n";

[[noreturn]] void violated(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(condition) \
  if (!(condition)) violated(#condition)

std::string readAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeAll(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string footer() {
  return quorlin::testing::expectedFooter(quorlin::timeText(kTime), quorlin::dateText(kDate));
}

struct Expected {
  int error = 0;               // 0: a normal run
  std::uint16_t callSite = 0;  // the driver's call that failed
  std::string ans;
};

constexpr std::uint16_t kReadLineCall = 0x0071;
constexpr std::uint16_t kScanLineCall = 0x0087;

// What the run must do, from the rules of each Part: lines as the channel
// reads them, each scanned by the step-by-step reference, articles opened as
// the header rules say.
Expected model(bool haveHead) {
  const quorlin::Palette palette = quorlin::buildPalette();
  Expected e;
  std::string date;
  std::uint64_t count = 0;
  quorlin::TextInput news;
  news.open("News.TXT");
  for (;;) {
    std::string line;
    try {
      if (news.atEnd()) break;
      line = news.readLine();
    } catch (const quorlin::FatalError& failure) {
      e.error = failure.number();
      e.callSite = kReadLineCall;
      return e;
    }
    e.callSite = kScanLineCall;
    const auto scan = quorlin::testing::referenceScan(line, palette, date);
    date = scan.dateText;
    using Outcome = quorlin::testing::ReferenceScan::Outcome;
    if (scan.outcome == Outcome::kError) {
      e.error = scan.error;
      return e;
    }
    if (scan.outcome == Outcome::kBodyLine) {
      e.ans += scan.body + "\r\n";
      continue;
    }
    ++count;
    const std::size_t from = scan.subjectAt + 8;  // counted from 1
    const std::size_t close = from <= line.size() ? line.find(']', from - 1) : std::string::npos;
    if (close == std::string::npos) {
      e.error = quorlin::kOverflow;
      return e;
    }
    const std::string subject = line.substr(from - 1, close - (from - 1));
    if (subject.size() + 29 > 32767) {
      e.error = quorlin::kIllegalFunctionCall;
      return e;
    }
    if (count > 1) e.ans += "\r\n\r\n" + footer();
    if (!haveHead) {
      e.error = quorlin::kFileNotFound;
      return e;
    }
    std::string banner;
    try {
      quorlin::TextInput head;
      head.open("Head.Ans");
      banner = head.readLine();
    } catch (const quorlin::FatalError& failure) {
      e.error = failure.number();
      return e;
    }
    e.ans += "\f" + banner + "\r\n";
    e.ans += quorlin::testing::expectedSubjectLine(subject);
    e.ans += quorlin::testing::expectedArticleLine(count);
    if (!date.empty()) e.ans += "\r\n";
  }
  e.ans += footer();
  return e;
}

// Every ESC of `ans` begins a palette entry or the reset.
bool escapesArePalette(const std::string& ans) {
  for (std::size_t at = ans.find('\x1b'); at != std::string::npos; at = ans.find('\x1b', at + 1)) {
    const std::string rest = ans.substr(at + 1, 6);
    const bool entry = rest.size() == 6 && rest[0] == '[' && (rest[1] == '0' || rest[1] == '1') &&
                       rest[2] == ';' && rest[3] == '3' && rest[4] >= '0' && rest[4] <= '7' && rest[5] == 'm';
    if (!entry && ans.compare(at + 1, 3, "[0m") != 0) return false;
  }
  return true;
}

std::string scratch;
int stdoutFd = -1;
int stdinFd = -1;
int stderrFd = -1;  // the diagnostics and warnings, not checked here

void setUp() {
  char pattern[] = "/tmp/quorlin-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  scratch = pattern;
  stdoutFd = memfd_create("quorlin-stdout", 0);
  stdinFd = open("/dev/null", O_RDONLY);
  stderrFd = open("/dev/null", O_WRONLY);
  if (stdoutFd < 0 || stdinFd < 0 || stderrFd < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t headLength = data[0] | (std::size_t{data[1]} << 8);
  const bool haveHead = headLength != 0xFFFF;
  const std::size_t cut = haveHead ? std::min(headLength, size - 2) : 0;
  const std::string head(reinterpret_cast<const char*>(data) + 2, cut);
  const std::string news(reinterpret_cast<const char*>(data) + 2 + cut, size - 2 - cut);

  for (const char* stale : {"News.Ans", "NEWS.ANS", "Head.Ans"}) unlink(stale);
  writeAll("News.TXT", news);
  if (haveHead) writeAll("Head.Ans", head);
  if (ftruncate(stdoutFd, 0) != 0 || lseek(stdoutFd, 0, SEEK_SET) != 0) std::abort();

  int status;
  {
    quorlin::Console console(quorlin::TerminalStreams{stdoutFd, stdinFd, stderrFd});
    status = quorlin::runCompile(console, kClock);
  }
  std::string out(static_cast<std::size_t>(lseek(stdoutFd, 0, SEEK_CUR)), '\0');
  if (pread(stdoutFd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) std::abort();
  const std::string ans = readAll("NEWS.ANS");
  const Expected expected = model(haveHead);

  CHECK(status == 0 || status == 255);
  CHECK((status == 0) == (expected.error == 0));
  CHECK(ans == expected.ans);  // byte for byte, so nothing follows a failure
  CHECK(ans.empty() || ans.ends_with("\r\n"));
  if (head.find('\x1b') == std::string::npos && news.find('\x1b') == std::string::npos) {
    CHECK(escapesArePalette(ans));
  }
  if (status == 0) {
    CHECK(out == kStart + kDone);
  } else {
    CHECK(quorlin::isKnownError(static_cast<ErrorNumber>(expected.error)));
    CHECK(out == kStart + quorlin::reportLine(static_cast<ErrorNumber>(expected.error),
                                              {0x1C7A, expected.callSite}));
  }
  return 0;
}

#if !defined(QUORLIN_LIBFUZZER)
// Replays each file, or each file of each directory, named on the command line.
int main(int argc, char** argv) {
  setUp();
  int runs = 0;
  for (int k = 1; k < argc; ++k) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(argv[k])) {
      while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') files.push_back(std::string(argv[k]) + "/" + entry->d_name);
      }
      closedir(dir);
    } else {
      files.push_back(argv[k]);
    }
    for (const std::string& file : files) {
      const std::string bytes = readAll(file.c_str());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++runs;
    }
  }
  std::printf("%d passed, 0 failed\n", runs);
  return 0;
}
#endif
