// Helpers shared by the tests: a surface that replays a list of keys, and key lists from text.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "kinematics/linkage.h"
#include "platform/surface.h"

namespace torvek::testing {

// A surface for unit tests: keys come from a queue; running out at a wait ends the run with
// status 3, like an exhausted key script. Beeps and presented frames are counted.
class ScriptedSurface : public Surface {
 public:
  ScriptedSurface() = default;
  explicit ScriptedSurface(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

  void type(std::string_view text);  // each byte a character key, '\n' as ENTER
  void press(Key key) { keys_.push_back(key); }

  void present(const Frame&) override { ++presents; }
  std::optional<Key> nextKey(bool wait) override;
  void discardTypeAhead() override {}
  void beep() override { ++beeps; }
  void restore() override { ++restores; }
  void transcribe(std::string_view text) override { transcript += text; }
  void transcribeLineEnd() override { transcript += '\n'; }

  int presents = 0;
  int beeps = 0;
  int restores = 0;
  std::string transcript;

 private:
  std::deque<Key> keys_;
};

// A linkage in its first position with both answers "N".
LinkageData linkage(float a0x, float a0y, float a1x, float a1y, float b0x, float b0y, float b1x,
                    float b1y, float p1x = 0, float p1y = 0);

// Whether a row of the grid begins with the expected text (blanks count).
::testing::AssertionResult rowBegins(const Frame& frame, int row, std::string_view expected);

// The text without its trailing blanks.
std::string trimmed(std::string text);

// The text of one row of a frame's grid (code page 437 bytes, blanks for empty cells).
std::string rowText(const Frame& frame, int row);

}  // namespace torvek::testing
