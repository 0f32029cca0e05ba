#include "news/text_census.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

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
    "a COLOUR[ tag right after another tag, or a DATE[ tag right after a DATE[ tag, is not read as a tag: "
    "callers see it as text",
};
static_assert(std::size(kSlipWords) == kSlipKinds);

// "News.TXT line 4", "News.TXT lines 4 and 9", "News.TXT lines 4, 9 and
// 12", and past the lines listed "News.TXT lines 1, 2, ... 10 and 7 more",
// or, with `others`, "... 10 and " the others.
std::string listedLines(std::size_t lineCount, const std::size_t* lines, std::size_t listedMost,
                        const std::string& others = std::string()) {
  const std::size_t listed = std::min(lineCount, listedMost);
  const bool more = listed < lineCount || !others.empty();
  std::string text = lineCount == 1 && !more ? "News.TXT line " : "News.TXT lines ";
  for (std::size_t k = 0; k < listed; ++k) {
    if (k != 0) text += k + 1 == listed && !more ? " and " : ", ";
    text += std::to_string(lines[k]);
  }
  if (!others.empty()) {
    text += " and " + others;
  } else if (more) {
    text += " and " + std::to_string(lineCount - listed) + " more";
  }
  return text;
}


}  // namespace

ScreenWidth screenWidth(std::string_view line) {
  // The row as a caller's terminal draws it: the cursor's column (80 and
  // on once glyphs pass the last column and wrap), the furthest column a
  // glyph reached, the place saved by ESC[s or ESC 7, and the wrap.
  constexpr std::size_t kLast = TextCensus::kScreenColumns - 1;
  ScreenWidth width;
  std::size_t column = 0, saved = 0;
  bool wrap = true;
  const auto glyph = [&] {
    if (!wrap && column > kLast) column = kLast;
    width.columns = std::max(width.columns, ++column);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b == kEsc && i + 1 < line.size() && (line[i + 1] == '7' || line[i + 1] == '8')) {
      if (line[i + 1] == '7') saved = column; else column = saved;
      ++i;
    } else if (b == kEsc && i + 1 < line.size() && line[i + 1] == '[') {
      // A control sequence: parameters and intermediates, then its final
      // byte (0x40-0x7E), which tells what it does. One broken by another
      // byte, or unfinished, is drawn as text.
      std::size_t k = i + 2;
      while (k < line.size() && static_cast<unsigned char>(line[k]) >= 0x20 &&
             static_cast<unsigned char>(line[k]) <= 0x3F) {
        ++k;
      }
      if (k == line.size() || static_cast<unsigned char>(line[k]) < 0x40 ||
          static_cast<unsigned char>(line[k]) > 0x7E) {
        for (std::size_t n = i; n < k; ++n) glyph();
        i = k - 1;
        continue;
      }
      const std::string_view inside = line.substr(i + 2, k - i - 2);
      const char final = line[k];
      i = k;
      if (inside.find_first_not_of("0123456789;") != std::string_view::npos) {
        if ((final == 'h' || final == 'l') && (inside == "?7" || inside == "=7")) wrap = final == 'h';
        continue;  // swallowed
      }
      std::size_t first = 0, second = 0, parts = 1;
      for (const char c : inside) {
        if (c == ';') {
          ++parts;
        } else {
          std::size_t& value = parts == 1 ? first : second;
          value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(c - '0'), 9999);
        }
      }
      const std::size_t count = std::max<std::size_t>(first, 1);
      switch (final) {
        case 'C':
          if (column <= kLast) column = std::min(column + count, kLast);
          break;
        case 'D':
          column = column > kLast ? kLast - std::min(count, kLast) : column - std::min(count, column);
          break;
        case 'H':
        case 'f':
          // Within the row only at row 1.
          if (first > 1) width.movesCursor = true;
          column = std::min<std::size_t>(std::max<std::size_t>(parts > 1 ? second : 1, 1), kLast + 1) - 1;
          break;
        case 's':
          saved = column;
          break;
        case 'u':
          column = saved;
          break;
        case 'A':
        case 'B':
        case 'J':
        case 'K':
          width.movesCursor = true;  // leaves the row, or clears
          break;
        default:
          break;  // colours, and what a terminal swallows
      }
    } else if (b == '\t') {
      if (column <= kLast) column = std::min((column / 8 + 1) * 8, kLast);
    } else if (b == '\b') {
      column = std::min(column, kLast);
      if (column > 0) --column;
    } else if (b == '\r') {
      column = 0;
    } else if (b == '\f') {
      width.movesCursor = true;
    } else if (b == '\n') {
      // An LF kept in a line, and a CR after it: the warnings of line ends
      // tell of those.
    } else if (b == 0x07 || b == 0x01) {
      // The bell, and the pause code: nothing drawn.
    } else {
      glyph();  // code page 437 shows the other control bytes as glyphs
    }
  }
  return width;
}

