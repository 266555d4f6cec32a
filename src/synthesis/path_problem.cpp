// The path search's model and its local search (see path_problem.h).
#include "synthesis/path_problem.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek::synthesis::path {

namespace {

// How far the links are from letting `shortest` turn fully against the other three: each of
// them longer, and Grashof's condition with it as the shortest link.
double grashofShortfall(double shortest, double a, double b, double c) {
  const double longest = std::max({a, b, c});
  // Each term is zero once its condition holds, so the sum falls smoothly to zero. With shortest 4
  // against 3, 5 and 6, the first term gives 1 and Grashof's gives 4 + 6 - 8 = 2, 3 in all.
  return std::max(0.0, shortest - a) + std::max(0.0, shortest - b) + std::max(0.0, shortest - c) +
         std::max(0.0, shortest + longest - (a + b + c - longest));
}

// An infinite `high` is fine: the second term becomes minus infinity and the max turns it into
// zero.
double outside(double value, double low, double high) {
  return std::max(0.0, low - value) + std::max(0.0, value - high);
}

// Past a corner this is the straight distance to it: 3 over in x and 4 over in y gives 5.
double outside(Point p, const Region& r) {
  return std::hypot(outside(p.x, r.low.x, r.high.x), outside(p.y, r.low.y, r.high.y));
}

// The bounds' residuals, zero inside them: a weighted distance outside each.
double* boundResiduals(const Problem& p, const double* x, double* r) {
  const Bounds& b = p.bounds;
  const Point a0 = p.fixedA(x), b0 = p.fixedB(x);
  // The search may carry a length below zero, so the bounds are put on magnitudes.
  const double ground = std::hypot(b0.x - a0.x, b0.y - a0.y), crank = std::fabs(x[kCrank]),
               coupler = std::fabs(x[kCoupler]), rocker = std::fabs(x[kRocker]);
  constexpr double kWeight = 10;
  // Either limit alone still writes all four rows, with 0 or infinity for the absent one. The rows
  // written here must agree with Bounds::residuals(), which sizes the caller's buffer.
  if (b.minLength || b.maxLength) {
    const double low = b.minLength.value_or(0);
    const double high = b.maxLength.value_or(std::numeric_limits<double>::infinity());
    for (const double length : {ground, crank, coupler, rocker}) {
      *r++ = kWeight * outside(length, low, high);
    }
  }
  // Multiplying by the shortest link avoids dividing by a length that may be zero.
  if (b.maxRatio) {
    const double shortest = std::min({ground, crank, coupler, rocker});
    const double longest = std::max({ground, crank, coupler, rocker});
    *r++ = kWeight * std::max(0.0, longest - *b.maxRatio * shortest);
  }
  if (b.fixedRegion) {
    *r++ = kWeight * outside(a0, *b.fixedRegion);
    *r++ = kWeight * outside(b0, *b.fixedRegion);
  }
  if (b.couplerRegion) *r++ = kWeight * outside(Point{x[kU], x[kV]}, *b.couplerRegion);
  if (b.kind != LinkageKind::Any) {
    const double crankTurns = grashofShortfall(crank, ground, coupler, rocker);
    const double groundShortest = grashofShortfall(ground, crank, coupler, rocker);
    double shortfall = 0;
    switch (b.kind) {
      case LinkageKind::CrankRocker:
        shortfall = crankTurns;
        break;
      case LinkageKind::DoubleCrank:
        shortfall = groundShortest;
        break;
      default:
        // Either linkage will do here, so only the nearer of the two counts.
        shortfall = std::min(crankTurns, groundShortest);
        break;
    }
    *r++ = kWeight * shortfall;
  }
  return r;
}

}  // namespace

bool Problem::isFree(int j) const {
  if (j == kA0x || j == kA0y) return !frame.a0;
  if (j == kB0x) return !frame.b0;
  // With the ground direction given, kB0x stays free as the ground's length, and only kB0y drops
  // out.
  if (j == kB0y) return !frame.b0 && !frame.groundRadians;
  if (j == kAngles && timed) return !frame.absolute;
  return true;
}

Point Problem::fixedB(const double* x) const {
  if (frame.b0) return *frame.b0;
  if (frame.groundRadians) {
    const Point a = fixedA(x);
    const double length = std::fabs(x[kB0x]);  // along the direction, never against it
    return {a.x + length * std::cos(*frame.groundRadians),
            a.y + length * std::sin(*frame.groundRadians)};
  }
  return {x[kB0x], x[kB0y]};
}

