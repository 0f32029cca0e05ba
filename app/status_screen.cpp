/*
 * Draws a run's title and progress mark through the Console; showDone redraws only part of the
 * mark in place, so it relies on showStart having drawn the rest.
 */
#include "app/status_screen.h"

namespace quorlin {
namespace {

constexpr int kLightGrey = 7;
constexpr int kBlack = 0;
constexpr int kBrightCyan = 11;
constexpr int kBrightMagenta = 13;

constexpr char kTitle[] = "     -*- Quorlin News Generator Complier v1.30a -*-";
constexpr int kMarkRow = 7;
constexpr int kMarkColumn = 30;

}  // namespace

void StatusScreen::showStart() {
  console_.clear();
  console_.setColour(kBrightCyan);
  console_.writeLine("");
  console_.writeLine(kTitle);
  console_.moveTo(kMarkRow, kMarkColumn);
  console_.setColour(kBrightMagenta, kBlack);
  console_.write("[");
  console_.setColour(kBrightCyan);
  console_.write("Compiling");
  console_.setColour(kBrightMagenta);
  console_.writeLine("]");
}

void StatusScreen::showDone() {
  console_.moveTo(kMarkRow, kMarkColumn);
  console_.setColour(kBrightMagenta);
  console_.write("[");
  console_.setColour(kBrightCyan);
  // Padded to nine characters, the length of "Compiling", so that no letter of it is left over;
  // the closing bracket is still the one showStart drew.
  console_.writeLine("  Done   ");
  console_.setColour(kLightGrey);
}

}  // namespace quorlin