void TextCensus::noteOddLine(std::string_view body, std::size_t escapeCount, std::size_t lineNumber) {
  const bool mayHoldControls = escapeCount >= kMayHoldControls;
  for (std::size_t tags = escapeCount % kMayHoldControls / kNoColourCode; tags > 0; --tags) note(Slip::kColourCode);
  const std::size_t columns = body.size() - escapeCount % kNoColourCode;
  // A line that may hold a tab or an escape of its own is counted as the
  // screen draws it: its escapes take no column, its moves may take more.
  noteBody(mayHoldControls ? screenWidth(body).columns : columns, lineNumber);
}

void TextCensus::noteText(std::size_t columns, std::size_t lineNumber) {
  noteWidth(columns, lineNumber);
  if (preambleSeen_) return;
  preamble_.noteNew(lineNumber);
  if (preamble_.lineCount == kListedLines) preambleSeen_ = true;
}

std::string TextCensus::newsLines(const Finding& finding) {
  return listedLines(finding.lineCount, finding.lines.data(), kListedLines);
}


std::string TextCensus::warnings(AdviceStyle style) const {
  const Advice& advice = kAdvice[static_cast<std::size_t>(style)];
  // Each warning with where it stands among the others: the whole of
  // News.TXT, then its lines in order, then Head.Ans.
  enum Place : std::size_t { kNewsFile = 0, kHeadFile = ~std::size_t{0} };
  std::vector<std::pair<std::size_t, std::string>> found;
  auto add = [&](std::size_t place, std::string words) { found.emplace_back(place, kPrefix + std::move(words)); };

  if (news_.sawLf && !news_.sawCr) {
    add(kNewsFile, "News.TXT has LF line ends and no CR: it reads as one line. " +
                       adviceFor(advice.lineEnds, "News.TXT"));
  }
  if (news_.sawLf && news_.sawCr) {
    add(news_.firstLfLine, "News.TXT line " + std::to_string(news_.firstLfLine) +
                               " ends in LF alone, in a file of CR LF line ends: the line after it joins it and "
                               "its tags are lost. " +
                               adviceFor(advice.lineEnds, "News.TXT"));
  }
  if (head_.sawLf && !head_.sawCr) {
    add(kHeadFile, "Head.Ans has LF line ends and no CR: its first line, the banner, runs to the end of the file. " +
                       adviceFor(advice.lineEnds, "Head.Ans"));
  }
  if (head_.sawLf && head_.sawCr) {
    add(kHeadFile,
        "Head.Ans line 1, the banner, ends in LF alone, in a file of CR LF line ends: the line after it joins the "
        "banner of every article. " +
            adviceFor(advice.lineEnds, "Head.Ans"));
  }
  for (const auto& [name, file, place] :
       {std::tuple{"News.TXT", &news_, std::size_t{kNewsFile}}, std::tuple{"Head.Ans", &head_, std::size_t{kHeadFile}}}) {
    if (file->encoding.byteOrderMark()) {
      add(place, std::string(name) +
                     " begins with a UTF-8 byte-order mark, which callers see as three stray characters. " +
                     adviceFor(advice.utf8, name));
    }
    if (file->encoding.looksUtf8()) {
      add(place, std::string(name) + " is UTF-8, not code page 437 (" +
                     plural(file->encoding.sequences(), "character", "characters") +
                     " of two bytes or more): callers see each as two or three stray characters. " +
                     adviceFor(advice.utf8, name));
    } else if (file->ansi.looksCp1252()) {
      add(place == kHeadFile ? place : file->ansi.firstLine(),
          std::string(name) + " looks like Windows-1252 (Notepad's ANSI), not code page 437, from line " +
              std::to_string(file->ansi.firstLine()) +
              " on: callers see its curly quotes, dashes and accented letters as other characters. " +
              adviceFor(advice.cp1252, name));
    }
  }
  if (banner_.columns > kScreenColumns) {
    add(kHeadFile, "Head.Ans line 1, the banner, takes " + std::to_string(banner_.columns) +
                       " columns and wraps on the callers' 80-column screen (escapes taking none)\n");
  }
  if (banner_.movesCursor) {
    add(kHeadFile,
        "Head.Ans line 1, the banner, holds escapes or control bytes that leave its row or clear the screen or "
        "part of it: colours and moves within its row keep each article's page in place\n");
  }
  if (headMoreLines_) {
    add(kHeadFile,
        "Head.Ans holds more than one line: callers see only the first, the banner, at the top of every "
        "article\n");
  }
  for (std::size_t slip = 0; slip < slips_.size(); ++slip) {
    const Finding& finding = slips_[slip];
    if (finding.lineCount == 0) continue;
    add(finding.firstLine(), newsLines(finding) + ": " + kSlipWords[slip] + "\n");
  }
  if (wide_.lineCount > 0) {
    add(wide_.firstLine(),
        newsLines(wide_) + ": " +
            (wide_.lineCount == 1 ? std::string("the body line passes the 80-column screen and wraps")
                              : std::to_string(wide_.lineCount) + " body lines pass the 80-column screen and wrap") +
            ": with the 20-space indent, a line's text has 60 columns, colour tags taking none\n");
  }
  if (articleOpened_ && preamble_.lineCount > 0) {
    // Past the lines listed, the lines before the first article were not
    // looked at.
    const bool more = preamble_.lineCount == kListedLines && preamble_.lines.back() + 1 < firstArticleLine_;
    add(preamble_.firstLine(),
        listedLines(preamble_.lineCount, preamble_.lines.data(), kListedLines,
                    more ? "others up to line " + std::to_string(firstArticleLine_ - 1) : std::string()) +
            ": body text before the first SUBJECT[ tag: the form feed that opens the first article clears it "
            "from the callers' screen at once, unread\n");
  }
  if (textAfterEnd_) {
    add(textAfterEndLine_ + 1,
        "News.TXT has a Ctrl-Z " + ctrlZPlace() + ", which ends the text: what follows it is never read\n");
  }
  if (tall_.lineCount > 0) {
    add(tall_.firstLine(),
        newsLines(tall_) + ": " +
            (tall_.lineCount == 1 ? "the article opened there takes " + std::to_string(tallRows_) +
                                    " rows, more than the callers' 25-row screen\n"
                              : "the articles opened there are taller than the callers' 25-row screen (the first "
                                "takes " + std::to_string(tallRows_) + " rows)\n"));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& warning : found) text += warning.second;
  return text;
}

