// The analysis core: each position solved in closed form from the driver's rotation, the
// branch held by the sign of the driven dyad, the rates from the differentiated loop.
#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/portable_math.h"

namespace torvek::analysis {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

// Relative size below which a cross product counts as zero: a dyad in line, parallel lines.
constexpr double kInLine = 1e-12;

Point operator+(Point p, Point q) {
  return {p.x + q.x, p.y + q.y};
}
Point operator-(Point p, Point q) {
  return {p.x - q.x, p.y - q.y};
}
Point operator*(double k, Point p) {
  return {k * p.x, k * p.y};
}
double cross(Point p, Point q) {
  return p.x * q.y - p.y * q.x;
}
double dot(Point p, Point q) {
  return p.x * q.x + p.y * q.y;
}
double length(Point p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}
Point perp(Point p) {
  return {-p.y, p.x};
}
// p turned by the angle whose cosine and sine are c and s.
Point turned(Point p, double c, double s) {
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// A direction in degrees, (-180, 180], without a negative zero.
double direction(Point p) {
  double a = portable::atan2(p.y, p.x) / kRadian;
  if (a <= -180) a += 360;
  return a == 0 ? 0.0 : a;
}

// An angle in degrees into (-180, 180].
double turnDegrees(double a) {
  if (a > 180 || a <= -180) {
    a = std::fmod(a, 360);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
  }
  return a == 0 ? 0.0 : a;
}

// The two lengths of a driven dyad and what every position needs of them. The dyad's
// discriminant, with d between the centres, is the triangle's 16 area^2 over 4 r0^2 r1^2,
// the squared sine of the angle between r0 and r1; factored, so that it is exact to rounding
// next to zero, where the two assemblies meet.
struct DyadLengths {
  double r0 = 1, r1 = 1;
  double sum = 2, difference = 0;  // r0 + r1, r0 - r1
  double squares = 0;              // r0^2 - r1^2
  double inverseScale = 0.25;      // 1 / (4 r0^2 r1^2)
  double product = 1;              // r0 r1
};

DyadLengths dyadLengths(double r0, double r1) {
  return {r0, r1, r0 + r1, r0 - r1, (r0 - r1) * (r0 + r1), 1 / (4 * r0 * r0 * r1 * r1), r0 * r1};
}

// The point at r0 from c0 and r1 from c1, on the side `side` of the line from c0 to c1 (+1: to
// the left). The discriminant is left in `discriminant`; rounding below zero is taken as zero,
// as the motion only asks for positions the limits allow.
Point circlesMeet(Point c0, Point c1, const DyadLengths& r, double side, double& discriminant) {
  const Point between = c1 - c0;
  const double d = length(between);
  discriminant =
      (r.sum - d) * (r.sum + d) * (d - r.difference) * (d + r.difference) * r.inverseScale;
  if (!(d > 0)) return c0 + r.r0 * Point{1, 0};  // concentric: any point will do, none is right
  const double inverse = 1 / d;
  const Point u = inverse * between;
  const double along = (d + r.squares * inverse) / 2;
  // 16 area^2 = 4 r0^2 r1^2 discriminant and h = 2 area / d.
  const double across = r.product * std::sqrt(std::max(0.0, discriminant)) * inverse;
  return c0 + along * u + (side * across) * perp(u);
}

// The driven dyad of each driver: the moving pivot the driver places, the fixed centre the
// other link turns about, and the two lengths.
struct Dyad {
  Point known;  // the centre of the first circle
  double knownRadius;
  Point other;  // the centre of the second circle
  double otherRadius;
};

struct Setup {
  Linkage linkage;
  Driver driver;
  LinkLengths lengths;
  Point crank0, coupler0, rocker0, offset0;
  double side = 1;             // the first position's side of the driven dyad
  DyadLengths dyad;            // of the driven dyad, in the order circlesMeet takes them
  double inverseCoupler2 = 1;  // 1 / coupler^2
  double driverDirection = 0;  // the driver's direction in the first position, degrees
};

double firstSideCross(const Setup& s, double& scale);

Setup prepare(const Linkage& k, Driver driver) {
  Setup s;
  s.linkage = k;
  s.driver = driver;
  s.crank0 = k.a1 - k.a0;
  s.coupler0 = k.b1 - k.a1;
  s.rocker0 = k.b1 - k.b0;
  s.offset0 = k.p1 - k.a1;
  s.lengths = {length(k.b0 - k.a0), length(s.crank0), length(s.coupler0), length(s.rocker0)};
  double scale = 0;
  // firstSideCross measures the side as circlesMeet does, from its first centre to its second.
  s.side = firstSideCross(s, scale) >= 0 ? 1.0 : -1.0;
  const LinkLengths& len = s.lengths;
  s.dyad = driver == Driver::Crank    ? dyadLengths(len.coupler, len.rocker)
           : driver == Driver::Rocker ? dyadLengths(len.coupler, len.crank)
                                      : dyadLengths(len.crank, len.rocker);
  s.inverseCoupler2 = 1 / (len.coupler * len.coupler);
  s.driverDirection = direction(driver == Driver::Crank    ? s.crank0
                                : driver == Driver::Rocker ? s.rocker0
                                                           : s.coupler0);
  return s;
}

// The cross product that tells the two assemblies apart in the first position, and its scale.
double firstSideCross(const Setup& s, double& scale) {
  const Linkage& k = s.linkage;
  switch (s.driver) {
    case Driver::Crank:  // B on either side of the line from A to B0
      scale = length(k.b0 - k.a1) * s.lengths.coupler;
      return cross(k.b0 - k.a1, k.b1 - k.a1);
    case Driver::Rocker:  // A on either side of the line from B to A0
      scale = length(k.a0 - k.b1) * s.lengths.coupler;
      return cross(k.a0 - k.b1, k.a1 - k.b1);
    case Driver::Coupler:  // A on either side of the line from A0 to Q = B0 - (B - A)
    default: {
      const Point q = k.b0 - s.coupler0;
      scale = length(q - k.a0) * s.lengths.crank;
      return cross(q - k.a0, k.a1 - k.a0);
    }
  }
}

struct Solved {
  Point a, b;
  double cosCoupler = 1, sinCoupler = 0;  // the coupler's rotation from the first position
  double discriminant = 1;
};

// The positions of A and B with the driver turned by (c, s) from the first position, on the
// assembly `side`.
Solved solve(const Setup& st, double c, double s, double side) {
  const Linkage& k = st.linkage;
  Solved r;
  switch (st.driver) {
    case Driver::Crank: {
      r.a = k.a0 + turned(st.crank0, c, s);
      r.b = circlesMeet(r.a, k.b0, st.dyad, side, r.discriminant);
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Rocker: {
      r.b = k.b0 + turned(st.rocker0, c, s);
      r.a = circlesMeet(r.b, k.a0, st.dyad, side, r.discriminant);
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Coupler:
    default: {
      const Point coupler = turned(st.coupler0, c, s);
      r.a = circlesMeet(k.a0, k.b0 - coupler, st.dyad, side, r.discriminant);
      r.b = r.a + coupler;
      r.cosCoupler = c;
      r.sinCoupler = s;
      break;
    }
  }
  return r;
}

// Angular velocities and accelerations of crank (0), coupler (1) and rocker (2) from the loop
// ra + rc - rb = B0 - A0, differentiated once and twice, with the driver's rates given.
void fillRates(Position& p, const Setup& st, double driverVelocity, double driverAcceleration) {
  const Linkage& k = st.linkage;
  const Point r[3] = {p.a - k.a0, p.b - p.a, p.b - k.b0};
  const double sign[3] = {1, 1, -1};
  Point v[3];
  for (int n = 0; n < 3; ++n) v[n] = sign[n] * perp(r[n]);
  const int driven = st.driver == Driver::Crank ? 0 : st.driver == Driver::Coupler ? 1 : 2;
  const int i = driven == 0 ? 1 : 0;
  const int j = driven == 2 ? 1 : 2;
  double omega[3], alpha[3];
  omega[driven] = driverVelocity;
  alpha[driven] = driverAcceleration;

  const double inverse = 1 / cross(v[i], v[j]);
  const Point rhs = -driverVelocity * v[driven];
  omega[i] = cross(rhs, v[j]) * inverse;
  omega[j] = cross(v[i], rhs) * inverse;

  Point accel = -driverAcceleration * v[driven];
  for (int n = 0; n < 3; ++n) accel = accel + (sign[n] * omega[n] * omega[n]) * r[n];
  alpha[i] = cross(accel, v[j]) * inverse;
  alpha[j] = cross(v[i], accel) * inverse;

  p.crankVelocity = omega[0];
  p.couplerVelocity = omega[1];
  p.rockerVelocity = omega[2];
  p.crankAcceleration = alpha[0];
  p.couplerAcceleration = alpha[1];
  p.rockerAcceleration = alpha[2];

  const Point rp = p.p - p.a;
  p.pVelocity = omega[0] * perp(r[0]) + omega[1] * perp(rp);
  p.pSpeed = length(p.pVelocity);
  p.pAcceleration = alpha[0] * perp(r[0]) - (omega[0] * omega[0]) * r[0] + alpha[1] * perp(rp) -
                    (omega[1] * omega[1]) * rp;
  p.pAccelerationMagnitude = length(p.pAcceleration);
}

// Everything but the rates, for the driver turned by `rotation` degrees.
Position place(const Setup& st, double rotation, double side) {
  const double radians = rotation * kRadian;
  const Solved s = solve(st, portable::cos(radians), portable::sin(radians), side);
  const Linkage& k = st.linkage;
  Position p;
  p.driverAngle = rotation;
  p.a = s.a;
  p.b = s.b;
  p.p = p.a + turned(st.offset0, s.cosCoupler, s.sinCoupler);
  const Point ra = p.a - k.a0, rc = p.b - p.a, rb = p.b - k.b0;
  // The driver's direction is known; the two others are measured.
  const double driven = turnDegrees(st.driverDirection + rotation);
  p.crankAngle = st.driver == Driver::Crank ? driven : direction(ra);
  p.couplerAngle = st.driver == Driver::Coupler ? driven : direction(rc);
  p.rockerAngle = st.driver == Driver::Rocker ? driven : direction(rb);
  const double parallel = cross(ra, rb);
  // |ra| and |rb| are the crank's and rocker's lengths, kept to rounding.
  p.centreExists = std::fabs(parallel) > kInLine * st.lengths.crank * st.lengths.rocker;
  if (p.centreExists) p.centre = k.a0 + (cross(k.b0 - k.a0, rb) / parallel) * ra;
  // Between B->A and B->B0, whose directions are the coupler's and rocker's turned half round.
  p.transmissionAngle = std::fabs(turnDegrees(p.rockerAngle - p.couplerAngle));
  return p;
}

// The moving point the driver places, its pivot, the fixed centre of the dyad, and the
// dyad's two lengths (see linkageFacts).
struct DriverGeometry {
  Point pivot, arm, centre;
  double r0, r1;
  const char* links;
  const char* stretchedText;
  const char* foldedText;
};

DriverGeometry geometry(const Setup& st) {
  const Linkage& k = st.linkage;
  const LinkLengths& len = st.lengths;
  switch (st.driver) {
    case Driver::Crank:
      return {k.a0,
              st.crank0,
              k.b0,
              len.coupler,
              len.rocker,
              "coupler and rocker",
              "coupler and rocker stretched out in line",
              "coupler and rocker folded in line"};
    case Driver::Rocker:
      return {k.b0,
              st.rocker0,
              k.a0,
              len.coupler,
              len.crank,
              "crank and coupler",
              "crank and coupler stretched out in line",
              "crank and coupler folded in line"};
    case Driver::Coupler:
    default:
      // Q = B0 - (B - A) turns about B0 with the coupler; A is on both circles (A0, crank)
      // and (Q, rocker), and A0A is parallel to B0B at a limit.
      return {k.b0,
              Point{0, 0} - st.coupler0,
              k.a0,
              len.crank,
              len.rocker,
              "crank and rocker",
              "crank and rocker parallel, pointing opposite ways",
              "crank and rocker parallel, pointing the same way"};
  }
}

double wrapToTurn(double radians) {  // into [0, 2 pi)
  double r = std::fmod(radians, 2 * std::numbers::pi);
  if (r < 0) r += 2 * std::numbers::pi;
  return r;
}

struct Travel {
  double rotation;   // degrees from the first position
  double side;       // +1 the first position's assembly
  double direction;  // +1 the driver turns counter-clockwise here
};

Travel travelState(const Facts& f, const Motion& m, double travel) {
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  if (f.driverTurnsFully || !m.throughLimits) return {dir0 * travel, 1, dir0};
  // Round the circuit: to the limit ahead on the first assembly, back to the other limit on
  // the second, and on to the start on the first again.
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  const double span = std::fabs(ahead - behind);
  const double t = std::fmod(travel, f.circuitDegrees);
  const double toAhead = std::fabs(ahead);
  if (t <= toAhead) return {dir0 * t, 1, dir0};
  if (t <= toAhead + span) return {ahead - dir0 * (t - toAhead), -1, -dir0};
  return {behind + dir0 * (t - toAhead - span), 1, dir0};
}

Position atTravel(const Setup& st, const Facts& f, const Motion& m, double travel) {
  const Travel t = travelState(f, m, travel);
  const double side = st.side * t.side;
  Position p = place(st, t.rotation, side);
  p.travel = travel;
  p.branch = static_cast<int>(t.side);
  fillRates(p, st, m.speed * t.direction, m.acceleration * t.direction);
  return p;
}

double motionRange(const Facts& f, const Motion& m) {
  return m.wholeCircuit ? f.circuitDegrees : std::fabs(m.rangeDegrees);
}

// Whole steps in the range, forgiving the rounding of a quotient that should be whole.
std::int64_t wholeSteps(double range, double step) {
  const double q = range / std::fabs(step);
  const double n = std::floor(q + 1e-9);
  return n > 9e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(n);
}

bool closesCircuit(const Facts& f, const Motion& m) {
  if (!m.wholeCircuit) return false;
  const double range = motionRange(f, m);
  const std::int64_t n = wholeSteps(range, m.stepDegrees);
  return std::fabs(static_cast<double>(n) * std::fabs(m.stepDegrees) - range) > 1e-9 * range;
}

// Golden-section search of the transmission angle's extreme between two travels.
Extreme refine(const Setup& st, const Facts& f, const Motion& m, double lo, double hi,
               bool largest) {
  const double start = lo, end = hi;
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto value = [&](double t) {
    const double mu = atTravel(st, f, m, t).transmissionAngle;
    return largest ? -mu : mu;
  };
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = value(x1), f2 = value(x2);
  for (int n = 0; n < 200 && hi - lo > 1e-13 * std::max(1.0, std::fabs(hi)); ++n) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = value(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = value(x2);
    }
  }
  Position best = atTravel(st, f, m, (lo + hi) / 2);
  // Comparing values finds a smooth extreme's place only to the square root of the rounding;
  // there the coupler and rocker turn at the same rate, a sign change that bisection finds to
  // full precision. (At a kink, where the angle passes 0 or 180, the search above stands.)
  Motion unit = m;
  unit.speed = 1;
  unit.acceleration = 0;
  auto rateGap = [&](double t) {
    const Position p = atTravel(st, f, unit, t);
    return p.rockerVelocity - p.couplerVelocity;
  };
  double a = start, b = end;
  double ga = rateGap(a);
  if ((ga < 0) != (rateGap(b) < 0)) {
    for (int n = 0; n < 200 && b - a > 0; ++n) {
      const double mid = (a + b) / 2;
      if (mid <= a || mid >= b) break;
      const double gm = rateGap(mid);
      if ((gm < 0) == (ga < 0)) {
        a = mid;
        ga = gm;
      } else {
        b = mid;
      }
    }
    const Position p = atTravel(st, f, m, (a + b) / 2);
    const double gain = largest ? p.transmissionAngle - best.transmissionAngle
                                : best.transmissionAngle - p.transmissionAngle;
    if (gain >= -1e-12) best = p;
  }
  // An extreme at a position itself (the first one, often) is named there.
  for (double t : {start, end}) {
    const Position p = atTravel(st, f, m, t);
    const double gain = largest ? p.transmissionAngle - best.transmissionAngle
                                : best.transmissionAngle - p.transmissionAngle;
    if (gain >= -1e-12) best = p;
  }
  return {best.transmissionAngle, best.travel, best.driverAngle};
}

}  // namespace

const char* driverName(Driver driver) {
  switch (driver) {
    case Driver::Crank:
      return "crank";
    case Driver::Rocker:
      return "rocker";
    case Driver::Coupler:
    default:
      return "coupler";
  }
}

Classification classify(const LinkLengths& len) {
  struct Link {
    const char* name;
    double length;
  };
  // In the order that settles ties: the fixed link, then the two beside it, then the coupler.
  const Link links[4] = {{"ground", len.ground},
                         {"crank", len.crank},
                         {"rocker", len.rocker},
                         {"coupler", len.coupler}};
  int s = 0, l = 0;
  for (int n = 1; n < 4; ++n) {
    if (links[n].length < links[s].length) s = n;
    if (links[n].length > links[l].length) l = n;
  }
  Classification c;
  c.shortest = links[s].length;
  c.longest = links[l].length;
  c.others = len.ground + len.crank + len.coupler + len.rocker - c.shortest - c.longest;
  c.shortestLink = links[s].name;
  c.longestLink = links[l].name;
  const double total = len.ground + len.crank + len.coupler + len.rocker;
  const double excess = c.shortest + c.longest - c.others;
  const double tolerance = 1e-12 * total;
  const std::string shortest = links[s].name;

  if (excess < -tolerance) {
    c.condition = GrashofCondition::Grashof;
    if (shortest == "ground") {
      c.type = "double-crank";
      c.detail = "the ground is the shortest link: crank A0A1 and rocker B0B1 both turn fully";
      c.barker = "I-1 GCCC";
    } else if (shortest == "crank") {
      c.type = "crank-rocker";
      c.detail = "the crank A0A1 is the shortest link and turns fully; the rocker B0B1 rocks";
      c.barker = "I-2 GCRR";
    } else if (shortest == "coupler") {
      c.type = "double-rocker";
      c.detail = "the coupler A1B1 is the shortest link and turns fully; crank and rocker rock";
      c.barker = "I-3 GRCR";
    } else {
      c.type = "rocker-crank";
      c.detail = "the rocker B0B1 is the shortest link and turns fully; the crank A0A1 rocks";
      c.barker = "I-4 GRRC";
    }
    return c;
  }
  if (excess > tolerance) {
    c.condition = GrashofCondition::NonGrashof;
    c.type = "triple-rocker";
    const char* place = shortest == "ground"    ? "is the fixed link"
                        : shortest == "coupler" ? "is opposite the fixed link"
                                                : "is beside the fixed link";
    c.detail = "no link turns fully; the shortest link, the " + shortest + ", " + place +
               "; the longest is the " + links[l].name;
    const std::string longest = links[l].name;
    c.barker = longest == "ground"    ? "II-1 RRR1"
               : longest == "crank"   ? "II-2 RRR2"
               : longest == "coupler" ? "II-3 RRR3"
                                      : "II-4 RRR4";
    return c;
  }
  c.condition = GrashofCondition::ChangePoint;
  auto same = [&](double x, double y) { return std::fabs(x - y) <= tolerance; };
  const bool allSame =
      same(len.ground, len.crank) && same(len.ground, len.coupler) && same(len.ground, len.rocker);
  const bool opposite = same(len.ground, len.coupler) && same(len.crank, len.rocker);
  const bool kite = (same(len.ground, len.crank) && same(len.coupler, len.rocker)) ||
                    (same(len.ground, len.rocker) && same(len.crank, len.coupler));
  if (allSame) {
    c.type = "change point, all four links equal";
    c.detail = "a rhombus: it folds flat where any two links lie in line";
    c.barker = "III-6 S3X";
  } else if (opposite) {
    c.type = "change point, parallelogram";
    c.detail = "opposite links equal: a parallelogram or an antiparallelogram";
    c.barker = "III-5 S2X";
  } else if (kite) {
    c.type = "change point, kite";
    c.detail = "two pairs of adjacent links equal (a deltoid)";
    c.barker = "III-5 S2X";
  } else if (shortest == "ground") {
    c.type = "change point, double-crank";
    c.detail = "s + l = p + q with the ground the shortest link; it can fold flat";
    c.barker = "III-1 SCCC";
  } else if (shortest == "crank") {
    c.type = "change point, crank-rocker";
    c.detail = "s + l = p + q with the crank the shortest link; it can fold flat";
    c.barker = "III-2 SCRR";
  } else if (shortest == "coupler") {
    c.type = "change point, double-rocker";
    c.detail = "s + l = p + q with the coupler the shortest link; it can fold flat";
    c.barker = "III-3 SRCR";
  } else {
    c.type = "change point, rocker-crank";
    c.detail = "s + l = p + q with the rocker the shortest link; it can fold flat";
    c.barker = "III-4 SRRC";
  }
  return c;
}

std::optional<std::string> assemblyProblem(const Linkage& k, Driver driver) {
  const Setup st = prepare(k, driver);
  const LinkLengths& len = st.lengths;
  const double scale = std::max({len.ground, len.crank, len.coupler, len.rocker});
  if (!(scale > 0) || !std::isfinite(scale)) return "the four pivots are one point";
  auto tooShort = [&](double x) { return !(x > 1e-12 * scale); };
  if (tooShort(len.ground)) return "the fixed pivots A0 and B0 are one point";
  if (tooShort(len.crank)) return "the crank A0A1 has no length";
  if (tooShort(len.coupler)) return "the coupler A1B1 has no length";
  if (tooShort(len.rocker)) return "the rocker B0B1 has no length";
  double size = 0;
  const double x = firstSideCross(st, size);
  if (!(std::fabs(x) > kInLine * size)) {
    const DriverGeometry g = geometry(st);
    return std::string("the first position is a limit of the ") + driverName(driver) + " (" +
           g.links + " in line), where its two assemblies meet";
  }
  return std::nullopt;
}

Facts linkageFacts(const Linkage& linkage, Driver driver) {
  const Setup st = prepare(linkage, driver);
  Facts f;
  f.lengths = st.lengths;
  f.classification = classify(st.lengths);
  const DriverGeometry g = geometry(st);
  const double ground = length(g.centre - g.pivot), arm = length(g.arm);
  // d(psi)^2 = G^2 + L^2 - 2 G L cos(psi - gamma) between the driven point and the dyad's
  // fixed centre; the dyad closes for |r0 - r1| <= d <= r0 + r1. A bound that d crosses is a
  // limit where the angle opposite it in the triangle (G, L, d*) is, by the half-angle form.
  const double gamma = portable::atan2(g.centre.y - g.pivot.y, g.centre.x - g.pivot.x);
  const double psi0 = portable::atan2(g.arm.y, g.arm.x);
  const double dMin = std::fabs(ground - arm), dMax = ground + arm;
  struct Candidate {
    double rotation;  // radians, [0, 2 pi)
    bool stretched;
  };
  std::vector<Candidate> candidates;
  const double bounds[2] = {g.r0 + g.r1, std::fabs(g.r0 - g.r1)};
  for (int n = 0; n < 2; ++n) {
    const double target = bounds[n];
    const double tolerance = 1e-12 * dMax;
    // A bound at the very end of d's range is touched, not crossed: a change point.
    if (!(target > dMin + tolerance && target < dMax - tolerance)) continue;
    const double num = (target - ground + arm) * (target + ground - arm);
    const double den = (ground + arm + target) * (ground + arm - target);
    const double opposite = 2 * portable::atan2(std::sqrt(num), std::sqrt(den));
    candidates.push_back({wrapToTurn(gamma + opposite - psi0), n == 0});
    candidates.push_back({wrapToTurn(gamma - opposite - psi0), n == 0});
  }
  if (candidates.empty()) {
    f.driverTurnsFully = true;
    f.circuitDegrees = 360;
  } else {
    const Candidate* ahead = &candidates[0];
    const Candidate* behind = &candidates[0];
    for (const Candidate& c : candidates) {
      if (c.rotation < ahead->rotation) ahead = &c;
      if (c.rotation > behind->rotation) behind = &c;
    }
    auto limit = [&](const Candidate& c, double rotation) {
      Limit l;
      l.driverAngle = rotation / kRadian;
      l.absoluteAngle = direction({portable::cos(psi0 + rotation), portable::sin(psi0 + rotation)});
      l.stretched = c.stretched;
      l.links = g.links;
      l.how = c.stretched ? g.stretchedText : g.foldedText;
      // Both assemblies meet here: the dyad's point is on the line of its centres.
      const Position p = place(st, l.driverAngle, 0);
      l.a = p.a;
      l.b = p.b;
      l.p = p.p;
      return l;
    };
    f.forwardLimit = limit(*ahead, ahead->rotation);
    f.backwardLimit = limit(*behind, behind->rotation - 2 * std::numbers::pi);
    f.circuitDegrees = 2 * (f.forwardLimit->driverAngle - f.backwardLimit->driverAngle);
  }
  return f;
}

std::int64_t positionCount(const Facts& f, const Motion& m) {
  const std::int64_t n = wholeSteps(motionRange(f, m), m.stepDegrees);
  if (n >= kMaxPositions) return n;
  return n + 1 + (closesCircuit(f, m) ? 1 : 0);
}

Position positionAtTravel(const Linkage& linkage, const Facts& f, const Motion& m, double travel) {
  return atTravel(prepare(linkage, m.driver), f, m, travel);
}

Point seenFromCoupler(const Linkage& k, const Position& p, Point fixed) {
  // The coupler's rotation from the first position, from its two directions.
  const Point first = k.b1 - k.a1, now = p.b - p.a;
  const double scale = 1 / (length(first) * length(now));
  const double c = dot(first, now) * scale, s = cross(first, now) * scale;
  const Point rel = fixed - p.a;
  return {k.a1.x + c * rel.x + s * rel.y, k.a1.y - s * rel.x + c * rel.y};
}

double assemblyDiscriminant(const Linkage& linkage, Driver driver, double driverAngle) {
  const Setup st = prepare(linkage, driver);
  const double r = driverAngle * kRadian;
  return solve(st, portable::cos(r), portable::sin(r), 1).discriminant;
}

Summary analyseMotion(const Linkage& linkage, const Facts& f, const Motion& m,
                      const PositionSink& sink) {
  const Setup st = prepare(linkage, m.driver);
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  const bool closing = closesCircuit(f, m);
  const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
  const bool stopsAtLimit = !m.throughLimits && ahead.has_value();

  Summary summary;
  struct Tracked {
    double value = 0, travel = 0, before = 0, after = 0;
    bool needsAfter = false;
  };
  Tracked low, high;
  double lastTravel = 0;
  auto track = [&](const Position& p, std::int64_t index) {
    for (Tracked* t : {&low, &high}) {
      if (t->needsAfter) {
        t->after = p.travel;
        t->needsAfter = false;
      }
    }
    const bool first = index == 0;
    // Ties to rounding keep the first place, as a closed circuit meets its start again.
    if (first || p.transmissionAngle < low.value - 1e-12) {
      low = {p.transmissionAngle, p.travel, first ? p.travel : lastTravel, p.travel, true};
    }
    if (first || p.transmissionAngle > high.value + 1e-12) {
      high = {p.transmissionAngle, p.travel, first ? p.travel : lastTravel, p.travel, true};
    }
    lastTravel = p.travel;
  };

  std::int64_t index = 0;
  for (std::int64_t n = 0; n <= steps + (closing ? 1 : 0); ++n) {
    const double travel = n > steps ? range : static_cast<double>(n) * step;
    if (stopsAtLimit && travel >= std::fabs(ahead->driverAngle)) {
      const double sign = m.stepDegrees < 0 ? -1 : 1;
      summary.stop = Stop{n, sign * travel, ahead->driverAngle};
      break;
    }
    Position p = atTravel(st, f, m, travel);
    p.step = n;
    track(p, index);
    sink(p);
    ++index;
  }
  summary.positions = index;
  if (index > 0) {
    summary.smallestTransmission = refine(st, f, m, low.before, low.after, false);
    summary.largestTransmission = refine(st, f, m, high.before, high.after, true);
    // The refinement never does worse than the positions it started from.
    if (summary.smallestTransmission.angle > low.value) {
      const Position p = atTravel(st, f, m, low.travel);
      summary.smallestTransmission = {p.transmissionAngle, p.travel, p.driverAngle};
    }
    if (summary.largestTransmission.angle < high.value) {
      const Position p = atTravel(st, f, m, high.travel);
      summary.largestTransmission = {p.transmissionAngle, p.travel, p.driverAngle};
    }
    // The limits passed are candidates of their own: next to them the angle changes like a
    // square root, too fast for the search above to close in on.
    if (m.throughLimits && !f.driverTurnsFully) {
      const Limit& first = m.stepDegrees < 0 ? *f.backwardLimit : *f.forwardLimit;
      const Limit& second = m.stepDegrees < 0 ? *f.forwardLimit : *f.backwardLimit;
      const double toFirst = std::fabs(first.driverAngle);
      const double toSecond = toFirst + std::fabs(first.driverAngle - second.driverAngle);
      const double reached = summary.positions > 0 ? lastTravel : 0;
      for (auto [limit, travel] : {std::pair{&first, toFirst}, std::pair{&second, toSecond}}) {
        if (travel > reached) continue;
        const Position p = place(st, limit->driverAngle, 0);
        if (p.transmissionAngle < summary.smallestTransmission.angle) {
          summary.smallestTransmission = {p.transmissionAngle, travel, limit->driverAngle};
        }
        if (p.transmissionAngle > summary.largestTransmission.angle) {
          summary.largestTransmission = {p.transmissionAngle, travel, limit->driverAngle};
        }
      }
    }
  }
  return summary;
}

}  // namespace torvek::analysis
