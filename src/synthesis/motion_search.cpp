// The searches of motion generation where the task leaves freedom: every pair of many dyads is
// first judged in closed form (the order of the driver's travel, the assembly at each pose, the
// limits and the transmission angle over the travel, the link lengths and the constraints), the
// best pairs are refined, and only those go through the analysis core's check.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "synthesis/motion_parts.h"

namespace torvek::synthesis::motion {

namespace {

constexpr double kTwoPi = 2 * kPi;

// A dyad with its places at every pose and its travel as a driver.
struct DyadMotion {
  Dyad dyad;
  std::vector<Point> places;
  double radius = 0;
  bool inOrder = false;   // as a driver it meets the poses in order turning one way
  double startAngle = 0;  // the direction from the fixed pivot to the first place, radians
  double travel = 0;      // the driver's travel to the last pose, radians, negative clockwise
};

double turnDegrees(double d) {  // into [0, 360)
  d = std::fmod(d, 360);
  if (d < 0) d += 360;
  if (d >= 360) d = 0;
  return d;
}

// The driver's travel turning one way as the analysis check takes it: the way that meets the
// poses in order, the shorter when both do.
DyadMotion describe(const std::vector<Pose>& poses, const Dyad& d) {
  DyadMotion m;
  m.dyad = d;
  for (std::size_t i = 0; i < poses.size(); ++i) m.places.push_back(carried(poses, i, d.moving));
  m.radius = dist(d.fixed, d.moving);
  auto direction = [&](Point p) { return std::atan2(p.y - d.fixed.y, p.x - d.fixed.x); };
  m.startAngle = direction(m.places[0]);
  double best = std::numeric_limits<double>::infinity();
  for (const double sign : {1.0, -1.0}) {
    double last = 0;
    bool ok = true;
    for (std::size_t i = 1; i < m.places.size() && ok; ++i) {
      const double t = turnDegrees(sign * (direction(m.places[i]) - m.startAngle) / kRadian);
      ok = t > last + 1e-9;
      last = t;
    }
    if (ok && last < best) {
      best = last;
      m.inOrder = true;
      m.travel = sign * last * kRadian;
    }
  }
  return m;
}

// What the closed form tells of a pair: sound (no defect foreseen), how far outside the
// constraints (0 inside), the transmission angle's cosine at its worst, and the link ratio.
struct Quick {
  bool sound = false;
  double violation = std::numeric_limits<double>::infinity();
  double worstCosine = 1;  // the largest |cos mu| over the travel: the smallest angle's cosine
  double ratio = std::numeric_limits<double>::infinity();
  bool secondDrives = false;  // of a pair: the second dyad is the better driver
};

bool better(const Quick& x, const Quick& y) {
  if (x.sound != y.sound) return x.sound;
  if (std::fabs(x.violation - y.violation) > 1e-12) return x.violation < y.violation;
  if (std::fabs(x.worstCosine - y.worstCosine) > 1e-12) return x.worstCosine < y.worstCosine;
  return x.ratio < y.ratio;
}

// The range of cos(theta) over the arc from `from` turning by `by` (radians).
std::pair<double, double> cosineRange(double from, double by) {
  const double u = std::min(from, from + by), v = std::max(from, from + by);
  double lo = std::min(std::cos(u), std::cos(v)), hi = std::max(std::cos(u), std::cos(v));
  if (std::ceil(u / kTwoPi) * kTwoPi <= v) hi = 1;
  if (std::ceil((u - kPi) / kTwoPi) * kTwoPi + kPi <= v) lo = -1;
  return {lo, hi};
}

double outside(double value, double low, double high) {
  return value < low ? low - value : value > high ? value - high : 0;
}

double regionDistance(const Region& r, Point p) {
  return std::hypot(outside(p.x, r.low.x, r.high.x), outside(p.y, r.low.y, r.high.y));
}

// The pair with `driver` driving and `driven` the output dyad.
Quick judge(const DyadMotion& driver, const DyadMotion& driven, const Constraints& constraints,
            double size) {
  Quick q;
  const double a = driver.radius, c = driven.radius;
  const double g = dist(driver.dyad.fixed, driven.dyad.fixed);
  const double b = dist(driver.places[0], driven.places[0]);
  const double shortest = std::min({a, b, c, g}), longest = std::max({a, b, c, g});
  if (!(shortest > 1e-6 * size)) return q;
  // One assembly at every pose.
  const Point fixed = driven.dyad.fixed;
  int first = 0;
  bool oneAssembly = true;
  for (std::size_t i = 0; i < driver.places.size() && oneAssembly; ++i) {
    const Point m = driver.places[i], o = driven.places[i];
    const int s = assemblySign(fixed, m, o);
    if (i == 0) first = s;
    oneAssembly = s == first;
  }
  // The diagonal from the driver's moving pivot to the driven fixed pivot over the travel:
  // f^2 = a^2 + g^2 - 2ag cos(theta), theta the driver's angle from the ground line.
  const double ground = std::atan2(fixed.y - driver.dyad.fixed.y, fixed.x - driver.dyad.fixed.x);
  const auto [lo, hi] = cosineRange(driver.startAngle - ground, driver.travel);
  auto cosMu = [&](double f2) { return (b * b + c * c - f2) / (2 * b * c); };
  const double atLong = cosMu(a * a + g * g - 2 * a * g * lo);
  const double atShort = cosMu(a * a + g * g - 2 * a * g * hi);
  const bool limitFree = atLong >= -1 && atShort <= 1;
  q.sound = driver.inOrder && oneAssembly && limitFree;
  q.worstCosine = std::min(1.0, std::max(std::fabs(atLong), std::fabs(atShort)));
  q.ratio = longest / shortest;
  const bool turnsFully = a + g <= b + c && std::fabs(a - g) >= std::fabs(b - c);
  const bool grashof = shortest + longest <= a + b + c + g - shortest - longest;
  const double grashofExcess = std::max(0.0, 2 * (shortest + longest) - (a + b + c + g)) / size;
  double v = 0;
  switch (constraints.kind) {
    case LinkageKind::Any:
      break;
    case LinkageKind::Crank:
      if (!turnsFully) v += 1 + grashofExcess;
      break;
    case LinkageKind::CrankRocker:
      if (!grashof || a != shortest || g == shortest)
        v += 1 + grashofExcess + (a - shortest) / size;
      break;
    case LinkageKind::DoubleCrank:
      if (!grashof || g != shortest) v += 1 + grashofExcess + (g - shortest) / size;
      break;
  }
  if (constraints.minTransmissionDegrees) {
    double worst = q.worstCosine;
    if (turnsFully) {
      worst = std::max(
          {worst, std::fabs(cosMu((a + g) * (a + g))), std::fabs(cosMu((a - g) * (a - g)))});
    }
    const double angle = std::acos(std::min(1.0, worst)) / kRadian;
    v += std::max(0.0, *constraints.minTransmissionDegrees - angle) / 90;
  }
  const double low = constraints.minLength.value_or(0);
  const double high = constraints.maxLength.value_or(std::numeric_limits<double>::infinity());
  for (const double length : {a, b, c, g}) v += outside(length, low, high) / size;
  if (constraints.maxRatio)
    v += std::max(0.0, q.ratio - *constraints.maxRatio) / *constraints.maxRatio;
  if (constraints.fixedRegion) {
    v += (regionDistance(*constraints.fixedRegion, driver.dyad.fixed) +
          regionDistance(*constraints.fixedRegion, fixed)) /
         size;
  }
  q.violation = v;
  return q;
}

// The better of the two ways a pair is driven. (The analysis measures the transmission angle at
// B, so the driver is made the dyad A.)
Quick judgePair(const DyadMotion& x, const DyadMotion& y, const Constraints& constraints,
                double size) {
  const Quick one = judge(x, y, constraints, size);
  Quick other = judge(y, x, constraints, size);
  other.secondDrives = true;
  return better(other, one) ? other : one;
}

struct ScoredPair {
  Quick quick;
  std::size_t i = 0, j = 0;
};

bool distinctPair(const Dyad& a, const Dyad& b, double size) {
  return dist(a.fixed, b.fixed) > 1e-6 * size && dist(a.moving, b.moving) > 1e-6 * size;
}

// Every pair judged, best first.
std::vector<ScoredPair> scorePairs(const std::vector<DyadMotion>& dyads,
                                   const Constraints& constraints, double size) {
  std::vector<ScoredPair> pairs;
  pairs.reserve(dyads.size() * (dyads.size() - std::min<std::size_t>(dyads.size(), 1)) / 2);
  for (std::size_t i = 0; i < dyads.size(); ++i) {
    for (std::size_t j = i + 1; j < dyads.size(); ++j) {
      if (!distinctPair(dyads[i].dyad, dyads[j].dyad, size)) continue;
      pairs.push_back({judgePair(dyads[i], dyads[j], constraints, size), i, j});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const ScoredPair& x, const ScoredPair& y) {
    return better(x.quick, y.quick);
  });
  return pairs;
}

std::pair<Dyad, Dyad> driverFirst(const Dyad& x, const Dyad& y, const Quick& q) {
  return q.secondDrives ? std::pair{y, x} : std::pair{x, y};
}

Linkage linkageOf(const Dyad& a, const Dyad& b) {
  Linkage k;
  k.a0 = a.fixed;
  k.a1 = a.moving;
  k.b0 = b.fixed;
  k.b1 = b.moving;
  return k;
}

// A dyad made from a few numbers (a sampled point, a line's direction), or none where the
// numbers give no usable dyad.
using DyadMaker = std::function<std::optional<Dyad>(const std::vector<double>&)>;

// A pair refined by compass search on the numbers `varied` of both dyads: a step tried each way
// on each, kept when the closed form judges the pair better, halved when none is. With `follow`,
// numbers 1 and 2 of each are the point the dyad is near, moved with it.
std::pair<Dyad, Dyad> refinePair(const std::vector<Pose>& poses, const DyadMaker& make,
                                 std::vector<double> x, std::vector<double> y,
                                 const std::vector<std::size_t>& varied, bool follow, double step,
                                 double finest, const Constraints& constraints, double size) {
  auto judgeAt = [&](const std::vector<double>& u, const std::vector<double>& v,
                     std::optional<std::pair<Dyad, Dyad>>& made) -> std::optional<Quick> {
    const auto a = make(u), b = make(v);
    if (!a || !b || !distinctPair(*a, *b, size)) return std::nullopt;
    made = std::pair{*a, *b};
    return judgePair(describe(poses, *a), describe(poses, *b), constraints, size);
  };
  std::optional<std::pair<Dyad, Dyad>> best;
  std::optional<Quick> score = judgeAt(x, y, best);
  if (!score) return {*make(x), *make(y)};  // not reached: the pairs given are judged
  for (int evaluations = 0; step >= finest && evaluations < 2000;) {
    bool moved = false;
    for (std::size_t k = 0; k < 2 * varied.size(); ++k) {
      for (const double sign : {1.0, -1.0}) {
        std::vector<double> u = x, v = y;
        (k < varied.size() ? u[varied[k]] : v[varied[k - varied.size()]]) += sign * step;
        std::optional<std::pair<Dyad, Dyad>> made;
        const auto s = judgeAt(u, v, made);
        ++evaluations;
        if (s && better(*s, *score)) {
          score = s;
          best = made;
          x = u;
          y = v;
          if (follow) {
            x[1] = made->first.moving.x, x[2] = made->first.moving.y;
            y[1] = made->second.moving.x, y[2] = made->second.moving.y;
          }
          moved = true;
        }
      }
    }
    if (!moved) step /= 2;
  }
  return driverFirst(best->first, best->second, *score);
}

std::string pointText(Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.4g, %.4g)", p.x, p.y);
  return text;
}

// The pairs to check: the refined ones first, then the best of the rest, none twice.
void checkPairs(const std::vector<Pose>& poses, const std::vector<std::pair<Dyad, Dyad>>& pairs,
                double size, std::vector<Candidate>& out) {
  std::vector<Linkage> seen;
  for (const auto& [a, b] : pairs) {
    const Linkage k = linkageOf(a, b);
    bool known = false;
    for (const Linkage& s : seen) {
      known = known || (dist(s.a0, k.a0) <= 1e-6 * size && dist(s.b0, k.b0) <= 1e-6 * size &&
                        dist(s.a1, k.a1) <= 1e-6 * size && dist(s.b1, k.b1) <= 1e-6 * size);
    }
    if (known) continue;
    seen.push_back(k);
    out.push_back(checkedThroughPoses(poses, k, size, a.origin + " with " + b.origin));
  }
}

double poseSize(const std::vector<Pose>& poses) {
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  return taskSize(points);
}

constexpr int kGrid = 14;        // points a side of each sampled grid
constexpr double kGrowth = 1.0;  // the region: the poses' bounding box grown by this many sizes
constexpr std::size_t kRefined = 10;  // pairs refined
constexpr std::size_t kChecked = 60;  // pairs checked by the analysis in all

}  // namespace

