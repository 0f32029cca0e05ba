// Whether the bytes of a text file are UTF-8 rather than code page 437,
// told from the blocks as a reader takes them in.
//
// The text counts as UTF-8 only when every byte above 127 is part of a
// valid multi-byte UTF-8 sequence (no overlong forms, no surrogates, nothing
// beyond U+10FFFF) and there are at least `kEvidence` of them: code page 437
// art, with its runs of box and block characters, always has a byte that
// fits no sequence. A Ctrl-Z ends the text, as it does for the reader: what
// follows it in its block is not looked at, and the reader notes no block
// after that one. Once a byte has settled that the text is not UTF-8,
// nothing more is looked at.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorlin {

class Utf8Census {
 public:
  static constexpr std::size_t kEvidence = 3;

  // The next block of the file, in file order: the `size` bytes at
  // `bytes`. `high` tells whether a byte above 127 may be among them: its
  // reader has looked at every byte already (textio/line_bytes.h), so a
  // block of plain ASCII costs nothing more. A sequence may run on from
  // one block into the next.
  void note(const unsigned char* bytes, std::size_t size, bool high) {
    if (settled_ || size == 0) return;
    if (!started_) noteStart(bytes, size);
    if (pending_ == 0 && !high) return;
    walk(bytes, size);
  }

  // The text begins with the UTF-8 byte-order mark EF BB BF.
  bool byteOrderMark() const { return byteOrderMark_; }

  // The text is UTF-8 by the rule above.
  bool looksUtf8() const { return !notUtf8_ && pending_ == 0 && sequences_ >= kEvidence; }

  // The valid multi-byte sequences met, the byte-order mark included.
  std::size_t sequences() const { return sequences_; }

 private:
  void noteStart(const unsigned char* bytes, std::size_t size);
  void walk(const unsigned char* bytes, std::size_t size);

  bool started_ = false;
  bool settled_ = false;   // a byte outside UTF-8, or the Ctrl-Z, has been met
  bool notUtf8_ = false;   // a byte above 127 outside a valid sequence
  bool byteOrderMark_ = false;
  std::uint8_t pending_ = 0;  // continuation bytes still owed by the sequence begun
  std::uint8_t low_ = 0x80;   // the range of the next continuation byte
  std::uint8_t high_ = 0xBF;
  std::size_t sequences_ = 0;
};

}  // namespace quorlin
