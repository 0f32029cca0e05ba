// Whether the bytes of a text file look like Windows-1252 (what Notepad
// calls "ANSI") rather than code page 437, told from the blocks as a reader
// takes them in.
//
// Each byte above 127 is weighed by its neighbours. For Windows-1252 speak
// curly quotes (0x91-0x94) where quotes stand, a spaced en or em dash
// (0x96, 0x97), an apostrophe (0x92) or an oe (0x9C) inside a word, and a
// letter of the Latin-1 range (0xC0-0xFF) between two ASCII letters. For
// code page 437 speak its own letters (0x80-0xA5) inside a word, "ecole"
// with its 0x82 or "fur" with its 0x81, and box and block characters
// (0xB0-0xDF) with no ASCII letter beside them, as art has them. 0xE1, the
// German sharp s of code page 437 and a rare letter of Windows-1252, counts
// for neither. The text looks like Windows-1252 when that evidence is more
// than three times the other: French and German in code page 437 have
// their letters inside words, art its runs of blocks.
//
// Costs nothing on a block of plain ASCII (its reader has looked at every
// byte already); a block with a byte above 127 is walked, until enough has
// been seen: kEnough findings, or kMostBlocks such blocks. A Ctrl-Z ends
// the text, as it does for the reader.
#pragma once

#include <cstddef>

namespace quorlin {

class Cp1252Census {
 public:
  static constexpr std::size_t kEnough = 64;
  static constexpr std::size_t kMostBlocks = 256;

  // The next block of the file, in file order: the `size` bytes at `bytes`,
  // of which the first belongs to line `line` (counted from 1), and which
  // may hold a byte above 127 (a block of plain ASCII need not be noted).
  // The byte before a block is taken as a space.
  void note(const unsigned char* bytes, std::size_t size, std::size_t line) {
    if (!settled_ && size != 0) walk(bytes, size, line);
  }

  // Looks at nothing more: for a file read again whose first reading was
  // looked at already.
  void stop() { settled_ = true; }

  // The text looks like Windows-1252 by the rule above.
  bool looksCp1252() const { return ansi_ > 0 && ansi_ > 3 * oem_; }

  // The line of the first byte that spoke for Windows-1252; 0 when none did.
  std::size_t firstLine() const { return firstLine_; }

 private:
  void walk(const unsigned char* bytes, std::size_t size, std::size_t line);

  bool settled_ = false;
  std::size_t blocks_ = 0;    // walked
  std::size_t ansi_ = 0;      // findings for Windows-1252
  std::size_t oem_ = 0;       // findings for code page 437
  std::size_t firstLine_ = 0;
};

}  // namespace quorlin