void pairDyads(const std::vector<Pose>& poses, const std::vector<Dyad>& dyads,
               const Constraints& constraints, std::vector<Candidate>& out) {
  const double size = poseSize(poses);
  std::vector<DyadMotion> described;
  for (const Dyad& d : dyads) described.push_back(describe(poses, d));
  std::vector<std::pair<Dyad, Dyad>> pairs;
  for (const ScoredPair& p : scorePairs(described, constraints, size)) {
    if (pairs.size() == 300) break;
    pairs.push_back({dyads[p.i], dyads[p.j]});  // in the order given: A the first
  }
  checkPairs(poses, pairs, size, out);
}

std::string searchThreePoses(const std::vector<Pose>& poses, const Constraints& constraints,
                             std::vector<Candidate>& out) {
  const double size = poseSize(poses);
  Point low = poses[0].point, high = poses[0].point;
  for (const Pose& p : poses) {
    low = {std::min(low.x, p.point.x), std::min(low.y, p.point.y)};
    high = {std::max(high.x, p.point.x), std::max(high.y, p.point.y)};
  }
  const Region around{{low.x - kGrowth * size, low.y - kGrowth * size},
                      {high.x + kGrowth * size, high.y + kGrowth * size}};
  const Region fixedArea = constraints.fixedRegion.value_or(around);
  // A dyad from a point: numbers {0, x, y} a moving pivot (its fixed pivot the centre of its
  // places), {1, x, y} a fixed pivot (its moving pivot the centre of its inverted places).
  const DyadMaker make = [&](const std::vector<double>& v) -> std::optional<Dyad> {
    const Point p{v[1], v[2]};
    Dyad d;
    if (v[0] == 0) {
      const auto c = circleCentre(carried(poses, 0, p), carried(poses, 1, p), carried(poses, 2, p));
      if (!c) return std::nullopt;
      d = {*c, p, "A1 sampled at " + pointText(p)};
    } else {
      const auto c =
          circleCentre(inverted(poses, 0, p), inverted(poses, 1, p), inverted(poses, 2, p));
      if (!c) return std::nullopt;
      d = {p, *c, "A0 sampled at " + pointText(p)};
    }
    if (!usableDyad(d, poses[0].point, size)) return std::nullopt;
    return d;
  };
  std::vector<std::vector<double>> sources;
  std::vector<Dyad> dyads;
  for (int kind = 0; kind < 2; ++kind) {
    const Region& r = kind == 0 ? around : fixedArea;
    for (int i = 0; i < kGrid; ++i) {
      for (int j = 0; j < kGrid; ++j) {
        const std::vector<double> v = {static_cast<double>(kind),
                                       r.low.x + (r.high.x - r.low.x) * (i + 0.5) / kGrid,
                                       r.low.y + (r.high.y - r.low.y) * (j + 0.5) / kGrid};
        if (const auto d = make(v)) {
          sources.push_back(v);
          dyads.push_back(*d);
        }
      }
    }
  }
  std::vector<DyadMotion> described;
  for (const Dyad& d : dyads) described.push_back(describe(poses, d));
  const std::vector<ScoredPair> scored = scorePairs(described, constraints, size);
  std::vector<std::pair<Dyad, Dyad>> pairs;
  const double spacing =
      std::max(around.high.x - around.low.x, around.high.y - around.low.y) / kGrid;
  for (std::size_t p = 0; p < scored.size() && p < kRefined; ++p) {
    auto refined = refinePair(poses, make, sources[scored[p].i], sources[scored[p].j], {1, 2},
                              false, spacing / 2, 1e-7 * size, constraints, size);
    refined.second.origin += ", refined";
    pairs.push_back(refined);
  }
  for (std::size_t p = 0; p < scored.size() && pairs.size() < kChecked; ++p) {
    pairs.push_back(driverFirst(dyads[scored[p].i], dyads[scored[p].j], scored[p].quick));
  }
  checkPairs(poses, pairs, size, out);
  return "no pivot given: " + std::to_string(kGrid * kGrid) + " moving pivots A1 and " +
         std::to_string(kGrid * kGrid) +
         " fixed pivots A0 on grids over the poses' bounding box grown by one task size on every "
         "side (the fixed pivots over --fixed-region when it is given), each fixed pivot the "
         "centre of its moving pivot's three places and each moving pivot found by inversion; "
         "every pair judged by its travel, assembly, limits, transmission angle, link ratio and "
         "the constraints, the best " +
         std::to_string(kRefined) + " refined by compass search, the best " +
         std::to_string(kChecked) + " checked";
}

