#include "tests/fuzz_oracle.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "news/palette.h"
#include "tests/expected_bytes.h"
#include "tests/reference_scanner.h"

namespace quorlin::testing {
namespace {

constexpr std::size_t kLongestLine = 32766;
constexpr std::size_t kLongestText = 32767;

// The driver's call sites the fuzzed runs can fail at, and the one base.
constexpr const char* kBase = "1C7A";
constexpr const char* kReadLineCall = "0071";
constexpr const char* kScanLineCall = "0087";

const char* messageOf(int error) {
  switch (error) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 53: return "File not found";
    case 62: return "Input past end of file";
  }
  return nullptr;
}

std::string two(int n) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return digits;
}

// The hundredths of the frozen time are below one half: no rounding.
static_assert(kFuzzTime.hundredths < 50);
const std::string kFooter =
    expectedFooter(two(kFuzzTime.hour) + ":" + two(kFuzzTime.minute) + ":" + two(kFuzzTime.second),
                   two(kFuzzDate.month) + "-" + two(kFuzzDate.day) + "-" + std::to_string(kFuzzDate.year));

const std::string kStart = "\r\n     -*- Quorlin News Generator Complier v1.30a -*-\r\n[Compiling]\r\n";
const std::string kDone = "[  Done   \r\n";

// The palette as the colour rules spell it out.
Palette rulePalette() {
  Palette p;
  for (int k = 0; k < 8; ++k) {
    p.normal[k] = std::string("\x1b[0;3") + static_cast<char>('0' + k) + "m";
    p.bright[k] = std::string("\x1b[1;3") + static_cast<char>('0' + k) + "m";
  }
  p.reset = "\x1b[0m";
  return p;
}

// A text file read by the DOS line rules, written down as they read: the
// text ends at the first Ctrl-Z; a line ends at a CR, except a CR right
// after an LF stored in the line, which is stored; an LF after the ending
// CR belongs to the line end; LF is stored; NUL is dropped.
class RuleReader {
 public:
  explicit RuleReader(std::string_view file) : text_(file.substr(0, file.find('\x1a'))) {}

  bool atEnd() const { return at_ == text_.size(); }

