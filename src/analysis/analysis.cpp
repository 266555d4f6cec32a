// The analysis core: each position solved in closed form from the driver's rotation, the
// branch held by the sign of the driven dyad, the rates from the differentiated loop.
#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tolerances.h"
#include "base/portable_math.h"

namespace torvek::analysis {

namespace {

constexpr double kRadian = std::numbers::pi / 180;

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
  double coincident = 0;           // centres at most this far apart are one point
};

DyadLengths dyadLengths(double r0, double r1, double size) {
  return {r0,
          r1,
          r0 + r1,
          r0 - r1,
          (r0 - r1) * (r0 + r1),
          1 / (4 * r0 * r0 * r1 * r1),
          r0 * r1,
          kCoincident * size};
}

// The point at r0 from c0 and r1 from c1, on the side `side` of the line from c0 to c1 (+1: to
// the left). The discriminant is left in `discriminant`; rounding below zero is taken as zero,
// as the motion only asks for positions the limits allow. Centres that are one point leave
// `coincident` set and c0 returned: the caller places the point from how the centres part.
[[gnu::always_inline]] inline Point circlesMeet(Point c0, Point c1, const DyadLengths& r,
                                                double side, double& discriminant,
                                                bool& coincident) {
  const Point between = c1 - c0;
  const double d = length(between);
  discriminant =
      (r.sum - d) * (r.sum + d) * (d - r.difference) * (d + r.difference) * r.inverseScale;
  coincident = !(d > r.coincident);
  if (coincident) return c0;
  const double inverse = 1 / d;
  const Point u = inverse * between;
  const double along = (d + r.squares * inverse) / 2;
  // 16 area^2 = 4 r0^2 r1^2 discriminant and h = 2 area / d.
  const double across = r.product * std::sqrt(std::max(0.0, discriminant)) * inverse;
  return c0 + along * u + (side * across) * perp(u);
}

// Which way the driver's pivot reaches the dyad's other centre: limits (the dyad in line, the
// driver stops) and touches (a change point's singular positions, the driver goes on).
struct DriverGeometry {
  Point pivot, arm, centre;
  double r0, r1;
  const char* links;
  const char* stretchedText;
  const char* foldedText;
  const char* touchStretched;  // the singular positions, all four pivots in line
  const char* touchFolded;
  const char* touchCoincident;  // the dyad's two centres one point
};

struct Candidate {
  double rotation;  // radians, [0, 2 pi)
  bool stretched;
  bool coincident = false;  // (touches) the dyad's centres meet there
};

struct DriverLimits {
  std::vector<Candidate> limits;   // none when the driver turns fully
  std::vector<Candidate> touches;  // the singular positions
  double psi0 = 0;                 // the driver arm's first direction, radians
};

double wrapToTurn(double radians) {  // into [0, 2 pi)
  double r = std::fmod(radians, 2 * std::numbers::pi);
  if (r < 0) r += 2 * std::numbers::pi;
  return r;
}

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

DriverGeometry geometry(const Setup& st);
DriverLimits driverLimits(const Setup& st);

double firstSideCross(const Setup& s);

Setup prepare(const Linkage& k, Driver driver) {
  Setup s;
  s.linkage = k;
  s.driver = driver;
  s.crank0 = k.a1 - k.a0;
  s.coupler0 = k.b1 - k.a1;
  s.rocker0 = k.b1 - k.b0;
  s.offset0 = k.p1 - k.a1;
  s.lengths = {length(k.b0 - k.a0), length(s.crank0), length(s.coupler0), length(s.rocker0)};
  const LinkLengths& len = s.lengths;
  s.size = std::max({len.ground, len.crank, len.coupler, len.rocker});
  s.inLineArea = kInLine * s.size * s.size;
  s.parallelArea = kParallel * len.crank * len.rocker;
  // firstSideCross measures the side as circlesMeet does, from its first centre to its second.
  s.side = firstSideCross(s) >= 0 ? 1.0 : -1.0;
  s.dyad = driver == Driver::Crank    ? dyadLengths(len.coupler, len.rocker, s.size)
           : driver == Driver::Rocker ? dyadLengths(len.coupler, len.crank, s.size)
                                      : dyadLengths(len.crank, len.rocker, s.size);
  s.inverseCoupler2 = 1 / (len.coupler * len.coupler);
  s.driverDirection = direction(driver == Driver::Crank    ? s.crank0
                                : driver == Driver::Rocker ? s.rocker0
                                                           : s.coupler0);
  s.limits = driverLimits(s);
  s.turnsFully = s.limits.limits.empty();
  if (!s.limits.touches.empty()) {
    double ahead = 360, behind = 0;  // the limits' rotations, degrees
    for (const Candidate& c : s.limits.limits) {
      ahead = std::min(ahead, c.rotation / kRadian);
      behind = std::max(behind, c.rotation / kRadian);
    }
    for (const Candidate& c : s.limits.touches) {
      const double r = c.rotation / kRadian;
      s.singulars.push_back(s.turnsFully || r < ahead ? r : r - 360);
    }
    std::sort(s.singulars.begin(), s.singulars.end());
  }
  return s;
}

// The cross product that tells the two assemblies apart in the first position: the area of
// the driven dyad's two links, zero when they are in line.
double firstSideCross(const Setup& s) {
  const Linkage& k = s.linkage;
  switch (s.driver) {
    case Driver::Crank:  // B on either side of the line from A to B0
      return cross(k.b0 - k.a1, k.b1 - k.a1);
    case Driver::Rocker:  // A on either side of the line from B to A0
      return cross(k.a0 - k.b1, k.a1 - k.b1);
    case Driver::Coupler:  // A on either side of the line from A0 to Q = B0 - (B - A)
    default: {
      const Point q = k.b0 - s.coupler0;
      return cross(q - k.a0, k.a1 - k.a0);
    }
  }
}

// The rotation of (the dyad's second centre - its first) as the driver turns, per radian,
// at the position (a, b): how two coincident centres part.
Point partingRate(const Setup& st, Point a, Point b) {
  const Linkage& k = st.linkage;
  switch (st.driver) {
    case Driver::Crank:  // b0 - a(theta)
      return Point{0, 0} - perp(a - k.a0);
    case Driver::Rocker:  // a0 - b(theta)
      return Point{0, 0} - perp(b - k.b0);
    case Driver::Coupler:  // b0 - coupler(theta) - a0
    default:
      return Point{0, 0} - perp(b - a);
  }
}

// Which side of the nearest singular position a rotation is on (+1 beyond it, counting
// upwards), with a rotation exactly there on the side the leg comes from.
double singularRegion(const Setup& st, double rotation, double legDirection) {
  double nearest = 0, best = std::numeric_limits<double>::infinity();
  for (double s : st.singulars) {
    double delta = rotation - s;
    if (st.turnsFully) delta = turnDegrees(delta);
    if (std::fabs(delta) < best) {
      best = std::fabs(delta);
      nearest = delta;
    }
  }
  return nearest > 0 ? 1.0 : nearest < 0 ? -1.0 : -legDirection;
}

struct Solved {
  Point a, b;
  double cosCoupler = 1, sinCoupler = 0;  // the coupler's rotation from the first position
  double discriminant = 1;
};

// The dyad's point where its two centres are one point: r0 from `centre`, across the direction
// `parting` in which they part (on the side of the nearest singular position that `rotation`
// is on). Rare, and kept out of the solver's way.
[[gnu::noinline]] Point foldedPoint(const Setup& st, Point centre, Point parting, double side,
                                    double rotation, double legDirection) {
  const double region = singularRegion(st, rotation, legDirection) / length(parting);
  return centre + (side * st.dyad.r0) * perp(region * parting);
}

// The positions of A and B with the driver turned by (c, s) from the first position, on the
// assembly `side`. Where the dyad's two centres are one point (a kite or rhombus folded onto
// its pivot), its point is the one that continuity along the leg gives (rotation, legDirection).
[[gnu::always_inline]] inline Solved solve(const Setup& st, double c, double s, double side,
                                           double rotation = 0, double legDirection = 1) {
  const Linkage& k = st.linkage;
  Solved r;
  bool coincident = false;
  switch (st.driver) {
    case Driver::Crank: {
      r.a = k.a0 + turned(st.crank0, c, s);
      r.b = circlesMeet(r.a, k.b0, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.b = foldedPoint(st, r.a, partingRate(st, r.a, r.b), side, rotation, legDirection);
      }
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Rocker: {
      r.b = k.b0 + turned(st.rocker0, c, s);
      r.a = circlesMeet(r.b, k.a0, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.a = foldedPoint(st, r.b, partingRate(st, r.a, r.b), side, rotation, legDirection);
      }
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Coupler:
    default: {
      const Point coupler = turned(st.coupler0, c, s);
      r.a = circlesMeet(k.a0, k.b0 - coupler, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.a = foldedPoint(st, k.a0, Point{0, 0} - perp(coupler), side, rotation, legDirection);
      }
      r.b = r.a + coupler;
      r.cosCoupler = c;
      r.sinCoupler = s;
      break;
    }
  }
  return r;
}

void unknownRates(Position& p) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  p.ratesKnown = false;
  p.crankVelocity = p.couplerVelocity = p.rockerVelocity = nan;
  p.crankAcceleration = p.couplerAcceleration = p.rockerAcceleration = nan;
  p.pVelocity = {nan, nan};
  p.pSpeed = nan;
  p.pAcceleration = {nan, nan};
  p.pAccelerationMagnitude = nan;
}

// Angular velocities and accelerations of crank (0), coupler (1) and rocker (2) from the loop
// ra + rc - rb = B0 - A0, differentiated once and twice, with the driver's rates given. With
// the driven dyad's two links in line the loop does not fix them: the rates are unknown.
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

  // The cross product of two perpendiculars is that of the links themselves.
  const double area = cross(v[i], v[j]);
  if (!(std::fabs(area) > st.inLineArea)) {
    unknownRates(p);
    return;
  }
  const double inverse = 1 / area;
  const Point rhs = -driverVelocity * v[driven];
  omega[i] = cross(rhs, v[j]) * inverse;
  omega[j] = cross(v[i], rhs) * inverse;

  Point accel = -driverAcceleration * v[driven];
  for (int n = 0; n < 3; ++n) accel = accel + (sign[n] * omega[n] * omega[n]) * r[n];
  alpha[i] = cross(accel, v[j]) * inverse;
  alpha[j] = cross(v[i], accel) * inverse;

  p.ratesKnown = true;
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

// The measured angles, the instant centre and the transmission angle of a placed position.
void measure(Position& p, const Setup& st, double rotation) {
  const Linkage& k = st.linkage;
  const Point ra = p.a - k.a0, rc = p.b - p.a, rb = p.b - k.b0;
  // The driver's direction is known; the two others are measured.
  const double driven = turnDegrees(st.driverDirection + rotation);
  p.crankAngle = st.driver == Driver::Crank ? driven : direction(ra);
  p.couplerAngle = st.driver == Driver::Coupler ? driven : direction(rc);
  p.rockerAngle = st.driver == Driver::Rocker ? driven : direction(rb);
  const double parallel = cross(ra, rb);
  // |ra| and |rb| are the crank's and rocker's lengths, kept to rounding.
  p.centreExists = std::fabs(parallel) > st.parallelArea;
  if (p.centreExists) p.centre = k.a0 + (cross(k.b0 - k.a0, rb) / parallel) * ra;
  // Between B->A and B->B0, whose directions are the coupler's and rocker's turned half round.
  p.transmissionAngle = std::fabs(turnDegrees(p.rockerAngle - p.couplerAngle));
}

// The coupler point of a solved position.
[[gnu::always_inline]] inline Point couplerPointOf(const Setup& st, const Solved& s) {
  return s.a + turned(st.offset0, s.cosCoupler, s.sinCoupler);
}

// Everything but the rates, for the driver turned by `rotation` degrees.
Position place(const Setup& st, double rotation, double side, double legDirection = 1) {
  const double radians = rotation * kRadian;
  double sine, cosine;
  portable::sincos(radians, sine, cosine);
  const Solved s = solve(st, cosine, sine, side, rotation, legDirection);
  Position p;
  p.driverAngle = rotation;
  p.a = s.a;
  p.b = s.b;
  p.p = couplerPointOf(st, s);
  measure(p, st, rotation);
  return p;
}

// The first position itself, as it was given.
Position placeFirst(const Setup& st) {
  Position p;
  p.a = st.linkage.a1;
  p.b = st.linkage.b1;
  p.p = st.linkage.p1;
  measure(p, st, 0);
  return p;
}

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
              "coupler and rocker folded in line",
              "all four pivots in line, coupler and rocker stretched out",
              "all four pivots in line, coupler and rocker folded over each other",
              "A1 on B0, coupler and rocker folded onto each other"};
    case Driver::Rocker:
      return {k.b0,
              st.rocker0,
              k.a0,
              len.coupler,
              len.crank,
              "crank and coupler",
              "crank and coupler stretched out in line",
              "crank and coupler folded in line",
              "all four pivots in line, crank and coupler stretched out",
              "all four pivots in line, crank and coupler folded over each other",
              "B1 on A0, crank and coupler folded onto each other"};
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
              "crank and rocker parallel, pointing the same way",
              "all four pivots in line, crank and rocker pointing opposite ways",
              "all four pivots in line, crank and rocker pointing the same way",
              "coupler parallel to the ground and as long, crank and rocker parallel"};
  }
}

