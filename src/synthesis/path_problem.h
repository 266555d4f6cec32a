// The path search's model: the unknowns of a four-bar whose coupler point passes through points,
// the misses at them, and the local search that closes the misses. Internal to the synthesis
// core (path.cpp and path_problem.cpp).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "synthesis/synthesis.h"

namespace torvek::synthesis::path {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

// The unknowns, in the task's normalised frame (targets centred, size 1): A0, B0, the crank,
// coupler and rocker lengths, the coupler point (u along A->B, v to its left), then the crank's
// angle at the first point, and (untimed) the square roots of its turns from point to point,
// so that it meets the points in order turning one way by construction.
//
// Nine dimensions and, untimed, one angle per point, where each point asks for two coordinates:
// in general a four-bar passes exactly through at most 9 points untimed and 5 timed (the first
// crank angle is the tenth unknown); through more, the nearest designs are what there is. A
// fixed frame takes unknowns away: a given A0 or B0 two, the ground line's direction one (B0 is
// then A0 plus kB0x along it), crank angles from the ground line the first angle.
enum : int { kA0x, kA0y, kB0x, kB0y, kCrank, kCoupler, kRocker, kU, kV, kAngles };

// What the task fixes and bounds, in the normalised frame.
struct Frame {
  std::optional<Point> a0, b0;
  std::optional<double> groundRadians;  // the direction A0 -> B0
  bool absolute = false;                // timing measured from the ground line
};

struct Bounds {
  std::optional<double> minLength, maxLength, maxRatio;
  std::optional<Region> fixedRegion, couplerRegion;
  LinkageKind kind = LinkageKind::Any;  // a closed path asks for at least a crank
  int residuals() const {
    return ((minLength || maxLength) ? 4 : 0) + (maxRatio ? 1 : 0) + (fixedRegion ? 2 : 0) +
           (couplerRegion ? 1 : 0) + (kind != LinkageKind::Any ? 1 : 0);
  }
};

struct Problem {
  std::vector<Point> targets;  // normalised
  std::vector<double> timing;  // radians: from the first point, or from the ground line
  bool timed = false;
  double side = 1;  // the assembly: B to the left (+1) or right of A -> B0
  double turn = 1;  // untimed: the crank's direction, counter-clockwise (+1) or clockwise
  Frame frame;
  Bounds bounds;

  int unknowns() const { return kAngles + (timed ? 1 : static_cast<int>(targets.size())); }
  bool isFree(int j) const;
  // Between the points the crank's travel is known: the dyad must close along it too, clear of
  // its limits; untimed, the whole travel must stay under a turn.
  static constexpr int kBetween = 4;
  int residuals() const {
    const int n = static_cast<int>(targets.size());
    return 3 * n + kBetween * (n - 1) + (timed ? 0 : 1) + bounds.residuals();
  }
  Point fixedA(const double* x) const { return frame.a0 ? *frame.a0 : Point{x[kA0x], x[kA0y]}; }
  Point fixedB(const double* x) const;
  // The crank's rotation from the first point to point i, and its direction at point i.
  double travel(const double* x, std::size_t i) const;
  double angle(const double* x, std::size_t i) const;
};

// The coupler point at crank angle phi; `miss` is how far the dyad is from closing (0 when it
// assembles), or from `margin` (a fraction of the coupler) clear of a limit.
Point couplerPoint(const Problem& p, const double* x, double phi, double& miss, double margin = 0);

// Every residual of x: the misses at the points, the dyad's closing, the bounds.
void misses(const Problem& p, const double* x, double* r);

// The sum of the squared distances from the points, or infinity when the dyad does not close
// somewhere or a bound is broken.
double squaredMisses(const Problem& p, const double* x);
// The largest distance from a point, infinity as above.
double largestMiss(const Problem& p, const double* x);

// Levenberg-Marquardt on the residuals over the free unknowns, with a forward-difference
// Jacobian; it ends early once `over` says the search is over.
void levenbergMarquardt(const Problem& p, std::vector<double>& x, int iterations,
                        const std::function<bool()>& over);

// The sum of the squared residuals: BOBYQA's objective.
double sumOfSquares(const Problem& p, const double* x);

}  // namespace torvek::synthesis::path