double Problem::travel(const double* x, std::size_t i) const {
  // Taking the difference makes this hold whether the timing starts at the first point or at the
  // ground line.
  if (timed) return timing[i] - timing[0];
  double t = 0;
  // Squares can't be negative, so the crank never turns back whatever the search tries. Unknowns
  // of 1 and 0.5 put the third point 1.25 radians on, in the direction of `turn`.
  for (std::size_t k = 0; k < i; ++k) t += x[kAngles + 1 + k] * x[kAngles + 1 + k];
  return turn * t;
}

double Problem::angle(const double* x, std::size_t i) const {
  // The timing is already the full angle from the ground line, so x[kAngles] is not read and the
  // ground's own direction is added instead.
  if (timed && frame.absolute) {
    double ground = 0;
    if (frame.groundRadians) {
      ground = *frame.groundRadians;
    } else {
      const Point a = fixedA(x), b = fixedB(x);
      ground = std::atan2(b.y - a.y, b.x - a.x);
    }
    return ground + timing[i];
  }
  return x[kAngles] + travel(x, i);
}

// Finds B where the coupler's circle about A meets the rocker's about B0, then carries (u, v)
// along in the frame of A->B. It returns a finite point even when the circles don't meet, so that
// the search can still follow `miss` back.
Point couplerPoint(const Problem& p, const double* x, double phi, double& miss, double margin) {
  const Point a0 = p.fixedA(x), b0 = p.fixedB(x);
  const double ax = a0.x + x[kCrank] * std::cos(phi), ay = a0.y + x[kCrank] * std::sin(phi);
  const double dx = b0.x - ax, dy = b0.y - ay;
  const double d2 = dx * dx + dy * dy, d = std::sqrt(d2);
  const double l = x[kCoupler], c = x[kRocker];
  miss = 0;
  if (d < 1e-12) {
    miss = 1;
    return {ax, ay};
  }
  // How far along A->B0 the foot of B's perpendicular lies. With d = 6 and both links 5 it is 3,
  // and h2 = 25 - 9 leaves B 4 off the line.
  const double along = (d2 + l * l - c * c) / (2 * d);
  double h2 = l * l - along * along;
  if (h2 < 0) {
    // Adding the margin joins this to the branch below: both give margin * |l| at h2 = 0, so the
    // residual doesn't jump at the limit.
    miss = std::sqrt(-h2) + margin * std::fabs(l);
    h2 = 0;
  } else if (margin > 0 && h2 < margin * margin * l * l) {
    miss = margin * std::fabs(l) - std::sqrt(h2);  // too near a limit to pass it safely
  }
  const double h = p.side * std::sqrt(h2);
  const double ex = dx / d, ey = dy / d;
  const double bx = ax + along * ex - h * ey, by = ay + along * ey + h * ex;
  // Where h2 was clamped, B is not a coupler's length from A, so the measured length is what keeps
  // (cx, cy) a unit vector.
  const double len = std::hypot(bx - ax, by - ay);
  const double cx = len > 0 ? (bx - ax) / len : 1, cy = len > 0 ? (by - ay) / len : 0;
  return {ax + x[kU] * cx - x[kV] * cy, ay + x[kU] * cy + x[kV] * cx};
}

// The rows run in a fixed order: three per point, kBetween per gap, the whole travel if untimed,
// then the bounds. closes() and the sums below index by that order, and `r` must hold
// p.residuals() values.
void misses(const Problem& p, const double* x, double* r) {
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    double miss = 0;
    const Point q = couplerPoint(p, x, p.angle(x, i), miss);
    r[3 * i] = q.x - p.targets[i].x;
    r[3 * i + 1] = q.y - p.targets[i].y;
    r[3 * i + 2] = 10 * miss;
  }
  double* more = r + 3 * p.targets.size();
  for (std::size_t i = 0; i + 1 < p.targets.size(); ++i) {
    const double from = p.angle(x, i), to = p.angle(x, i + 1);
    for (int k = 1; k <= Problem::kBetween; ++k) {
      // Samples at 1/5 to 4/5 of the gap; its ends are the points themselves, checked above
      // without a margin.
      const double phi = from + (to - from) * k / (Problem::kBetween + 1);
      double miss = 0;
      couplerPoint(p, x, phi, miss, 0.05);
      *more++ = 10 * miss;
    }
  }
  if (!p.timed) {
    // Stops just short of a full turn: a travel of 6.4 radians is about 0.137 over, a residual of
    // about 1.37.
    const double whole = std::fabs(p.travel(x, p.targets.size() - 1));
    *more++ = 10 * std::max(0.0, whole - (2 * kPi - 0.02));
  }
  boundResiduals(p, x, more);
}

