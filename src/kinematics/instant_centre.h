// The instant centre C of the coupler (where the crank line meets the rocker line) and the
// coupler point P of one solved position.
#pragma once

#include "kinematics/linkage.h"
#include "kinematics/position_solution.h"

namespace torvek {

struct PlanePoint {
  float x = 0;
  float y = 0;
};

// pi as the program holds it: 4 atan(1) rounded to a float.
float storedPi();

// The direction of (x, y) in radians, counter-clockwise from the positive x axis, from the
// one-argument arctangent. Off the axes the result lies in (0, 2 pi). Every direction within
// 1e-6 radian of the x axis gives exactly 0, pointing either way, and x = 0 gives +pi/2 or
// -pi/2: only the line through the vector matters to its users, not which way it points.
float directionAngle(float x, float y);

// That direction with its stored cosine and sine: the floats of the extended cos and sin of
// the angle, found from the quotient the angle came from rather than from the angle itself.
struct Direction {
  float angle = 0;
  float cosine = 1;
  float sine = 0;
};
Direction direction(float x, float y);

// C of the solved position: the crank line through A0 and A meets the rocker line through B0
// and B. Parallel lines (a zero denominator) put C far out along the crank line.
PlanePoint instantCentre(const LinkageData& data, const PositionSolution& solution);

// P of the solved position: P1's offset from A1, turned with the coupler, attached to A.
PlanePoint couplerPoint(const LinkageData& data, const PositionSolution& solution);

}  // namespace torvek
