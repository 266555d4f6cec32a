// The program-wide records of the linkage and its motion. Every number is a float in the
// user's own length unit (angles in degrees); x to the right, y up, angles counter-clockwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

// The linkage in its first position, and the two yes/no answers.
struct LinkageData {
  float A0x = 0, A0y = 0;          // first fixed pivot
  float A1x = 0, A1y = 0;          // first moving pivot
  float B0x = 0, B0y = 0;          // second fixed pivot
  float B1x = 0, B1y = 0;          // second moving pivot
  float P1x = 0, P1y = 0;          // coupler point
  std::string couplerCurveAnswer;  // only the exact "Y" means yes
  std::string centrodeAnswer;      // only the exact "Y" means yes
};

inline bool answerIsYes(std::string_view answer) {
  return answer == "Y";
}

struct MotionRange {
  float displacementAngle = 360;
  float angleIncrement = 10;
};

// One solved position, in the order of the table columns, and the coupler angle it was
// solved for.
struct LinkagePosition {
  float AX = 0, AY = 0;  // moving pivot A
  float BX = 0, BY = 0;  // moving pivot B
  float CX = 0, CY = 0;  // instant centre C
  float PX = 0, PY = 0;  // coupler point P; 0 and absent in a sweep without one
  float THETA = 0;       // the coupler's turn from the first position, in degrees, as printed
  bool hasCouplerPoint = false;
};

// The positions of the last sweep. Position I (from 1) is positions[I - 1]; the store grows
// to hold every step a sweep solves.
struct PositionStore {
  std::vector<LinkagePosition> positions;
  std::int64_t positionCount = 0;  // how many positions the graphics show

  LinkagePosition& at(std::int64_t i) { return positions[static_cast<std::size_t>(i - 1)]; }
  const LinkagePosition& at(std::int64_t i) const {
    return positions[static_cast<std::size_t>(i - 1)];
  }
};

// The box around everything the graphics must show.
struct PlotExtents {
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

}  // namespace torvek
