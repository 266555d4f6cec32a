// What the tests of the analysis core's threaded paths compare their positions by: a linkage
// from its lengths, and two positions equal bit for bit in every field.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "analysis/analysis.h"

namespace torvek::analysis::same_positions {

// The first position of these lengths with the crank at `crankDegrees`, open, the coupler
// point off the coupler in its own frame.
inline Linkage fromLengths(double ground, double crank, double coupler, double rocker,
                           double crankDegrees) {
  LengthsInput input;
  input.lengths = {ground, crank, coupler, rocker};
  input.crankAngle = crankDegrees;
  input.couplerPointAs = CouplerPointAs::CouplerFrame;
  input.couplerPoint = {0.7, 1.1};
  const LinkageFromLengths made = linkageFromLengths(input);
  EXPECT_TRUE(made.linkage.has_value()) << made.problem;
  return made.linkage.value_or(Linkage{});
}

template <typename T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool samePoint(Point a, Point b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

inline ::testing::AssertionResult same(const Position& a, const Position& b) {
  const double fa[] = {
      a.travel,         a.driverAngle,           a.crankAngle,          a.couplerAngle,
      a.rockerAngle,    a.transmissionAngle,     a.crankVelocity,       a.couplerVelocity,
      a.rockerVelocity, a.crankAcceleration,     a.couplerAcceleration, a.rockerAcceleration,
      a.pSpeed,         a.pAccelerationMagnitude};
  const double fb[] = {
      b.travel,         b.driverAngle,           b.crankAngle,          b.couplerAngle,
      b.rockerAngle,    b.transmissionAngle,     b.crankVelocity,       b.couplerVelocity,
      b.rockerVelocity, b.crankAcceleration,     b.couplerAcceleration, b.rockerAcceleration,
      b.pSpeed,         b.pAccelerationMagnitude};
  for (std::size_t i = 0; i < std::size(fa); ++i) {
    if (!sameBits(fa[i], fb[i])) {
      return ::testing::AssertionFailure() << "field " << i << " of step " << a.step;
    }
  }
  if (a.step != b.step || a.branch != b.branch || a.ratesKnown != b.ratesKnown ||
      a.centreExists != b.centreExists || !samePoint(a.a, b.a) || !samePoint(a.b, b.b) ||
      !samePoint(a.p, b.p) || (a.centreExists && !samePoint(a.centre, b.centre)) ||
      !samePoint(a.pVelocity, b.pVelocity) || !samePoint(a.pAcceleration, b.pAcceleration)) {
    return ::testing::AssertionFailure() << "step " << a.step << " against " << b.step;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace torvek::analysis::same_positions
