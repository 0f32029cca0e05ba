// What a run saw of its text that a board operator would want to know,
// though nothing of it changes News.Ans: the traps that cost news silently.
//
//   - LF line ends and no CR: the file reads as one line; a lone LF in a
//     file of CR LF ends: the line after it joins it;
//   - a UTF-8 byte-order mark at the start of a file;
//   - UTF-8 text rather than code page 437 (textio/utf8_census.h tells),
//     or Windows-1252 (textio/cp1252_census.h);
//   - body lines wider than the callers' 80-column screen, counted as the
//     screen draws them (screenWidth);
//   - tags that are not what they seem (`Slip`): the sign of a missing "]"
//     or of a misspelt colour tag;
//   - a banner wider than the screen, or one whose escapes or control bytes
//     move the page (leave its row, clear the screen or part of it); a
//     Head.Ans of more lines than the banner, which callers never see;
//   - body text before the first article, which the first article's form
//     feed clears from the callers' screen at once;
//   - when asked for (`watchArticleHeight`), an article taller than the
//     callers' 25-row screen.
//
// Each kind of finding on lines of News.TXT lists them: the first
// kListedLines, then a count of the rest. The warnings come in the order
// of the lines they name: those on the whole of News.TXT first, then its
// lines, then Head.Ans.
//
// Fed by the readers' findings on News.TXT (`noteNews`, at the end of the
// run) and on Head.Ans (`noteBanner`, at the first article), by the width
// of each body line (`noteBody`), by the line scanner at the tags it meets
// (`note`) and by the article header (`noteArticle`). `warnings` turns what
// was seen into lines for standard error; it is empty for clean text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/cp1252_census.h"
#include "textio/utf8_census.h"

namespace quorlin {

// The way out a warning names: the tools of the host it runs on.
enum class AdviceStyle {
  kUnix,     // unix2dos, iconv
  kWindows,  // Notepad and PowerShell
};

// A tag of News.TXT that does not do what it seems to.
enum class Slip : std::uint8_t {
  kDateRunsOn,     // a date tag's text holds another tag word
  kSubjectRunsOn,  // a subject tag's text holds another tag word
  kColorSpelling,  // COLOR[, which is no tag
  kColourCode,     // COLOUR[nn] with a code other than 00 to 15: it vanishes
  kColourShort,    // COLOUR[ without its "]" 9 bytes on: plain text
  kTagAfterTag,    // a colour tag right after a tag, or a date tag right after
                   // a date tag: plain text
};
inline constexpr std::size_t kSlipKinds = 6;

// How a line of bytes, drawn from column 0 of a row, shows on a caller's
// 80-column screen: the furthest column a glyph reaches (past 80 when it
// wraps), escape sequences taking none but the cursor's moves along the
// row (ESC[nC, ESC[nD, a position in row 1, a saved place), a tab going to
// the next multiple of 8 but never past the last column, BS back one, BEL
// and the pause code nothing; and whether it moves the page: leaves its row
// (ESC[A, ESC[B, a position in another row) or clears the screen or part
// of it (ESC[J, ESC[K, FF). A broken sequence takes its bytes' columns.
struct ScreenWidth {
  std::size_t columns = 0;
  bool movesCursor = false;
};
ScreenWidth screenWidth(std::string_view line);

class TextCensus {
 public:
  static constexpr std::size_t kScreenColumns = 80;
  static constexpr std::size_t kScreenRows = 25;
  // The columns of a body line's indent.
  static constexpr std::size_t kIndentColumns = 20;
  // The lines of News.TXT a warning names, at most.
  static constexpr std::size_t kListedLines = 10;
  // Added to the count of a body line's escape bytes for each colour tag
  // with no code (no body line has this many escape bytes).
  static constexpr std::size_t kNoColourCode = std::size_t{1} << 16;
  // Added to the same count when the line may hold a control byte, a tab
  // or an escape of its own (more than kNoColourCode for each tag of the
  // longest line).
  static constexpr std::size_t kMayHoldControls = std::size_t{1} << 30;

  // Where the number of the line of News.TXT being scanned is kept (counted
  // from 1), for the findings that name it; `lineNumber` outlives the census.
  void countLinesBy(const std::size_t& lineNumber) { lineNumber_ = &lineNumber; }

