// Helpers shared by the tests.
#include "support/test_support.h"

#include "platform/key.h"

namespace torvek::testing {

// Builds linkages for tests, replays typed text as keys and reads a frame's rows back as text.
// type appends to the same queue that nextKey empties from the front, and rowBegins compares
// against what rowText returns.
LinkageData linkage(float a0x, float a0y, float a1x, float a1y, float b0x, float b0y, float b1x,
                    float b1y, float p1x, float p1y) {
  LinkageData d;
  d.A0x = a0x, d.A0y = a0y, d.A1x = a1x, d.A1y = a1y;
  d.B0x = b0x, d.B0y = b0y, d.B1x = b1x, d.B1y = b1y;
  d.P1x = p1x, d.P1y = p1y;
  d.couplerCurveAnswer = "N";
  d.centrodeAnswer = "N";
  return d;
}

void ScriptedSurface::type(std::string_view text) {
  for (char ch : text) {
    keys_.push_back(ch == '\n' ? characterKey(keycode::kEnter)
                               : characterKey(static_cast<std::uint8_t>(ch)));
  }
}

std::optional<Key> ScriptedSurface::nextKey(bool wait) {
  if (keys_.empty()) {
    // Nothing can refill the queue during a wait, so throwing ends a test that would otherwise
    // hang.
    if (wait) throw ProgramExit{exitstatus::kScriptEnded};
    return std::nullopt;
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string rowText(const Frame& frame, int row) {
  std::string text;
  for (int column = 1; column <= frame.columns; ++column) {
    // Empty cells become blanks, so column c is always at text[c - 1].
    text += frame.hasCharacter(row, column) ? static_cast<char>(frame.character(row, column)) : ' ';
  }
  return text;
}

::testing::AssertionResult rowBegins(const Frame& frame, int row, std::string_view expected) {
  const std::string actual = rowText(frame, row);
  // A row shorter than the expected text compares unequal.
  if (actual.compare(0, expected.size(), expected) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " is \"" << actual
                                       << "\", expected it to begin with \"" << expected << "\"";
}

}  // namespace torvek::testing
