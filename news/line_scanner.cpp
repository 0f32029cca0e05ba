/*
 * Builds the colour tables the line scan reads and holds the scan's less common paths. The
 * constructor copies two fixed digit tables and fills the rest from the palette, so a tag's two
 * code characters add up to one index. The other functions mark the brackets of an unmarked line,
 * tell the census of slips, and run the scan with every check.
 */
#include "news/line_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "news/colour_codes.h"
#include "news/tag_search.h"
#include "news/text_limits.h"
#include "textio/fatal_error.h"
#include "textio/file_names.h"

namespace quorlin {
namespace {

// The tables of LineScanner::ColourCodes that do not depend on the palette.
constexpr auto kTens = [] {
  std::array<std::uint8_t, 256> table{};
  // One 16 is enough to push the sum out of 0 to 15: "15" gives 10 + 5, while "2x" gives 32, the
  // last index.
  table.fill(16);
  table['0'] = 0;
  table['1'] = 10;
  return table;
}();
constexpr auto kOnes = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(16);
  for (int digit = 0; digit < 10; ++digit) table['0' + digit] = static_cast<std::uint8_t>(digit);
  return table;
}();

// Whether the "[" at `bracket` ends the word COLOR, in any letter case.
bool spellsColor(const char* s, std::size_t bracket) {
  // With fewer than five bytes before the bracket, the loop would read before the line.
  if (bracket < 5) return false;
  static constexpr char kWord[] = "COLOR";
  for (std::size_t k = 0; k < 5; ++k) {
    if ((static_cast<unsigned char>(s[bracket - 5 + k]) & 0xDF) != kWord[k]) return false;
  }
  return true;
}

}  // namespace

LineScanner::LineScanner(CompileState& state, const Palette& palette, TextOutput& output,
                         ArticleHeader& header)
    : state_(state), output_(output), header_(header) {
  std::memcpy(codes_.tens, kTens.data(), sizeof codes_.tens);
  std::memcpy(codes_.ones, kOnes.data(), sizeof codes_.ones);
  for (std::size_t sum = 0; sum < ColourCodes::kSums; ++sum) {
    // Sizes and words stay zero from the member's initializer, so these sums put nothing.
    codes_.escapes[sum] = "";
    codes_.counts[sum] = TextCensus::kNoColourCode;
  }
  for (int code = 0; code < 16; ++code) {
    const std::string& escape =
        *colourForCode(palette, static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10));
    // Kept by address: the palette's strings must outlive the scanner unchanged.
    codes_.escapes[code] = escape.data();
    codes_.sizes[code] = escape.size();
    codes_.counts[code] = escape.size();
    escapesFit_ = escapesFit_ && escape.size() <= sizeof codes_.words[code];
    // A longer escape is cut here, but escapesFit_ is then false and scans copy from escapes
    // instead.
    std::memcpy(&codes_.words[code], escape.data(), std::min(escape.size(), sizeof codes_.words[code]));
  }
}

void LineScanner::scan(std::string_view line) {
  ByteMarks brackets;  // not cleared: markBytes fills what is used
  brackets.byte = '[';
  markBytes(reinterpret_cast<const unsigned char*>(line.data()), std::min(line.size(), ByteMarks::kCapacity - 1),
            brackets);
  scan(line, brackets);
}


void LineScanner::noteSubjectRunOn(std::string_view line, std::size_t bracket, const std::uint16_t* mark,
                                   const std::uint16_t* end) {
  // Without a "]" this is npos, so every later mark is looked at.
  const std::size_t close = line.find(']', bracket + 1);
  for (; mark != end && *mark < close; ++mark) {
    if (tagWordBefore(line.data(), *mark).word != TagWord::kNone || spellsColor(line.data(), *mark)) {
      state_.census.note(Slip::kSubjectRunsOn);
      return;
    }
  }
}

void LineScanner::noteNearMiss(const char* s, std::size_t bracket) {
  if (spellsColor(s, bracket)) state_.census.note(Slip::kColorSpelling);
}

void LineScanner::scanNearLimit(std::string_view line, const ByteMarks& brackets) {
  scanTags<true, false>(line, brackets);
}

}  // namespace quorlin