// d(psi)^2 = G^2 + L^2 - 2 G L cos(psi - gamma) between the driven point and the dyad's
// fixed centre; the dyad closes for |r0 - r1| <= d <= r0 + r1. A bound that d crosses is a
// limit where the angle opposite it in the triangle (G, L, d*) is, by the half-angle form; a
// bound at the very end of d's range is touched, not crossed: a singular position.
DriverLimits driverLimits(const Setup& st) {
  const DriverGeometry g = geometry(st);
  DriverLimits out;
  const double ground = length(g.centre - g.pivot), arm = length(g.arm);
  const double gamma = portable::atan2(g.centre.y - g.pivot.y, g.centre.x - g.pivot.x);
  const double psi0 = portable::atan2(g.arm.y, g.arm.x);
  out.psi0 = psi0;
  const double dMin = std::fabs(ground - arm), dMax = ground + arm;
  const double bounds[2] = {g.r0 + g.r1, std::fabs(g.r0 - g.r1)};
  const double tolerance = kTouch * dMax;
  for (int n = 0; n < 2; ++n) {
    const double target = bounds[n];
    if (target > dMin + tolerance && target < dMax - tolerance) {
      const double num = (target - ground + arm) * (target + ground - arm);
      const double den = (ground + arm + target) * (ground + arm - target);
      const double opposite = 2 * portable::atan2(std::sqrt(num), std::sqrt(den));
      out.limits.push_back({wrapToTurn(gamma + opposite - psi0), n == 0});
      out.limits.push_back({wrapToTurn(gamma - opposite - psi0), n == 0});
    } else if (std::fabs(target - dMin) <= tolerance) {
      // d is least with the arm pointing at the centre.
      out.touches.push_back({wrapToTurn(gamma - psi0), n == 0, dMin <= tolerance});
    } else if (std::fabs(target - dMax) <= tolerance) {
      out.touches.push_back({wrapToTurn(gamma + std::numbers::pi - psi0), n == 0, false});
    }
  }
  return out;
}

