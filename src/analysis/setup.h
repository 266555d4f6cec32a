// What every position of one linkage and driver needs, worked out once: the links as vectors
// of the first position, the driven dyad's lengths, the side of its first assembly, the
// driver's limits and singular positions.
#pragma once

#include <vector>

#include "analysis/analysis.h"
#include "analysis/dyad.h"
#include "analysis/limits.h"

namespace torvek::analysis {

struct Setup {
  Linkage linkage;
  Driver driver;
  LinkLengths lengths;
  double size = 1;  // the largest link
  Point crank0, coupler0, rocker0, offset0;
  double side = 1;             // the first position's side of the driven dyad
  DyadLengths dyad;            // of the driven dyad, in the order circlesMeet takes them
  double inverseCoupler2 = 1;  // 1 / coupler^2
  double driverDirection = 0;  // the driver's direction in the first position, degrees
  double inLineArea = 0;       // kInLine size^2
  double parallelArea = 0;     // kParallel crank rocker
  DriverLimits limits;
  bool turnsFully = true;
  // The singular positions' rotations from the first position, degrees, ascending: in (0, 360)
  // for a driver that turns fully (and every turn further), else between the two limits.
  std::vector<double> singulars;
};

// The setup of a linkage in its first position for this driver.
Setup prepare(const Linkage& k, Driver driver);

// The cross product that tells the two assemblies apart in the first position: the area of
// the driven dyad's two links, zero when they are in line.
double firstSideCross(const Setup& s);

}  // namespace torvek::analysis