namespace {

// The residuals of x, in a buffer of this thread's that is as long as the problem needs.
const double* residualsOf(const Problem& p, const double* x) {
  // One buffer per thread lets searches run side by side without sharing it. The pointer returned
  // holds only until the next call on the same thread.
  thread_local std::vector<double> r;
  r.resize(static_cast<std::size_t>(p.residuals()));
  misses(p, x, r.data());
  return r.data();
}

// Whether the dyad closes at every point and between them.
bool closes(const Problem& p, const double* r) {
  const int n = static_cast<int>(p.targets.size());
  for (int i = 0; i < n; ++i) {
    if (r[3 * i + 2] > 0) return false;
  }
  // The end of the closing rows: five untimed points give 15 + 16 + 1 = 32.
  const int closing = 3 * n + Problem::kBetween * (n - 1) + (p.timed ? 0 : 1);
  for (int i = 3 * n; i < closing; ++i) {
    if (r[i] > 0) return false;
  }
  return true;
}

}  // namespace

// Counts the closing and bound rows as penalties instead of returning infinity, which gives an
// optimiser a slope to follow from a linkage that doesn't assemble.
double sumOfSquares(const Problem& p, const double* x) {
  const double* r = residualsOf(p, x);
  double s = 0;
  for (int i = 0; i < p.residuals(); ++i) s += r[i] * r[i];
  return s;
}

double squaredMisses(const Problem& p, const double* x) {
  const double* r = residualsOf(p, x);
  if (!closes(p, r)) return std::numeric_limits<double>::infinity();
  double s = 0;
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    s += r[3 * i] * r[3 * i] + r[3 * i + 1] * r[3 * i + 1];
  }
  return s;
}

double largestMiss(const Problem& p, const double* x) {
  const double* r = residualsOf(p, x);
  if (!closes(p, r)) return std::numeric_limits<double>::infinity();
  double worst = 0;
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    worst = std::max(worst, std::hypot(r[3 * i], r[3 * i + 1]));
  }
  return worst;
}

// `x` must hold p.unknowns() values. It is replaced only by a step that lowers the cost, so
// stopping at any point leaves it no worse than it came.
void levenbergMarquardt(const Problem& p, std::vector<double>& x, int iterations,
                        const std::function<bool()>& over) {
  const int n = p.unknowns(), m = p.residuals();
  Eigen::VectorXd r(m), trial(m);
  Eigen::MatrixXd jacobian(m, n);
  misses(p, x.data(), r.data());
  double cost = r.squaredNorm();
  double lambda = 1e-3;
  std::vector<double> moved(n), xh(n);
  for (int it = 0; it < iterations && cost > 1e-30 && !over(); ++it) {
    for (int j = 0; j < n; ++j) {
      if (!p.isFree(j)) {
        // A zero column makes the gradient zero here too, so the solved step leaves a fixed
        // unknown where it is.
        jacobian.col(j).setZero();
        continue;
      }
      // The step grows with the unknown, to stay above rounding: 5e-6 at 50, and never under 1e-7.
      const double h = 1e-7 * std::max(1.0, std::fabs(x[j]));
      xh = x;
      xh[j] += h;
      misses(p, xh.data(), trial.data());
      jacobian.col(j) = (trial - r) / h;
    }
    const Eigen::MatrixXd jtj = jacobian.transpose() * jacobian;
    const Eigen::VectorXd g = jacobian.transpose() * r;
    bool better = false;
    for (int tries = 0; tries < 8 && !better; ++tries) {
      Eigen::MatrixXd a = jtj;
      // The added 1 keeps the diagonal positive where a column is all zero, as for a fixed
      // unknown; otherwise the system would be singular.
      for (int j = 0; j < n; ++j) a(j, j) += lambda * (1 + jtj(j, j));
      const Eigen::VectorXd step = a.ldlt().solve(-g);
      // Leaves `better` false, so the outer loop ends as well.
      if (!step.allFinite()) break;
      for (int j = 0; j < n; ++j) moved[j] = x[j] + step(j);
      misses(p, moved.data(), trial.data());
      const double c = trial.squaredNorm();
      if (std::isfinite(c) && c < cost) {
        x = moved;
        // The next Jacobian takes its differences from `r`, so it must move together with `x`.
        r = trial;
        cost = c;
        lambda = std::max(lambda / 5, 1e-12);
        better = true;
      } else {
        // More damping gives a shorter step, closer to straight downhill; `jtj` and `g` still hold
        // because `x` has not moved.
        lambda *= 8;
      }
    }
    if (!better) break;
  }
}

}  // namespace torvek::synthesis::path