struct Travel {
  double rotation;   // degrees from the first position
  double side;       // +1 the first position's assembly
  double direction;  // +1 the driver turns counter-clockwise here
  int leg = 0;       // round a circuit through the limits: 0 out, 1 back, 2 home
};

[[gnu::always_inline]] inline Travel travelState(const Facts& f, const Motion& m, double travel) {
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  if (f.driverTurnsFully || !m.throughLimits) return {dir0 * travel, 1, dir0};
  // Round the circuit: to the limit ahead on the first assembly, back to the other limit on
  // the second, and on to the start on the first again.
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  const double span = std::fabs(ahead - behind);
  const double t = travel < f.circuitDegrees ? travel : std::fmod(travel, f.circuitDegrees);
  const double toAhead = std::fabs(ahead);
  if (t <= toAhead) return {dir0 * t, 1, dir0, 0};
  if (t <= toAhead + span) return {ahead - dir0 * (t - toAhead), -1, -dir0, 1};
  return {behind + dir0 * (t - toAhead - span), 1, dir0, 2};
}

// How many singular positions (counting every turn of a driver that turns fully) lie strictly
// between two rotations, as a double (only its parity is used).
double singularsBetween(const Setup& st, double x, double y) {
  const double lo = std::min(x, y), hi = std::max(x, y);
  double n = 0;
  for (double s : st.singulars) {
    if (st.turnsFully) {
      n += std::ceil((hi - s) / 360) - std::floor((lo - s) / 360) - 1;
    } else {
      n += s > lo && s < hi ? 1 : 0;
    }
  }
  return n;
}

// Whether an odd number of singular positions has been passed on the way to this travel.
bool oddSingularsPassed(const Setup& st, const Facts& f, const Motion& m, const Travel& t) {
  if (f.driverTurnsFully || !m.throughLimits || t.leg == 0) {
    return std::fmod(singularsBetween(st, 0, t.rotation), 2) != 0;
  }
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  const double ahead = dir0 > 0 ? f.forwardLimit->driverAngle : f.backwardLimit->driverAngle;
  const double behind = dir0 > 0 ? f.backwardLimit->driverAngle : f.forwardLimit->driverAngle;
  double n = singularsBetween(st, 0, ahead);
  n += t.leg == 1 ? singularsBetween(st, t.rotation, ahead)
                  : singularsBetween(st, behind, ahead) + singularsBetween(st, behind, t.rotation);
  return std::fmod(n, 2) != 0;
}

// The driven dyad's side and the branch at a travel: the limits passed change the assembly;
// the singular positions passed change the side that keeps the form (or, with
// otherFormAtSingular, the form itself).
struct Branch {
  Travel travel;
  double side;
  int branch;
};

[[gnu::always_inline]] inline Branch branchAt(const Setup& st, const Facts& f, const Motion& m,
                                              double travel) {
  const Travel t = travelState(f, m, travel);
  const double flips = !st.singulars.empty() && oddSingularsPassed(st, f, m, t) ? -1.0 : 1.0;
  const bool hold = !m.otherFormAtSingular;
  Branch b{t, st.side * t.side * (hold ? flips : 1.0),
           static_cast<int>(t.side * (hold ? 1 : flips))};
  // A step that lands on a limit (to rounding) is placed there exactly, where both assemblies
  // meet: the discriminant's rounding would otherwise open the dyad by its square root.
  if (!f.driverTurnsFully && m.throughLimits) {
    for (const Limit* l : {&*f.forwardLimit, &*f.backwardLimit}) {
      if (std::fabs(t.rotation - l->driverAngle) <= kAtLimit * std::fabs(l->driverAngle)) {
        b.side = 0;
      }
    }
  }
  return b;
}

// The position at a travel on its branch, without its rates.
Position placeOn(const Setup& st, const Branch& b, double travel) {
  Position p =
      travel == 0 ? placeFirst(st) : place(st, b.travel.rotation, b.side, b.travel.direction);
  p.travel = travel;
  p.branch = b.branch;
  return p;
}

// The position at a travel without its rates, for the searches.
Position placeAt(const Setup& st, const Facts& f, const Motion& m, double travel) {
  return placeOn(st, branchAt(st, f, m, travel), travel);
}