  // The columns a body line takes on screen (its bytes less those of the
  // colour escapes, the indent included); `lineNumber` counts from 1.
  void noteBody(std::size_t columns, std::size_t lineNumber) {
    if (!preambleSeen_) {
      noteBodyBeforeArticles(columns, lineNumber);
    } else {
      noteWidth(columns, lineNumber);
    }
  }
  // The same once `preambleSeen`: the width alone. Inline, for the common
  // line.
  void noteWidth(std::size_t columns, std::size_t lineNumber) {
    if (columns <= kScreenColumns) return;
    wide_.noteNew(lineNumber);
  }
  // The same before: a line before the first article, whose text callers
  // never see, until kListedLines of them are seen.
  void noteBodyBeforeArticles(std::size_t columns, std::size_t lineNumber) {
    if (columns <= kIndentColumns) return;
    noteText(columns, lineNumber);
  }
  // Whether a line needs no look before the first article any more.
  bool preambleSeen() const { return preambleSeen_; }
  // The most columns of a body line that need no look: the screen's, or,
  // before the first article, the indent's.
  std::size_t quietColumns() const { return preambleSeen_ ? kScreenColumns : kIndentColumns; }
  // The same for a body line that may hold a tab or an escape of its own:
  // its columns are counted from its bytes.
  void noteBody(std::string_view body, std::size_t lineNumber) {
    noteBody(screenWidth(body).columns, lineNumber);
  }

  // A body line of `body.size()` bytes with `escapeCount` escape bytes,
  // and kNoColourCode for each colour tag with no code, and
  // kMayHoldControls when it may hold a control byte; the columns are
  // counted from its bytes where they can differ from its bytes less the
  // escapes'.
  void noteBodyLine(std::string_view body, std::size_t escapeCount, std::size_t lineNumber) {
    if (escapeCount >= kNoColourCode) [[unlikely]] {
      noteOddLine(body, escapeCount, lineNumber);
      return;
    }
    noteBody(body.size() - escapeCount, lineNumber);
  }

  // A slip in the line being scanned.
  void note(Slip slip) { noteAt(slip, lineNumber_ != nullptr ? *lineNumber_ : 0); }
  // The same in the line `lineNumber`, counted from 1.
  [[gnu::noinline]] void noteAt(Slip slip, std::size_t lineNumber) {
    slips_[static_cast<std::size_t>(slip)].note(lineNumber);
  }

  // Asks for the height of every article to be looked at.
  void watchArticleHeight() { watchHeight_ = true; }

  // An article opens at the line being scanned, with `openingRows` rows
  // before its body (the banner, the subject and article lines, and the
  // empty line a date adds).
  void noteArticle(std::size_t openingRows) {
    preambleSeen_ = true;
    if (!articleOpened_) firstArticleLine_ = lineNumber_ != nullptr ? *lineNumber_ : 0;
    articleOpened_ = true;
    if (!watchHeight_) return;
    const std::size_t line = lineNumber_ != nullptr ? *lineNumber_ : 0;
    closeArticle(line, 2);
    articleLine_ = line;
    articleOpening_ = openingRows;
  }

  // The end of News.TXT, after `lines` lines: the last article closes with
  // its footer alone.
  void noteEnd(std::size_t lines) {
    if (watchHeight_) closeArticle(lines + 1, 0);
  }

  // What the reader of News.TXT found: whether it stored an LF, whether it
  // met a CR, the encoding of the bytes read, the line where an LF was
  // first stored (0 when none) and what the Windows-1252 census saw.
  void noteNews(bool sawLf, bool sawCr, const Utf8Census& encoding, std::size_t firstLfLine = 0,
                const Cp1252Census& ansi = Cp1252Census()) {
    news_ = FileRecord{sawLf, sawCr, encoding, firstLfLine, ansi};
  }

  // The same for the reader of Head.Ans after the banner, and the banner
  // itself; only the first article's. `moreLines` tells that text follows
  // the banner in the file.
  void noteBanner(bool sawLf, bool sawCr, const Utf8Census& encoding, std::string_view banner = {},
                  const Cp1252Census& ansi = Cp1252Census(), bool moreLines = false) {
    if (bannerSeen_) return;
    bannerSeen_ = true;
    head_ = FileRecord{sawLf, sawCr, encoding, 1, ansi};
    banner_ = screenWidth(banner);
    headMoreLines_ = moreLines;
  }