std::string searchFourPoses(const std::vector<Pose>& poses, const Constraints& constraints,
                            const std::vector<MotionResult::CurvePoint>& curve,
                            std::vector<Candidate>& out) {
  const double size = poseSize(poses);
  Point base{0, 0};
  for (const Pose& p : poses) base = add(base, scale(0.25, p.point));
  std::vector<Dyad> dyads;
  std::vector<std::vector<double>> sources;
  for (const auto& cp : curve) {
    char origin[64];
    std::snprintf(origin, sizeof origin, "curve point at %.1f deg", cp.parameter);
    Dyad d{cp.centrePoint, cp.circlePoint, origin};
    if (!usableDyad(d, base, size)) continue;
    dyads.push_back(d);
    sources.push_back({cp.parameter, cp.circlePoint.x, cp.circlePoint.y});
  }
  // A dyad from a line's direction: the circle point on it nearest the one it came from (the
  // same branch of the curve), within a tenth of the task's size.
  const DyadMaker make = [&](const std::vector<double>& v) -> std::optional<Dyad> {
    const Point near{v[1], v[2]};
    const Point d{std::cos(v[0] * kRadian), std::sin(v[0] * kRadian)};
    std::optional<Dyad> best;
    for (const auto& cp : circlePointsOnLine(poses, base, d)) {
      if (dist(cp.circlePoint, near) > 0.1 * size) continue;
      if (!best || dist(cp.circlePoint, near) < dist(best->moving, near)) {
        char origin[64];
        std::snprintf(origin, sizeof origin, "curve point at %.4f deg", v[0]);
        best = Dyad{cp.centrePoint, cp.circlePoint, origin};
      }
    }
    if (best && !usableDyad(*best, base, size)) return std::nullopt;
    return best;
  };
  std::vector<DyadMotion> described;
  for (const Dyad& d : dyads) described.push_back(describe(poses, d));
  const std::vector<ScoredPair> scored = scorePairs(described, constraints, size);
  std::vector<std::pair<Dyad, Dyad>> pairs;
  for (std::size_t p = 0; p < scored.size() && p < kRefined; ++p) {
    // Only the line's direction moves; the point it is near follows the refined dyad.
    auto refined = refinePair(poses, make, sources[scored[p].i], sources[scored[p].j], {0}, true,
                              0.25, 1e-7, constraints, size);
    refined.second.origin += ", refined";
    pairs.push_back(refined);
  }
  for (std::size_t p = 0; p < scored.size() && pairs.size() < kChecked; ++p) {
    pairs.push_back(driverFirst(dyads[scored[p].i], dyads[scored[p].j], scored[p].quick));
  }
  checkPairs(poses, pairs, size, out);
  return "four poses: Burmester's circle-point and centre-point curves sampled on 360 lines "
         "through the poses' centroid, every point of every line a dyad (" +
         std::to_string(dyads.size()) +
         "), every pair judged by its travel, assembly, limits, transmission angle, link ratio "
         "and the constraints, the best " +
         std::to_string(kRefined) + " refined along the curve, the best " +
         std::to_string(kChecked) + " checked";
}

}  // namespace torvek::synthesis::motion