Position atTravel(const Setup& st, const Facts& f, const Motion& m, double travel) {
  const Branch b = branchAt(st, f, m, travel);
  Position p = placeOn(st, b, travel);
  fillRates(p, st, m.speed * b.travel.direction, m.acceleration * b.travel.direction);
  return p;
}

// The coupler point alone at a travel: the same arithmetic as atTravel's.
[[gnu::always_inline]] inline Point curvePointAt(const Setup& st, const Facts& f, const Motion& m,
                                                 double travel) {
  if (travel == 0) return st.linkage.p1;
  const Branch b = branchAt(st, f, m, travel);
  const double radians = b.travel.rotation * kRadian;
  double sine, cosine;
  portable::sincos(radians, sine, cosine);
  const Solved s = solve(st, cosine, sine, b.side, b.travel.rotation, b.travel.direction);
  return couplerPointOf(st, s);
}

double motionRange(const Facts& f, const Motion& m) {
  return m.wholeCircuit ? f.circuitDegrees : std::fabs(m.rangeDegrees);
}

// Whole steps in the range, forgiving the rounding of a quotient that should be whole.
std::int64_t wholeSteps(double range, double step) {
  const double q = range / std::fabs(step);
  const double n = std::floor(q + kWholeSteps);
  return n > 9e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(n);
}

bool closesCircuit(const Facts& f, const Motion& m) {
  if (!m.wholeCircuit) return false;
  const double range = motionRange(f, m);
  const std::int64_t n = wholeSteps(range, m.stepDegrees);
  return std::fabs(static_cast<double>(n) * std::fabs(m.stepDegrees) - range) > kCircuitEnd * range;
}

// A quantity along the motion whose extremes are sought: its value at a position and the rate
// whose sign change marks a smooth extreme (NaN where unknown).
struct Quantity {
  double (*value)(const Position&, double reference);
  double (*rate)(const Position&);
};

double angleStep(double later, double earlier) {
  return turnDegrees(later - earlier);
}

// Golden-section search of an extreme between two travels, then bisection of its rate's sign
// change, then the two ends; ties keep the earlier place.
Position refine(const Setup& st, const Facts& f, const Motion& m, const Quantity& q,
                double reference, double lo, double hi, bool largest) {
  const double start = lo, end = hi;
  const double g = (std::sqrt(5.0) - 1) / 2;
  auto value = [&](const Position& p) {
    const double v = q.value(p, reference);
    return largest ? -v : v;
  };
  auto at = [&](double t) { return value(placeAt(st, f, m, t)); };
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = at(x1), f2 = at(x2);
  for (int n = 0; n < 200 && hi - lo > kSearchWidth * std::max(1.0, std::fabs(hi)); ++n) {
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = at(x2);
    }
  }
  Position best = placeAt(st, f, m, (lo + hi) / 2);
  // Comparing values finds a smooth extreme's place only to the square root of the rounding;
  // there the rate changes sign, which bisection finds to full precision. (At a kink, where a
  // transmission angle passes 0 or 180, the search above stands.)
  Motion unit = m;
  unit.speed = 1;
  unit.acceleration = 0;
  auto rate = [&](double t) { return q.rate(atTravel(st, f, unit, t)); };
  double a = start, b = end;
  double ra = rate(a);
  const double rb = rate(b);
  if (std::isfinite(ra) && std::isfinite(rb) && (ra < 0) != (rb < 0)) {
    for (int n = 0; n < 200 && b - a > 0; ++n) {
      const double mid = (a + b) / 2;
      if (mid <= a || mid >= b) break;
      const double rm = rate(mid);
      if (!std::isfinite(rm)) break;
      if ((rm < 0) == (ra < 0)) {
        a = mid;
        ra = rm;
      } else {
        b = mid;
      }
    }
    const Position p = placeAt(st, f, m, (a + b) / 2);
    if (value(p) <= value(best) + kAngleTie) best = p;
  }
  // An extreme at a position itself (the first one, often) is named there, the earlier end
  // first.
  for (double t : {end, start}) {
    const Position p = placeAt(st, f, m, t);
    if (value(p) <= value(best) + kAngleTie) best = p;
  }
  return best;
}

const Quantity kTransmission = {
    [](const Position& p, double) { return p.transmissionAngle; },
    [](const Position& p) { return p.rockerVelocity - p.couplerVelocity; }};

// The followers' rotations from the first position, unwrapped against a reference direction.
const Quantity kFollowerAngle[3] = {
    {[](const Position& p, double r) { return r + angleStep(p.crankAngle, r); },
     [](const Position& p) { return p.crankVelocity; }},
    {[](const Position& p, double r) { return r + angleStep(p.couplerAngle, r); },
     [](const Position& p) { return p.couplerVelocity; }},
    {[](const Position& p, double r) { return r + angleStep(p.rockerAngle, r); },
     [](const Position& p) { return p.rockerVelocity; }}};

double linkAngle(const Position& p, int link) {
  return link == 0 ? p.crankAngle : link == 1 ? p.couplerAngle : p.rockerAngle;
}

// The sampled local extremes of one quantity along the motion, each a bracket of the positions
// beside it: both ends always, and the interior ones kept to the best few (noise on a flat
// stretch could make one of every position).
class ExtremeSampler {
 public:
  static constexpr std::size_t kKept = 24;
  struct Bracket {
    double value, before, after;  // value as compared: negated when the largest is sought
    std::int64_t order;
  };
  explicit ExtremeSampler(bool largest = false) : largest_(largest) {}

  // The quantity's value at the next position along the motion.
  void add(double value, double travel) {
    const double v = largest_ ? -value : value;
    if (count_ == 0) first_ = {v, travel, travel, 0};
    if (count_ == 1) {
      first_.after = travel;
      second_ = v;
    }
    if (count_ >= 2 && previous_ < beforePrevious_ && previous_ <= v) {
      keep({previous_, beforePreviousTravel_, travel, count_ - 1});
    }
    beforePrevious_ = previous_;
    beforePreviousTravel_ = previousTravel_;
    previous_ = v;
    previousTravel_ = travel;
    ++count_;
  }

  // The brackets in order along the motion.
  std::vector<Bracket> brackets() const {
    std::vector<Bracket> out = kept_;
    // An end is refined when it is a sampled extreme itself (else an extreme next to it lies
    // in the bracket of the interior one beside it).
    if (count_ == 1 || (count_ >= 2 && first_.value <= second_)) out.push_back(first_);
    if (count_ >= 2 && previous_ <= beforePrevious_) {
      out.push_back({previous_, beforePreviousTravel_, previousTravel_, count_ - 1});
    }
    std::sort(out.begin(), out.end(),
              [](const Bracket& x, const Bracket& y) { return x.order < y.order; });
    return out;
  }
  bool largest() const { return largest_; }