  // A Ctrl-Z ended the text of News.TXT after `lines` lines, with text
  // after it that is never read (a line appended to a file that ends in
  // Ctrl-Z).
  void noteTextAfterEnd(std::size_t lines) {
    textAfterEnd_ = true;
    textAfterEndLine_ = lines;
  }

  // The warnings, each a line "quorlin: warning: ..." ending in a line end,
  // their advice in the words of `style`.
  std::string warnings(AdviceStyle style = AdviceStyle::kUnix) const;

  // What of the findings loses or hides text of the news: News.TXT read as
  // one line (LF line ends), a line joined to the one before it (a lone
  // LF), a date or subject tag whose text runs into another tag, text after
  // the Ctrl-Z that ends the text (noteTextAfterEnd). In a few
  // words, "; " between them; empty when there is none. Every other
  // finding (widths, tabs, code pages, a tall article, the banner's) only
  // changes how the text shows.
  std::string textLoss() const;

 private:
  struct FileRecord {
    bool sawLf = false;
    bool sawCr = false;
    Utf8Census encoding;
    std::size_t firstLfLine = 0;
    Cp1252Census ansi;
  };
  // One kind of finding: the lines where it was met, each counted once
  // however often it was met there (the line walk and the scanner may both
  // tell of one line), the first kListedLines of them kept.
  struct Finding {
    std::size_t lineCount = 0;
    std::size_t lastLine = 0;
    std::array<std::size_t, kListedLines> lines{};

    void note(std::size_t line) {
      if (lineCount != 0 && lastLine == line) return;
      lastLine = line;
      noteNew(line);
    }
    // The same for a line that cannot have been noted already (lastLine
    // is then left alone).
    void noteNew(std::size_t line) {
      if (lineCount < kListedLines) lines[lineCount] = line;
      ++lineCount;
    }
    std::size_t firstLine() const { return lines[0]; }
  };

  // "News.TXT line 4" or "News.TXT lines 4, 9 and 12": the lines of `finding`.
  static std::string newsLines(const Finding& finding);

  // noteBodyBeforeArticles for a line of text.
  [[gnu::noinline]] void noteText(std::size_t columns, std::size_t lineNumber);

  // noteBodyLine for a line with a colour tag with no code or a control byte.
  void noteOddLine(std::string_view body, std::size_t escapeCount, std::size_t lineNumber);

  // The article opened at `articleLine_` ends before line `endLine`, with
  // `closingRows` rows before its footer.
  void closeArticle(std::size_t endLine, std::size_t closingRows) {
    if (articleLine_ == 0) return;
    const std::size_t rows = articleOpening_ + (endLine - articleLine_ - 1) + closingRows + 2;
    if (rows > kScreenRows) {
      if (tall_.lineCount == 0) tallRows_ = rows;
      tall_.note(articleLine_);
    }
  }

  const std::size_t* lineNumber_ = nullptr;
  FileRecord news_;
  FileRecord head_;
  bool bannerSeen_ = false;
  ScreenWidth banner_;
  bool headMoreLines_ = false;
  bool preambleSeen_ = false;  // an article has opened, or kListedLines of text were seen before
  bool articleOpened_ = false;
  std::size_t firstArticleLine_ = 0;
  Finding wide_;      // body lines past the screen
  // Body lines with text before the first article: the first kListedLines
  // of them, and no more looked for, so that news without articles costs
  // no look at every line.
  Finding preamble_;
  std::array<Finding, kSlipKinds> slips_{};  // by Slip
  bool watchHeight_ = false;
  std::size_t articleLine_ = 0;     // where the article being compiled opened; 0 before the first
  std::size_t articleOpening_ = 0;  // its rows before the body
  Finding tall_;
  std::size_t tallRows_ = 0;  // of the first article too tall
  bool textAfterEnd_ = false;         // a Ctrl-Z ended the text, and more text follows it
  std::size_t textAfterEndLine_ = 0;  // the lines before it
  std::string ctrlZPlace() const;     // "after line N", or "at its start"
};

}  // namespace quorlin
