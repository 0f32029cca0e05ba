/*
 * Checks the message table, the report line built from it and the exception that carries an error
 * number out.
 */
#include "textio/error_messages.h"

#include <gtest/gtest.h>

#include "textio/fatal_error.h"

namespace quorlin {
namespace {

TEST(ErrorMessages, EveryNumberOfTheTableHasItsText) {
  // The numbers are written out instead of named, so that a constant changed by mistake fails
  // here.
  const struct {
    ErrorNumber number;
    const char* text;
  } cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {7, "Out of memory"},         {14, "Out of string space"},
      {25, "Device fault"},         {53, "File not found"},
      {57, "Device I/O error"},     {61, "Disk full"},
      {62, "Input past end of file"}, {67, "Too many files"},
      {68, "Device unavailable"},   {70, "Permission denied"},
      {71, "Disk not ready"},       {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorMessage(c.number), c.text) << int(c.number);
    EXPECT_TRUE(isKnownError(c.number)) << int(c.number);
  }
}

TEST(ErrorMessages, OtherNumbersFallBackToUnprintableError) {
  // Takes in the neighbours of listed numbers (4 and 8 around 5 to 7, 77 after 76), both ends of
  // the range, and 255 itself.
  for (int number : {0, 1, 4, 8, 52, 77, 254, 255}) {
    EXPECT_EQ(errorMessage(static_cast<ErrorNumber>(number)), "Unprintable error") << number;
  }
  EXPECT_FALSE(isKnownError(77));
}

TEST(ReportLine, HasTheExactWordsAndLayout) {
  EXPECT_EQ(reportLine(kFileNotFound, {0x1C7A, 0x0034}),
            "\r\nFile not found in module QUORLIN  at address 1C7A:0034\r\n");
  // 200 has no row, so the fallback is printed, and 0x00AB shows that leading zeros are kept.
  EXPECT_EQ(reportLine(200, {0x00AB, 0xFFFF}),
            "\r\nUnprintable error in module QUORLIN  at address 00AB:FFFF\r\n");
}

TEST(Raise, ThrowsTheErrorNumber) {
  try {
    raise(kDiskFull);
    FAIL() << "raise returned";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number(), kDiskFull);
    // Compares C strings, so it also relies on the text ending in a null.
    EXPECT_STREQ(e.what(), "Disk full");
  }
}

}  // namespace
}  // namespace quorlin