 private:
  void keep(const Bracket& b) {
    if (kept_.size() < kKept) {
      kept_.push_back(b);
      return;
    }
    auto worst =
        std::max_element(kept_.begin(), kept_.end(),
                         [](const Bracket& x, const Bracket& y) { return x.value < y.value; });
    if (b.value < worst->value) *worst = b;
  }
  bool largest_;
  std::vector<Bracket> kept_;
  Bracket first_{};
  double second_ = 0;  // the value at the second position
  double previous_ = 0, beforePrevious_ = 0, previousTravel_ = 0, beforePreviousTravel_ = 0;
  std::int64_t count_ = 0;
};

// What a run of the motion watches: the transmission angle and the followers' directions
// (unwrapped, so that a follower that turns keeps counting).
struct Tracking {
  ExtremeSampler lowTransmission{false}, highTransmission{true};
  bool follower[3] = {false, false, false};
  ExtremeSampler lowFollower[3] = {ExtremeSampler(false), ExtremeSampler(false),
                                   ExtremeSampler(false)};
  ExtremeSampler highFollower[3] = {ExtremeSampler(true), ExtremeSampler(true),
                                    ExtremeSampler(true)};
  double unwrapped[3] = {0, 0, 0};
  double firstDirection[3] = {0, 0, 0};
  double lastTravel = 0;
  std::int64_t positions = 0;
  std::vector<std::int64_t> singularSteps;

  void add(const Position& p) {
    lowTransmission.add(p.transmissionAngle, p.travel);
    highTransmission.add(p.transmissionAngle, p.travel);
    for (int link = 0; link < 3; ++link) {
      if (!follower[link]) continue;
      const double angle = linkAngle(p, link);
      if (positions == 0) {
        unwrapped[link] = firstDirection[link] = angle;
      } else {
        unwrapped[link] += angleStep(angle, unwrapped[link]);
      }
      lowFollower[link].add(unwrapped[link], p.travel);
      highFollower[link].add(unwrapped[link], p.travel);
    }
    if (!p.ratesKnown) singularSteps.push_back(p.step);
    lastTravel = p.travel;
    ++positions;
  }
};

// Runs the motion, handing each position to the tracking and to the sink. Every position is a
// function of its step alone, so with a way to run tasks side by side they are solved a block
// ahead on the helpers while the calling thread hands the block before on, in order: the
// same positions, the same stop, the same calls of the sink on the same thread.
template <bool withRates = true, class Sink>
std::optional<Stop> sweep(const Setup& st, const Facts& f, const Motion& m, Tracking& tracking,
                          Sink&& sink, const ParallelFor* parallel = nullptr) {
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  const std::int64_t last = steps + (closesCircuit(f, m) ? 1 : 0);
  const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
  const bool stopsAtLimit = !m.throughLimits && ahead.has_value();
  const auto travelAt = [&](std::int64_t n) {
    return n > steps ? range : static_cast<double>(n) * step;
  };
  // The first position is always given: it was accepted, however near a limit.
  const auto stopsAt = [&](std::int64_t n) {
    return stopsAtLimit && n > 0 && travelAt(n) >= std::fabs(ahead->driverAngle);
  };
  const auto stopAt = [&](std::int64_t n) {
    const double sign = m.stepDegrees < 0 ? -1 : 1;
    return Stop{n, sign * travelAt(n), ahead->driverAngle};
  };
  const auto solveAt = [&](std::int64_t n) {
    const double travel = travelAt(n);
    Position p = withRates ? atTravel(st, f, m, travel) : placeAt(st, f, m, travel);
    p.step = n;
    return p;
  };

  constexpr std::int64_t kBlock = 2048;
  constexpr std::size_t kParts = 8;
  if (!parallel || last < 2 * kBlock) {
    for (std::int64_t n = 0; n <= last; ++n) {
      if (stopsAt(n)) return stopAt(n);
      const Position p = solveAt(n);
      tracking.add(p);
      sink(p);
    }
    return std::nullopt;
  }

  std::vector<Position> blocks[2] = {std::vector<Position>(kBlock), std::vector<Position>(kBlock)};
  // A part of the block from `first`, up to the last position or the stop.
  const auto solvePart = [&](std::vector<Position>& block, std::int64_t first, std::size_t part) {
    const auto share = [&](std::size_t k) {
      return first + kBlock * static_cast<std::int64_t>(k) / static_cast<std::int64_t>(kParts);
    };
    const std::int64_t from = share(part), to = std::min(share(part + 1), last + 1);
    for (std::int64_t n = from; n < to && !stopsAt(n); ++n) {
      block[static_cast<std::size_t>(n - first)] = solveAt(n);
    }
  };
  const auto handOn = [&](const std::vector<Position>& block,
                          std::int64_t first) -> std::optional<Stop> {
    const std::int64_t to = std::min(first + kBlock, last + 1);
    for (std::int64_t n = first; n < to; ++n) {
      if (stopsAt(n)) return stopAt(n);
      const Position& p = block[static_cast<std::size_t>(n - first)];
      tracking.add(p);
      sink(p);
    }
    return std::nullopt;
  };
  (*parallel)(kParts, [&](std::size_t part) { solvePart(blocks[0], 0, part); });
  for (std::int64_t first = 0, k = 0; first <= last; first += kBlock, ++k) {
    const std::vector<Position>& current = blocks[k % 2];
    std::vector<Position>& next = blocks[1 - k % 2];
    const bool more = first + kBlock <= last;
    std::optional<Stop> stop;
    // Task 0, the hand-on, runs on the calling thread.
    (*parallel)(more ? kParts + 1 : 1, [&](std::size_t task) {
      if (task == 0) {
        stop = handOn(current, first);
      } else {
        solvePart(next, first + kBlock, task - 1);
      }
    });
    if (stop) return stop;
  }
  return std::nullopt;
}

// The best of the refined sampled extremes, the earlier on a tie, and its value.
struct Refined {
  Position position;
  double value = 0;
};

Refined bestRefined(const Setup& st, const Facts& f, const Motion& m, const Quantity& q,
                    const ExtremeSampler& sampler) {
  const bool largest = sampler.largest();
  std::optional<Refined> best;
  for (const ExtremeSampler::Bracket& b : sampler.brackets()) {
    const double reference = largest ? -b.value : b.value;
    const Position p = refine(st, f, m, q, reference, b.before, b.after, largest);
    const double v = q.value(p, reference);
    if (!best || (largest ? v > best->value + kAngleTie : v < best->value - kAngleTie)) {
      best = Refined{p, v};
    }
  }
  return *best;
}