  // The next line into `line`; false when it is longer than a line can be.
  bool readLine(std::string& line) {
    line.clear();
    bool endedByCr = false;
    while (at_ < text_.size()) {
      // The bytes up to the next NUL or CR are stored as they are.
      std::size_t plain = at_;
      while (plain < text_.size() && text_[plain] != '\0' && text_[plain] != '\r') ++plain;
      line.append(text_, at_, plain - at_);
      at_ = plain;
      if (at_ == text_.size()) break;
      const char b = text_[at_++];
      if (b == '\0') continue;
      if (!line.empty() && line.back() == '\n') {
        line += b;
        continue;
      }
      endedByCr = true;
      break;
    }
    if (endedByCr && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return line.size() <= kLongestLine;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct Expected {
  int error = 0;  // 0: a normal run
  const char* callSite = nullptr;
  std::string ans;
};

Expected expectedRun(const FuzzInput& input) {
  static const Palette palette = rulePalette();
  Expected e;
  auto fail = [&](int error, const char* site) {
    e.error = error;
    e.callSite = site;
    return e;
  };
  e.ans.reserve(2 * input.news.size() + 4096);
  std::string date;
  std::string line;
  unsigned long long count = 0;
  RuleReader news(input.news);
  while (!news.atEnd()) {
    if (!news.readLine(line)) return fail(5, kReadLineCall);
    ReferenceScan scan = referenceScan(line, palette, std::move(date));
    date = std::move(scan.dateText);
    if (scan.outcome == ReferenceScan::Outcome::kError) return fail(scan.error, kScanLineCall);
    if (scan.outcome == ReferenceScan::Outcome::kBodyLine) {
      e.ans += scan.body;
      e.ans += "\r\n";
      continue;
    }
    // An article: its subject runs from after "SUBJECT[" to the next "]".
    ++count;
    const std::size_t from = scan.subjectAt + 8;  // counted from 1
    const std::size_t close = from <= line.size() ? line.find(']', from - 1) : std::string::npos;
    if (close == std::string::npos) return fail(6, kScanLineCall);
    const std::string subject = line.substr(from - 1, close - (from - 1));
    // "t:", the subject and the colours around it are one text.
    if (2 + 7 + 1 + 7 + subject.size() + 7 + 1 + 4 > kLongestText) return fail(5, kScanLineCall);
    if (count > 1) {
      e.ans += "\r\n\r\n";
      e.ans += kFooter;
    }
    if (!input.head) return fail(53, kScanLineCall);
    RuleReader head(*input.head);
    if (head.atEnd()) return fail(62, kScanLineCall);
    std::string banner;
    if (!head.readLine(banner)) return fail(5, kScanLineCall);
    e.ans += '\f';
    e.ans += banner;
    e.ans += "\r\n";
    e.ans += expectedSubjectLine(subject);
    e.ans += expectedArticleLine(count);
    if (!date.empty()) e.ans += "\r\n";
  }
  e.ans += kFooter;
  return e;
}

// Every ESC of `ans` begins a palette entry or the reset.
bool escapesArePalette(std::string_view ans) {
  for (std::size_t at = ans.find('\x1b'); at != std::string::npos; at = ans.find('\x1b', at + 1)) {
    const std::string_view rest = ans.substr(at + 1, 6);
    const bool entry = rest.size() == 6 && rest[0] == '[' && (rest[1] == '0' || rest[1] == '1') &&
                       rest[2] == ';' && rest[3] == '3' && rest[4] >= '0' && rest[4] <= '7' && rest[5] == 'm';
    if (!entry && ans.compare(at + 1, 3, "[0m") != 0) return false;
  }
  return true;
}

std::string shown(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

[[noreturn]] void broken(const char* what, std::string_view actual, std::string_view expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 16 ? 0 : at - 16;
  std::fprintf(stderr,
               "invariant broken: %s\n  first difference at byte %zu (of %zu, expected %zu)\n"
               "  actual:   ...%s...\n  expected: ...%s...\n",
               what, at, actual.size(), expected.size(), shown(actual.substr(from, 48)).c_str(),
               shown(expected.substr(from, 48)).c_str());
  std::abort();
}

}  // namespace

const Clock& fuzzClock() {
  static const Clock clock{[] { return kFuzzTime; }, [] { return kFuzzDate; }};
  return clock;
}

FuzzInput splitFuzzInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (size < 2) return FuzzInput{std::string(bytes, size), std::nullopt};
  std::size_t headLength = data[0] | (std::size_t{data[1]} << 8);
  bytes += 2;
  size -= 2;
  if (headLength == 0xFFFF) return FuzzInput{std::string(bytes, size), std::nullopt};
  std::size_t times = 1;
  if (headLength & 0x8000) {
    headLength &= 0x7FFF;
    if (size > 0) {
      times = std::size_t{data[2]} + 1;
      ++bytes;
      --size;
    }
  }
  const std::size_t cut = std::min(headLength, size);
  const std::string_view news(bytes + cut, size - cut);
  if (!news.empty()) times = std::min(times, std::max<std::size_t>(1, kMostNews / news.size()));
  FuzzInput input{std::string(), std::string_view(bytes, cut)};
  input.news.reserve(news.size() * times);
  for (std::size_t k = 0; k < times; ++k) input.news += news;
  return input;
}

ExpectedRun expectedRunOf(const FuzzInput& input) {
  Expected expected = expectedRun(input);
  ExpectedRun run;
  run.status = expected.error == 0 ? 0 : 255;
  run.ans = std::move(expected.ans);
  run.out = expected.error == 0 ? kStart + kDone
                                : kStart + "\r\n" + messageOf(expected.error) + " in module QUORLIN  at address " +
                                      kBase + ":" + expected.callSite + "\r\n";
  return run;
}

void checkFuzzRun(const FuzzInput& input, const FuzzRun& run) {
  const ExpectedRun expected = expectedRunOf(input);
  const std::string status = std::to_string(run.status);
  const std::string wanted = std::to_string(expected.status);
  if (status != wanted) broken("the exit status", status, wanted);
  // Byte for byte: so nothing follows a failure either.
  if (run.ans != expected.ans) broken("News.Ans", run.ans, expected.ans);
  if (run.out != expected.out) broken("standard output", run.out, expected.out);
  if (!run.filesClosed) broken("every file closed at the end", "open", "closed");
  if (!run.nothingElseMade) broken("no file made but News.Ans", "made", "none");
  if (input.news.find('\x1b') == std::string_view::npos &&
      (!input.head || input.head->find('\x1b') == std::string_view::npos) && !escapesArePalette(run.ans)) {
    broken("every escape in News.Ans a palette entry", run.ans, "");
  }
}

void detachFromTerminal() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;  // none to begin with
  // A session leader letting go would hang up its whole session: it keeps
  // its terminal.
  if (getsid(0) == getpid()) {
    ::close(tty);
    return;
  }
  ioctl(tty, TIOCNOTTY);
  ::close(tty);
}

}  // namespace quorlin::testing
