#include "news/text_census.h"

#include <utility>

namespace quorlin {
namespace {

constexpr unsigned char kEsc = 27;

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

constexpr char kPrefix[] = "quorlin: warning: ";

// The ways out, by AdviceStyle: line ends, UTF-8, Windows-1252. On Windows
// .NET's Latin-1 reads and writes every byte as it is.
struct Advice {
  const char* lineEnds;
  const char* utf8;
  const char* cp1252;
};
constexpr Advice kAdvice[] = {
    {"Convert it with unix2dos -f FILE (package dos2unix), or set the editor to save CR LF line ends\n",
     "Convert it with iconv -f UTF-8 -t CP437//TRANSLIT FILE >FILE.437 && mv FILE.437 FILE\n",
     "Convert it with iconv -f WINDOWS-1252 -t CP437//TRANSLIT FILE >FILE.437 && mv FILE.437 FILE\n"},
    {"Where Notepad's status bar offers Windows (CRLF) line ends, choose them and save; otherwise in PowerShell: "
     "$e=[Text.Encoding]::GetEncoding(28591); $f=\"$PWD\\FILE\"; "
     "[IO.File]::WriteAllText($f, ([IO.File]::ReadAllText($f,$e) -replace \"\\r?\\n\",\"`r`n\"), $e)\n",
     "Notepad cannot save code page 437: in PowerShell, $f=\"$PWD\\FILE\"; "
     "[IO.File]::WriteAllText($f, [IO.File]::ReadAllText($f), [Text.Encoding]::GetEncoding(437))\n",
     "Notepad's Save As with Encoding ANSI writes Windows-1252: in PowerShell, $f=\"$PWD\\FILE\"; "
     "[IO.File]::WriteAllText($f, [IO.File]::ReadAllText($f, [Text.Encoding]::GetEncoding(1252)), "
     "[Text.Encoding]::GetEncoding(437))\n"},
};

// The advice `text` for the file `name`, each FILE in it standing for the
// name. (unix2dos needs -f for Head.Ans, whose escapes it takes for binary;
// iconv writes a new file, which then takes the old one's place.)
std::string adviceFor(const char* text, std::string_view name) {
  std::string advice = text;
  for (std::size_t at = advice.find("FILE"); at != std::string::npos; at = advice.find("FILE", at + name.size())) {
    advice.replace(at, 4, name);
  }
  return advice;
}

// The words of each Slip, by its number.
constexpr const char* kSlipWords[] = {
    "a DATE[ tag's text runs into another tag, the sign of a missing ]: the tag inside it does nothing",
    "a SUBJECT[ tag's text runs into another tag, the sign of a missing ]: the tag shows in the subject "
    "and does nothing",
    "COLOR[ is no tag (the colour tag is COLOUR[nn]): callers see it as text",
    "a COLOUR[ tag whose code is not two digits from 00 to 15 vanishes and sets no colour",
    "a COLOUR[ tag without its ] three characters on (the code is two digits, 00 to 15): callers see it "
    "as text",
};
static_assert(std::size(kSlipWords) == 5);

std::string timesInAll(std::size_t count) {
  return count == 1 ? std::string() : " (" + std::to_string(count) + " times in all)";
}

}  // namespace

ScreenWidth screenWidth(std::string_view line) {
  ScreenWidth width;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == '\t') {
      width.columns = (width.columns / 8 + 1) * 8;
    } else if (b == kEsc && i + 1 < line.size() && line[i + 1] == '[') {
      // A control sequence: parameters and intermediates, then its final
      // byte (0x40-0x7E), which tells what it does.
      std::size_t k = i + 2;
      while (k < line.size() && (static_cast<unsigned char>(line[k]) < 0x40 ||
                                 static_cast<unsigned char>(line[k]) > 0x7E)) {
        ++k;
      }
      if (k == line.size() || line[k] != 'm') width.movesCursor = true;
      i = k;
    } else if (b == kEsc) {
      width.movesCursor = true;
    } else if (b >= 32 || b == 0x01 || b == 0x11) {
      ++width.columns;
    } else if (b == '\b' || b == '\f') {
      width.movesCursor = true;
    } else if (b == '\r' || b == '\n') {
      // An LF kept in a line, and a CR after it: the warnings of line ends
      // tell of those.
    } else {
      ++width.columns;  // code page 437 shows the other control bytes as glyphs
    }
  }
  return width;
}