Extreme extremeOf(const Position& p, double angle) {
  return {angle, p.travel, p.driverAngle};
}

// The transmission angle's extremes of a run, with the limits it passed as candidates of their
// own: next to them the angle changes like a square root, too fast for a search to close in on.
void transmissionExtremes(const Setup& st, const Facts& f, const Motion& m,
                          const Tracking& tracking, Extreme& smallest, Extreme& largest) {
  const Position low = bestRefined(st, f, m, kTransmission, tracking.lowTransmission).position;
  const Position high = bestRefined(st, f, m, kTransmission, tracking.highTransmission).position;
  smallest = extremeOf(low, low.transmissionAngle);
  largest = extremeOf(high, high.transmissionAngle);
  if (!m.throughLimits || f.driverTurnsFully) return;
  const Limit& first = m.stepDegrees < 0 ? *f.backwardLimit : *f.forwardLimit;
  const Limit& second = m.stepDegrees < 0 ? *f.forwardLimit : *f.backwardLimit;
  const double toFirst = std::fabs(first.driverAngle);
  const double toSecond = toFirst + std::fabs(first.driverAngle - second.driverAngle);
  for (auto [limit, travel] : {std::pair{&first, toFirst}, std::pair{&second, toSecond}}) {
    if (travel > tracking.lastTravel) continue;
    const Position p = place(st, limit->driverAngle, 0);
    if (p.transmissionAngle < smallest.angle - kAngleTie) {
      smallest = {p.transmissionAngle, travel, limit->driverAngle};
    }
    if (p.transmissionAngle > largest.angle + kAngleTie) {
      largest = {p.transmissionAngle, travel, limit->driverAngle};
    }
  }
}

double worstDeviation(const Extreme& smallest, const Extreme& largest) {
  return std::max(std::fabs(smallest.angle - 90), std::fabs(largest.angle - 90));
}

const char* linkName(int link) {
  return link == 0 ? "crank" : link == 1 ? "coupler" : "rocker";
}

int drivenLink(Driver d) {
  return d == Driver::Crank ? 0 : d == Driver::Coupler ? 1 : 2;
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
  const double tolerance = kLengthTie * total;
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
  const double scale = st.size;
  if (!(scale > 0) || !std::isfinite(scale)) return "the four pivots are one point";
  auto tooShort = [&](double x) { return !(x > kNoLength * scale); };
  if (tooShort(len.ground)) return "the fixed pivots A0 and B0 are one point";
  if (tooShort(len.crank)) return "the crank A0A1 has no length";
  if (tooShort(len.coupler)) return "the coupler A1B1 has no length";
  if (tooShort(len.rocker)) return "the rocker B0B1 has no length";
  if (!std::isfinite(k.p1.x) || !std::isfinite(k.p1.y)) return "the coupler point is not finite";
  // The driven dyad's two links in line, measured against the linkage's size.
  if (!(std::fabs(firstSideCross(st)) > st.inLineArea)) {
    const DriverGeometry g = geometry(st);
    // A change point's singular position, or a limit: whichever the first position is nearer.
    auto away = [](double rotation) { return std::min(rotation, 2 * std::numbers::pi - rotation); };
    const Candidate* touch = nullptr;
    for (const Candidate& c : st.limits.touches) {
      if (!touch || away(c.rotation) < away(touch->rotation)) touch = &c;
    }
    bool limitNearer = false;
    for (const Candidate& c : st.limits.limits) {
      limitNearer = limitNearer || !touch || away(c.rotation) < away(touch->rotation);
    }
    if (touch && !limitNearer) {
      return std::string("the first position is a singular position of the ") + driverName(driver) +
             " (" +
             (touch->coincident  ? g.touchCoincident
              : touch->stretched ? g.touchStretched
                                 : g.touchFolded) +
             "), where its two forms meet";
    }
    return std::string("the first position is a limit of the ") + driverName(driver) + " (" +
           g.links + " in line), where its two assemblies meet";
  }
  return std::nullopt;
}

namespace {

// A crank-rocker's toggles: the rocker's limits, where crank and coupler lie in line.
std::optional<CrankRockerFacts> crankRockerFacts(const Linkage& linkage, const Facts& f,
                                                 const Motion& m) {
  if (m.driver != Driver::Crank || !f.driverTurnsFully) return std::nullopt;
  const Facts rf = linkageFacts(linkage, Driver::Rocker);
  if (rf.driverTurnsFully || !rf.forwardLimit) return std::nullopt;
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  const double crankFirst = direction(linkage.a1 - linkage.a0);
  CrankRockerFacts c;
  int n = 0;
  for (const Limit* l : {&*rf.forwardLimit, &*rf.backwardLimit}) {
    RockerToggle& t = c.toggles[n++];
    t.a = l->a;
    t.b = l->b;
    t.p = l->p;
    t.stretched = l->stretched;
    t.crankAngle = direction(l->a - linkage.a0);
    t.couplerAngle = direction(l->b - l->a);
    t.rockerAngle = l->absoluteAngle;
    double travel = std::fmod(dir0 * turnDegrees(t.crankAngle - crankFirst) + 360, 360);
    if (travel >= 360) travel -= 360;
    t.crankTravel = travel == 0 ? 0.0 : travel;
  }
  if (c.toggles[1].crankTravel < c.toggles[0].crankTravel) std::swap(c.toggles[0], c.toggles[1]);
  c.swingDegrees = std::fabs(rf.forwardLimit->driverAngle - rf.backwardLimit->driverAngle);
  c.strokeCrankTravel[0] = c.toggles[1].crankTravel - c.toggles[0].crankTravel;
  c.strokeCrankTravel[1] = 360 - c.strokeCrankTravel[0];
  const bool ccw = turnDegrees(c.toggles[1].rockerAngle - c.toggles[0].rockerAngle) > 0;
  c.strokeRockerCounterClockwise[0] = ccw;
  c.strokeRockerCounterClockwise[1] = !ccw;
  c.fasterStroke = c.strokeCrankTravel[1] < c.strokeCrankTravel[0] ? 1 : 0;
  c.timeRatio = c.strokeCrankTravel[1 - c.fasterStroke] / c.strokeCrankTravel[c.fasterStroke];
  return c;
}

}  // namespace

