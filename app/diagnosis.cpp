#include "app/diagnosis.h"

#include "news/text_limits.h"
#include "textio/file_names.h"
#include "textio/text_input.h"

namespace quorlin {
namespace {

// The index of the first DATE[ or SUBJECT[, in any letter case, with no "]"
// after it on the line: the tag that ran the search for its "]" past the
// end of the line. Sets `word` to the tag as written in capitals.
std::size_t unclosedTag(std::string_view line, std::string_view& word) {
  // Only what follows the last "]" can hold it.
  const std::size_t last = line.rfind(']');
  const std::size_t after = last == std::string_view::npos ? 0 : last + 1;
  const std::string folded = upperCased(line.substr(after));
  const std::size_t date = folded.find("DATE[");
  const std::size_t subject = folded.find("SUBJECT[");
  if (date == std::string::npos && subject == std::string::npos) return std::string::npos;
  word = date < subject ? "DATE[" : "SUBJECT[";
  return after + (date < subject ? date : subject);
}

bool holdsSubjectTag(std::string_view line) { return upperCased(line).find("SUBJECT[") != std::string::npos; }

std::string hostWords(const FailureDetail& detail, ErrorNumber number) {
  return detail.hostText.empty() ? std::string(errorMessage(number)) : detail.hostText;
}

// The cause when a channel failed.
std::string channelCause(const FailureFacts& facts) {
  const FailureDetail& detail = facts.detail;
  const std::string& file = detail.file;
  switch (detail.step) {
    case FailureDetail::Step::kOpen:
      // Which directory was searched: a nightly job's is not the one its
      // author tried it in.
      return "cannot open " + file + (facts.directory.empty() ? "" : " in " + std::string(facts.directory)) +
             ": " + hostWords(detail, facts.number);
    case FailureDetail::Step::kRead:
      if (facts.number == kInputPastEnd) {
        return file + " has no line to read: it is empty or begins with Ctrl-Z, and its first line is the "
                      "banner of every article";
      }
      if (facts.number == kIllegalFunctionCall) {
        // A count that stopped short of the line's end tells what it knows.
        const char* const words = detail.lineLengthExact ? "line of " : "line of more than ";
        return words + withThousands(detail.lineLength) + " bytes (the limit is " +
               withThousands(TextInput::kMaxLine) + ")";
      }
      return "cannot read " + file + ": " + hostWords(detail, facts.number);
    case FailureDetail::Step::kWrite:
      if (detail.oldKept) return "cannot write the new " + file + ": " + hostWords(detail, facts.number);
      if (facts.number == kDiskFull) {
        return "cannot write " + file + ": " + hostWords(detail, facts.number) + "; it keeps the bytes that fitted";
      }
      return "cannot write " + file + ": " + hostWords(detail, facts.number);
    case FailureDetail::Step::kClose:
      if (detail.oldKept) return "cannot put the new " + file + " in place: " + hostWords(detail, facts.number);
      return "cannot close " + file + ": " + hostWords(detail, facts.number);
    case FailureDetail::Step::kNone:
      break;
  }
  return std::string(errorMessage(facts.number));
}

// The cause when the scan of a line hit a limit of its own.
std::string scanCause(const FailureFacts& facts) {
  switch (facts.number) {
    case kOverflow: {
      std::string_view word;
      if (unclosedTag(facts.line, word) != std::string::npos) {
        return std::string(word) + " tag without its closing ]";
      }
      return "COLOUR[ tag too near the end of a line of " + withThousands(facts.line.size()) + " bytes";
    }
    case kIllegalFunctionCall:
      if (holdsSubjectTag(facts.line)) {
        return "subject line of more than " + withThousands(kMaxText) + " bytes";
      }
      return "line of " + withThousands(facts.line.size()) + " bytes gives a body line of more than " +
             withThousands(kMaxText) + " bytes with its 20-space indent";
    case kOutOfMemory:
    case kOutOfStringSpace:
      return "out of memory";
    default:
      return std::string(errorMessage(facts.number));
  }
}

}  // namespace

std::string withThousands(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
    text += digits[k];
  }
  return text;
}

std::string diagnosis(const FailureFacts& facts) {
  const FailureDetail& detail = facts.detail;
  std::string text = "quorlin: ";
  const bool aboutNewsLine = facts.lineNumber > 0 &&
                             (facts.step == RunStep::kReadNews || facts.step == RunStep::kScanLine);
  if (!detail.file.empty()) {
    // A line over the limit is told at its line, in News.TXT or Head.Ans.
    if (detail.step == FailureDetail::Step::kRead && facts.number == kIllegalFunctionCall) {
      const bool news = equalFolded(detail.file, "News.TXT");
      text += detail.file + " line " + (news ? withThousands(facts.lineNumber) : std::string("1")) + ": ";
    } else if (detail.step == FailureDetail::Step::kRead && aboutNewsLine &&
               equalFolded(detail.file, "News.TXT")) {
      text += "News.TXT line " + withThousands(facts.lineNumber) + ": ";
    }
    text += channelCause(facts);
  } else if (facts.step == RunStep::kScanLine && aboutNewsLine) {
    text += "News.TXT line " + withThousands(facts.lineNumber) + ": " + scanCause(facts);
  } else if (facts.number == kOutOfMemory || facts.number == kOutOfStringSpace) {
    text += aboutNewsLine ? "News.TXT line " + withThousands(facts.lineNumber) + ": out of memory" : "out of memory";
  } else {
    text += errorMessage(facts.number);
  }
  text += '\n';
  return text;
}

}  // namespace quorlin
