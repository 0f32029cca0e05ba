/*
 * Feeds short texts to a fresh census as single blocks and checks the verdict and the line of the
 * first finding. Further tests cover the two ways of ending the census early and a block that
 * starts deep in a file.
 */
#include "textio/cp1252_census.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlin {
namespace {

TEST(Cp1252Census, TellsNotepadsAnsiFromCodePage437) {
  // A literal is split where a hex digit follows an escape, as in "\xE9" "ciale", since the escape
  // would take in the "c".
  const struct {
    const char* name;
    std::string text;
    bool cp1252;
    std::size_t firstLine;
  } cases[] = {
      {"curly quotes", "He said \x93hello\x94 to us.\r\n", true, 1},
      {"an apostrophe", "line one\r\nWe\x92re open\r\n", true, 2},
      {"a spaced dash", "credit \x96 to the end\r\n", true, 1},
      {"Latin-1 letters in words", "r\xE9union sp\xE9" "ciale\r\n", true, 1},
      {"German in Latin-1", "gr\xFC\xDF" "e und sch\xF6ne Stra\xDF" "e\r\n", true, 1},
      {"French in code page 437", "r\x82union, c\x93t\x82 d\x82mos, o\x97 est le go\x96t ?\r\n", false, 0},
      {"German in code page 437", "Gr\x81\xE1" "e, sch\x94ne Stra\xE1" "e, \x8E" "rger\r\n", false, 0},
      {"a sharp s alone", "Stra\xE1" "e\r\n", false, 0},
      {"box and block art", "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \xC4\xC4\xC4\r\n\xBA Sysop \xBA\r\n", false, 0},
      {"art with a dash among many blocks", "\xDB\xDB\xDB\xDB \x96 \xDB\xDB\xDB\xDB\r\n", false, 1},
      {"plain ASCII", "nothing to see\r\n", false, 0},
  };
  for (const auto& c : cases) {
    Cp1252Census census;
    census.note(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size(), 1);
    EXPECT_EQ(census.looksCp1252(), c.cp1252) << c.name;
    // The line is kept even when the verdict goes the other way: the dash among blocks scores 1
    // against 8, and 1 is not more than 24, yet firstLine is 1.
    EXPECT_EQ(census.firstLine(), c.firstLine) << c.name;
  }
}

TEST(Cp1252Census, StopsAtCtrlZAndWhenStopped) {
  // Without the Ctrl-Z both quotes would count: the opening one stands before a letter, the
  // closing one at the block's end, which is taken as a space.
  const std::string text = "ab\x1A\x93quoted\x94";
  Cp1252Census census;
  census.note(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 1);
  EXPECT_FALSE(census.looksCp1252());
  Cp1252Census stopped;
  stopped.stop();
  const std::string quotes = "\x93quoted\x94";
  stopped.note(reinterpret_cast<const unsigned char*>(quotes.data()), quotes.size(), 1);
  EXPECT_FALSE(stopped.looksCp1252());
}

TEST(Cp1252Census, NamesTheLineOfTheFirstFindingInALaterBlock) {
  const std::string block = "one\r\ntwo\r\nWe\x92re\r\n";
  Cp1252Census census;
  census.note(reinterpret_cast<const unsigned char*>(block.data()), block.size(), 40);
  EXPECT_EQ(census.firstLine(), 42u);
}

}  // namespace
}  // namespace quorlin