void TextCensus::noteOddLine(std::string_view body, std::size_t escapeCount, std::size_t lineNumber) {
  const bool mayHoldControls = escapeCount >= kMayHoldControls;
  for (std::size_t tags = escapeCount % kMayHoldControls / kNoColourCode; tags > 0; --tags) note(Slip::kColourCode);
  const std::size_t columns = body.size() - escapeCount % kNoColourCode;
  // Tabs only add columns: a line that passes the screen without them
  // needs no count of them.
  noteBody(mayHoldControls && columns <= kScreenColumns ? screenWidth(body).columns : columns, lineNumber);
}

std::string TextCensus::warnings(AdviceStyle style) const {
  const Advice& advice = kAdvice[static_cast<std::size_t>(style)];
  std::string text;
  if (news_.sawLf && !news_.sawCr) {
    text += kPrefix;
    text += "News.TXT has LF line ends and no CR: it reads as one line. ";
    text += adviceFor(advice.lineEnds, "News.TXT");
  }
  if (news_.sawLf && news_.sawCr) {
    text += kPrefix;
    text += "News.TXT line " + std::to_string(news_.firstLfLine) +
            " ends in LF alone, in a file of CR LF line ends: the line after it joins it and its tags are "
            "lost. ";
    text += adviceFor(advice.lineEnds, "News.TXT");
  }
  if (head_.sawLf && !head_.sawCr) {
    text += kPrefix;
    text += "Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end of the file. ";
    text += adviceFor(advice.lineEnds, "Head.Ans");
  }
  if (head_.sawLf && head_.sawCr) {
    text += kPrefix;
    text += "Head.Ans line 1, the banner, ends in LF alone, in a file of CR LF line ends: the line after it "
            "joins the banner of every article. ";
    text += adviceFor(advice.lineEnds, "Head.Ans");
  }
  for (const auto& [name, file] : {std::pair{"News.TXT", &news_}, std::pair{"Head.Ans", &head_}}) {
    if (file->encoding.byteOrderMark()) {
      text += kPrefix;
      text += name;
      text += " begins with a UTF-8 byte-order mark, which callers see as three stray characters. ";
      text += adviceFor(advice.utf8, name);
    }
    if (file->encoding.looksUtf8()) {
      text += kPrefix;
      text += name;
      text += " is UTF-8, not code page 437 (" +
              plural(file->encoding.sequences(), "character", "characters") +
              " of two bytes or more): callers see each as two or three stray characters. ";
      text += adviceFor(advice.utf8, name);
    } else if (file->ansi.looksCp1252()) {
      text += kPrefix;
      text += name;
      text += " looks like Windows-1252 (Notepad's ANSI), not code page 437, from line " +
              std::to_string(file->ansi.firstLine()) +
              " on: callers see its curly quotes, dashes and accented letters as other characters. ";
      text += adviceFor(advice.cp1252, name);
    }
  }
  if (banner_.columns > kScreenColumns) {
    text += kPrefix;
    text += "Head.Ans line 1, the banner, takes " + std::to_string(banner_.columns) +
            " columns and wraps on the callers' 80-column screen (escapes taking none)\n";
  }
  if (banner_.movesCursor) {
    text += kPrefix;
    text += "Head.Ans line 1, the banner, holds escapes or control bytes that move the cursor: only colour "
            "escapes (ending in m) keep each article's page in place\n";
  }
  for (std::size_t slip = 0; slip < slips_.size(); ++slip) {
    if (slips_[slip].count == 0) continue;
    text += kPrefix;
    text += "News.TXT line " + std::to_string(slips_[slip].firstLine) + ": " + kSlipWords[slip] +
            timesInAll(slips_[slip].count) + "\n";
  }
  if (wideLines_ > 0) {
    text += kPrefix;
    text += plural(wideLines_, "body line", "body lines") + " of News.TXT " + (wideLines_ == 1 ? "passes" : "pass") +
            " the 80-column screen and " + (wideLines_ == 1 ? "wraps" : "wrap") + " (the first is line " +
            std::to_string(firstWideLine_) +
            "): with the 20-space indent, a line's text has 60 columns, colour tags taking none\n";
  }
  if (tall_.count > 0) {
    text += kPrefix;
    text += "News.TXT line " + std::to_string(tall_.firstLine) + ": the article opened there takes " +
            std::to_string(tallRows_) + " rows, more than the callers' 25-row screen" + timesInAll(tall_.count) +
            "\n";
  }
  return text;
}

}  // namespace quorlin