Facts linkageFacts(const Linkage& linkage, const Motion& motion) {
  Facts f = linkageFacts(linkage, motion.driver);
  f.crankRocker = crankRockerFacts(linkage, f, motion);
  if (motion.otherFormAtSingular && !f.singulars.empty()) {
    f.heldForm = "the other form at each singular position";
    // Taking the other form, the dyad keeps its side: one turn closes the circuit.
    if (f.driverTurnsFully) f.circuitDegrees = 360;
  }
  return f;
}

Facts linkageFacts(const Linkage& linkage, Driver driver) {
  const Setup st = prepare(linkage, driver);
  Facts f;
  f.lengths = st.lengths;
  f.classification = classify(st.lengths);
  const DriverGeometry g = geometry(st);
  const double psi0 = st.limits.psi0;
  const std::vector<Candidate>& candidates = st.limits.limits;
  if (candidates.empty()) {
    f.driverTurnsFully = true;
    f.circuitDegrees = 360;
    f.driverRangeDegrees = 360;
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
    f.driverRangeDegrees = f.forwardLimit->driverAngle - f.backwardLimit->driverAngle;
    f.circuitDegrees = 2 * f.driverRangeDegrees;
  }
  // The singular positions, in order of rotation; both forms meet there, so the dyad's point
  // is on the line of its centres (or, with the centres one point, where continuity puts it).
  for (double rotation : st.singulars) {
    const Candidate* touch = nullptr;
    for (const Candidate& c : st.limits.touches) {
      const double r = c.rotation / kRadian;
      if (r == rotation || r - 360 == rotation) touch = &c;
    }
    Singular s;
    s.driverAngle = rotation;
    s.absoluteAngle = turnDegrees(st.driverDirection + rotation);
    s.how = !touch              ? ""
            : touch->coincident ? g.touchCoincident
            : touch->stretched  ? g.touchStretched
                                : g.touchFolded;
    const Position p =
        place(st, rotation, touch && touch->coincident ? st.side : 0.0, rotation > 0 ? 1.0 : -1.0);
    s.a = p.a;
    s.b = p.b;
    s.p = p.p;
    f.singulars.push_back(s);
  }
  // Through an odd number of singular positions a turn, the form held comes back to the first
  // position only after a second turn (a kite's rocker turns once for two of its crank).
  if (f.driverTurnsFully && f.singulars.size() % 2 == 1) f.circuitDegrees = 720;
  if (!f.singulars.empty()) {
    const LinkLengths& len = st.lengths;
    const double tie = kLengthTie * (len.ground + len.crank + len.coupler + len.rocker);
    const bool opposite =
        std::fabs(len.ground - len.coupler) <= tie && std::fabs(len.crank - len.rocker) <= tie;
    if (opposite) {
      // A parallelogram's crank and rocker are one vector; an antiparallelogram's are not.
      f.heldForm = length(st.crank0 - st.rocker0) <= tie ? "parallelogram" : "antiparallelogram";
    } else {
      f.heldForm = "the first position's form";
    }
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
  double sine, cosine;
  portable::sincos(r, sine, cosine);
  return solve(st, cosine, sine, 1).discriminant;
}

Summary analyseMotion(const Linkage& linkage, const Facts& f, const Motion& m,
                      const PositionSink& sink) {
  return analyseMotion(linkage, f, m, sink, ParallelFor{});
}

Summary analyseMotion(const Linkage& linkage, const Facts& f, const Motion& m,
                      const PositionSink& sink, const ParallelFor& parallel) {
  const Setup st = prepare(linkage, m.driver);
  const int driven = drivenLink(m.driver);

  // The whole circuit first, coarsely and without rates: which followers rock.
  Motion circuit = m;
  circuit.throughLimits = true;
  circuit.wholeCircuit = true;
  circuit.stepDegrees = (m.stepDegrees < 0 ? -1 : 1) * f.circuitDegrees / 720;
  Tracking round;
  for (int link = 0; link < 3; ++link) round.follower[link] = link != driven;
  sweep<false>(st, f, circuit, round, [](const Position&) {});

  Summary summary;
  Tracking tracking;
  for (int link = 0; link < 3; ++link) {
    const double net = round.unwrapped[link] - round.firstDirection[link];
    tracking.follower[link] = round.follower[link] && std::fabs(net) < 180;
  }
  summary.stop = sweep(st, f, m, tracking, sink, parallel ? &parallel : nullptr);
  summary.positions = tracking.positions;
  summary.singularSteps = std::move(tracking.singularSteps);
  if (summary.positions > 0) {
    transmissionExtremes(st, f, m, tracking, summary.smallestTransmission,
                         summary.largestTransmission);
  }
  // A motion that goes round the whole circuit has the circuit's extremes already.
  const bool roundTheCircuit =
      !summary.stop && (m.wholeCircuit || ((f.driverTurnsFully || m.throughLimits) &&
                                           tracking.lastTravel >= f.circuitDegrees));
  if (roundTheCircuit) {
    summary.circuitSmallestTransmission = summary.smallestTransmission;
    summary.circuitLargestTransmission = summary.largestTransmission;
  } else {
    transmissionExtremes(st, f, circuit, round, summary.circuitSmallestTransmission,
                         summary.circuitLargestTransmission);
  }
  summary.circuitWorstTransmissionDeviation =
      worstDeviation(summary.circuitSmallestTransmission, summary.circuitLargestTransmission);
  if (summary.positions == 0) return summary;
  summary.worstTransmissionDeviation =
      worstDeviation(summary.smallestTransmission, summary.largestTransmission);
  for (int link = 0; link < 3; ++link) {
    if (!tracking.follower[link]) continue;
    const Refined low = bestRefined(st, f, m, kFollowerAngle[link], tracking.lowFollower[link]);
    const Refined high = bestRefined(st, f, m, kFollowerAngle[link], tracking.highFollower[link]);
    FollowerExtremes e;
    e.link = linkName(link);
    e.smallest = extremeOf(low.position, linkAngle(low.position, link));
    e.largest = extremeOf(high.position, linkAngle(high.position, link));
    e.swingDegrees = high.value - low.value;
    summary.rockingFollowers.push_back(e);
  }
  return summary;
}

namespace {

// Cosine and sine of an angle in degrees, exact at the multiples of 90 (a textbook's 90 degree
// crank gives A1 straight above A0).
void cosSinDegrees(double degrees, double& c, double& s) {
  double a = std::fmod(degrees, 360);
  if (a < 0) a += 360;
  const double quarters = std::floor(a / 90 + 0.5);
  const int quadrant = static_cast<int>(quarters) % 4;
  const double rest = (a - 90 * quarters) * kRadian;  // [-45, 45] degrees
  double c0, s0;
  portable::sincos(rest, s0, c0);
  switch (quadrant) {
    case 0:
      c = c0, s = s0;
      break;
    case 1:
      c = -s0, s = c0;
      break;
    case 2:
      c = -c0, s = -s0;
      break;
    default:
      c = s0, s = -c0;
  }
  if (c == 0) c = 0.0;  // no negative zero
  if (s == 0) s = 0.0;
}

// A number for a one-line message: up to six decimals, without trailing zeros.
std::string messageNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

}  // namespace

LinkageFromLengths linkageFromLengths(const LengthsInput& in) {
  LinkageFromLengths out;
  const LinkLengths& len = in.lengths;
  for (double x : {len.ground, len.crank, len.coupler, len.rocker, in.crankAngle, in.groundAngle,
                   in.a0.x, in.a0.y, in.couplerPoint.x, in.couplerPoint.y}) {
    if (!std::isfinite(x)) {
      out.problem = "the lengths, angles and points must be finite numbers";
      return out;
    }
  }
  if (!(len.ground > 0 && len.crank > 0 && len.coupler > 0 && len.rocker > 0)) {
    out.problem = "every link must have a length greater than zero";
    return out;
  }
  // The diagonal A1B0 by the law of cosines: d^2 = g^2 + a^2 - 2 g a cos(theta). The coupler
  // and rocker close over it for |c - r| <= d <= c + r, that is for cos(theta) in [lo, hi].
  const double g = len.ground, a = len.crank, c = len.coupler, r = len.rocker;
  const double lo = (g * g + a * a - (c + r) * (c + r)) / (2 * g * a);
  const double hi = (g * g + a * a - (c - r) * (c - r)) / (2 * g * a);
  if (!(hi < -1 || lo > 1)) {
    const double from = portable::acos(std::min(1.0, hi)) / kRadian;  // the least |theta|
    const double to = portable::acos(std::max(-1.0, lo)) / kRadian;   // the largest |theta|
    if (hi >= 1 && lo <= -1) {
      out.closingCrankAngles.push_back({-180, 180});
    } else if (hi >= 1) {
      out.closingCrankAngles.push_back({-to, to});
    } else if (lo <= -1) {
      out.closingCrankAngles.push_back({from, 360 - from});
    } else {
      out.closingCrankAngles.push_back({-to, -from});
      out.closingCrankAngles.push_back({from, to});
    }
  }

  Linkage k;
  k.a0 = in.a0;
  double cg = 1, sg = 0, ca = 1, sa = 0;
  cosSinDegrees(in.groundAngle, cg, sg);
  cosSinDegrees(in.groundAngle + in.crankAngle, ca, sa);
  k.b0 = k.a0 + g * Point{cg, sg};
  k.a1 = k.a0 + a * Point{ca, sa};
  // B1 as the motion places it (the crank driver's dyad), on the chosen side of A1 -> B0.
  const DyadLengths dyad = dyadLengths(c, r, std::max({g, a, c, r}));
  double discriminant = 0;
  bool coincident = false;
  const double side = in.assembly == Assembly::Open ? 1 : -1;
  k.b1 = circlesMeet(k.a1, k.b0, dyad, side, discriminant, coincident);
  if (coincident && std::fabs(c - r) <= kLengthTie * (g + a + c + r)) {
    // A1 on B0 with coupler and rocker alike: B1 anywhere on their circle, none is right.
    out.problem = "with the crank at " + messageNumber(in.crankAngle) +
                  " deg A1 lies on B0 and coupler and rocker fold onto each other: B1 is not "
                  "determined";
    return out;
  }
  if (coincident || discriminant < -kClosure) {
    std::string where;
    for (const AngleInterval& i : out.closingCrankAngles) {
      where += (where.empty() ? "from " : " and from ") + messageNumber(i.from) + " to " +
               messageNumber(i.to) + " deg";
    }
    out.problem = "ground " + messageNumber(g) + ", crank " + messageNumber(a) + ", coupler " +
                  messageNumber(c) + " and rocker " + messageNumber(r) +
                  " cannot close with the crank at " + messageNumber(in.crankAngle) + " deg; " +
                  (where.empty() ? std::string("they close at no crank angle")
                                 : "they close for crank angles " + where);
    return out;
  }
  switch (in.couplerPointAs) {
    case CouplerPointAs::Coordinates:
      k.p1 = in.couplerPoint;
      break;
    case CouplerPointAs::CouplerFrame: {
      const Point u = (1 / c) * (k.b1 - k.a1);
      k.p1 = k.a1 + in.couplerPoint.x * u + in.couplerPoint.y * perp(u);
      break;
    }
    case CouplerPointAs::Middle:
    default:
      k.p1 = {(k.a1.x + k.b1.x) / 2, (k.a1.y + k.b1.y) / 2};
  }
  out.linkage = k;
  return out;
}

Point couplerFrameOf(const Linkage& k, Point fixed) {
  const Point coupler = k.b1 - k.a1;
  const Point u = (1 / length(coupler)) * coupler;
  const Point rel = fixed - k.a1;
  return {dot(rel, u), cross(u, rel)};
}

std::optional<Stop> couplerCurve(const Linkage& linkage, const Facts& f, const Motion& m,
                                 std::vector<Point>& curve) {
  const Setup st = prepare(linkage, m.driver);
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  const bool closing = closesCircuit(f, m);
  const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
  std::int64_t last = steps + (closing ? 1 : 0);
  std::optional<Stop> stop;
  if (!m.throughLimits && ahead.has_value()) {
    // The first step at or past the limit is not taken, as in analyseMotion; the travel of step
    // n is n * step, so the search may start a step short of the quotient.
    const double limit = std::fabs(ahead->driverAngle);
    const double start = std::floor(limit / step) - 1;
    std::int64_t n =
        start > 1 && start < static_cast<double>(last) ? static_cast<std::int64_t>(start) : 1;
    for (; n <= last; ++n) {
      const double travel = n > steps ? range : static_cast<double>(n) * step;
      if (travel >= limit) {
        const double sign = m.stepDegrees < 0 ? -1 : 1;
        stop = Stop{n, sign * travel, ahead->driverAngle};
        last = n - 1;
        break;
      }
    }
  }
  curve.resize(static_cast<std::size_t>(last + 1));
  Point* out = curve.data();
  for (std::int64_t n = 0; n <= last; ++n) {
    const double travel = n > steps ? range : static_cast<double>(n) * step;
    out[n] = curvePointAt(st, f, m, travel);
  }
  return stop;
}

}  // namespace torvek::analysis
