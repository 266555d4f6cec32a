// The position solver: for a prescribed coupler angle, the crank angle and the moving pivots
// A and B of the branch nearest to the previous solved step.
#pragma once

#include "base/tolerances.h"
#include "kinematics/linkage.h"

namespace torvek {

// A pair of float components; each one subtraction of two pivot coordinates.
struct PlaneVector {
  float x = 0;
  float y = 0;
};

// The links of the first position, formed at the start of every sweep.
struct LinkVectors {
  PlaneVector groundVector;   // g = A0 - B0
  PlaneVector crankVector;    // a = A1 - A0
  PlaneVector couplerVector;  // c = B1 - A1
  PlaneVector rockerVector;   // b = B1 - B0
};

LinkVectors prepareLinkVectors(const LinkageData& data);

// The result of one call of solvePosition. When not assembled, only `assembled` is meaningful.
struct PositionSolution {
  bool assembled = false;
  float crankAngle = 0;  // phi in degrees, from the crank's direction in the first position
  float AX = 0, AY = 0;
  float BX = 0, BY = 0;
  float cosTheta = 0, sinTheta = 0;  // of the coupler angle, as used for A and B
};

// Solves the linkage for the coupler turned by theta (radians) from the first position.
// previousCrankAngle (degrees) picks the branch and is replaced by the chosen crank angle when
// the linkage can be assembled; a sweep sets it to 0 before its first step, and calls must
// come in the order of the sweep. Throws FatalError "Overflow" for a quantity that does not
// fit a float.
PositionSolution solvePosition(float theta, const LinkageData& data, const LinkVectors& links,
                               float& previousCrankAngle);

}  // namespace torvek