std::string TextCensus::ctrlZPlace() const {
  return textAfterEndLine_ == 0 ? "at its start" : "after line " + std::to_string(textAfterEndLine_);
}

std::string TextCensus::textLoss() const {
  std::string causes;
  auto add = [&](const std::string& cause) {
    if (!causes.empty()) causes += "; ";
    causes += cause;
  };
  if (news_.sawLf && !news_.sawCr) add("News.TXT has LF line ends and no CR, and reads as one line");
  if (news_.sawLf && news_.sawCr) {
    add("News.TXT line " + std::to_string(news_.firstLfLine) + " ends in LF alone, and the line after it joins it");
  }
  const Finding& date = slips_[static_cast<std::size_t>(Slip::kDateRunsOn)];
  if (date.lineCount > 0) {
    add("News.TXT line " + std::to_string(date.firstLine()) + ": a DATE[ tag's text runs into another tag");
  }
  const Finding& subject = slips_[static_cast<std::size_t>(Slip::kSubjectRunsOn)];
  if (subject.lineCount > 0) {
    add("News.TXT line " + std::to_string(subject.firstLine()) + ": a SUBJECT[ tag's text runs into another tag");
  }
  if (textAfterEnd_) add("News.TXT has text after the Ctrl-Z " + ctrlZPlace() + ", which ends the text");
  return causes;
}

}  // namespace quorlin
