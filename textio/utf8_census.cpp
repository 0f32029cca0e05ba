/*
 * Checks UTF-8 with a state machine that outlives each block: `pending_` continuation bytes owed,
 * the next one within `low_` to `high_`.
 */
#include "textio/utf8_census.h"

namespace quorlin {
namespace {

constexpr unsigned char kCtrlZ = 26;

}  // namespace

void Utf8Census::noteStart(const unsigned char* bytes, std::size_t size) {
  started_ = true;
  byteOrderMark_ = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

void Utf8Census::walk(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    if (pending_ > 0) {
      if (b < low_ || b > high_) {
        notUtf8_ = settled_ = true;
        return;
      }
      // Only the first continuation byte is narrowed: without this reset, E0 A0 80 would fail at
      // 80.
      low_ = 0x80;
      high_ = 0xBF;
      if (--pending_ == 0) ++sequences_;
      continue;
    }
    if (b < 0x80) {
      if (b == kCtrlZ) {
        // `notUtf8_` stays false, so sequences counted before the Ctrl-Z still decide.
        settled_ = true;
        return;
      }
      continue;
    }
    // C0 and C1 begin only overlong forms, so they fail below.
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) low_ = 0xA0;   // no overlong forms
      if (b == 0xED) high_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;  // nothing beyond U+10FFFF
    } else {
      notUtf8_ = settled_ = true;
      return;
    }
  }
}

}  // namespace quorlin
