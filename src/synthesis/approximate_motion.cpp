// Motion generation through six or more poses, which a four-bar meets exactly only when they
// came from one: dyads whose moving pivot's places lie nearest a circle (least squares of the
// places' distances from the circle, over the plane), then each pair of the best as a four-bar
// polished by Levenberg-Marquardt on the pose errors themselves.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "synthesis/motion_parts.h"

namespace torvek::synthesis::motion {

namespace {

// The residuals of a least-squares problem at x; false where they are not defined there.
using Residuals = std::function<bool(const Eigen::VectorXd& x, Eigen::VectorXd& r)>;

// Levenberg-Marquardt with a forward-difference Jacobian: the damping halved after a step that
// lowers the sum of squares, raised tenfold after one that does not (or leaves the residuals'
// domain). Returns the best point found.
Eigen::VectorXd levenbergMarquardt(const Residuals& f, Eigen::VectorXd x, int iterations) {
  Eigen::VectorXd r;
  if (!f(x, r)) return x;
  double cost = r.squaredNorm(), lambda = 1e-3;
  Eigen::MatrixXd jacobian(r.size(), x.size());
  Eigen::VectorXd shifted, rs;
  for (int it = 0; it < iterations && cost > 0; ++it) {
    bool defined = true;
    for (Eigen::Index j = 0; j < x.size() && defined; ++j) {
      const double h = 1e-7 * std::max(1.0, std::fabs(x(j)));
      shifted = x;
      shifted(j) += h;
      defined = f(shifted, rs);
      if (defined) jacobian.col(j) = (rs - r) / h;
    }
    if (!defined) break;
    const Eigen::MatrixXd normal = jacobian.transpose() * jacobian;
    const Eigen::VectorXd gradient = jacobian.transpose() * r;
    bool improved = false;
    for (int tries = 0; tries < 12 && !improved; ++tries) {
      Eigen::MatrixXd damped = normal;
      damped.diagonal() += lambda * (normal.diagonal().array() + 1e-12).matrix();
      const Eigen::VectorXd step = damped.ldlt().solve(-gradient);
      shifted = x + step;
      if (step.allFinite() && f(shifted, rs) && rs.squaredNorm() < cost) {
        improved = true;
        const double gain = cost - rs.squaredNorm();
        x = shifted;
        r = rs;
        cost = r.squaredNorm();
        lambda = std::max(lambda / 2, 1e-12);
        if (gain <= 1e-15 * cost) return x;
      } else {
        lambda *= 10;
      }
    }
    if (!improved) break;
  }
  return x;
}

// A circle fitted to points: its centre and radius, and the root mean square of the points'
// distances from it.
struct Circle {
  Point centre;
  double radius = 0, rms = std::numeric_limits<double>::infinity();
};

double rmsFrom(const std::vector<Point>& places, Point centre, double radius) {
  double sum = 0;
  for (const Point& p : places) sum += std::pow(dist(p, centre) - radius, 2);
  return std::sqrt(sum / static_cast<double>(places.size()));
}

// The algebraic fit (x^2 + y^2 + D x + E y + F = 0 by linear least squares), as the start.
std::optional<Circle> algebraicCircle(const std::vector<Point>& places) {
  Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
  Eigen::Vector3d rhs = Eigen::Vector3d::Zero();
  const Point o = places[0];
  for (const Point& q : places) {
    const Point p = sub(q, o);
    const Eigen::Vector3d row(p.x, p.y, 1);
    m += row * row.transpose();
    rhs -= row * (p.x * p.x + p.y * p.y);
  }
  const Eigen::Vector3d s = m.colPivHouseholderQr().solve(rhs);
  if (!s.allFinite()) return std::nullopt;
  Circle c;
  c.centre = add(o, Point{-s(0) / 2, -s(1) / 2});
  const double r2 = s(0) * s(0) / 4 + s(1) * s(1) / 4 - s(2);
  if (!(r2 > 0)) return std::nullopt;
  c.radius = std::sqrt(r2);
  c.rms = rmsFrom(places, c.centre, c.radius);
  return c;
}

std::vector<Point> placesOf(const std::vector<Pose>& poses, Point x) {
  std::vector<Point> places;
  for (std::size_t i = 0; i < poses.size(); ++i) places.push_back(carried(poses, i, x));
  return places;
}

constexpr int kGrid = 32;  // pivots a side of each sampled grid
// The regions: the poses' bounding box grown by this many sizes on every side.
constexpr double kNear = 1.5, kFar = 6;
constexpr std::size_t kDyads = 10;  // the best dyads paired

// A moving pivot and its circle.
struct FittedDyad {
  Point moving;
  Circle circle;
};

// The moving pivot and its circle polished together: least squares of the places' distances
// from the circle, in the pivot, the centre and the radius.
FittedDyad polishDyad(const std::vector<Pose>& poses, FittedDyad d) {
  const Residuals f = [&](const Eigen::VectorXd& v, Eigen::VectorXd& r) {
    r.resize(static_cast<Eigen::Index>(poses.size()));
    for (std::size_t i = 0; i < poses.size(); ++i) {
      r(static_cast<Eigen::Index>(i)) = dist(carried(poses, i, {v(0), v(1)}), {v(2), v(3)}) - v(4);
    }
    return r.allFinite();
  };
  Eigen::VectorXd v(5);
  v << d.moving.x, d.moving.y, d.circle.centre.x, d.circle.centre.y, d.circle.radius;
  v = levenbergMarquardt(f, v, 100);
  FittedDyad out{{v(0), v(1)}, {{v(2), v(3)}, std::fabs(v(4))}};
  out.circle.rms = rmsFrom(placesOf(poses, out.moving), out.circle.centre, out.circle.radius);
  return out.circle.rms <= d.circle.rms ? out : d;
}

// The local minima of the circle fit over a grid: moving pivots and the circle of their places,
// or (`byInversion`) fixed pivots and the circle of their inverted places, whose centre is the
// moving pivot (turned into the first kind).
void gridMinima(const std::vector<Pose>& poses, Point low, Point high, bool byInversion,
                std::vector<FittedDyad>& minima) {
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  std::vector<FittedDyad> grid(kGrid * kGrid);
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) {
      FittedDyad& d = grid[static_cast<std::size_t>(i * kGrid + j)];
      const Point p{low.x + (high.x - low.x) * (i + 0.5) / kGrid,
                    low.y + (high.y - low.y) * (j + 0.5) / kGrid};
      std::vector<Point> places;
      for (std::size_t k = 0; k < poses.size(); ++k) {
        places.push_back(byInversion ? inverted(poses, k, p) : carried(poses, k, p));
      }
      const auto c = algebraicCircle(places);
      if (!c) continue;
      d.moving = byInversion ? c->centre : p;
      d.circle = {byInversion ? p : c->centre, c->radius, c->rms};
      if (!usableDyad({d.circle.centre, d.moving, ""}, points[0], size)) d.circle.rms = INFINITY;
    }
  }
  for (int i = 0; i < kGrid; ++i) {
    for (int j = 0; j < kGrid; ++j) {
      const FittedDyad& d = grid[static_cast<std::size_t>(i * kGrid + j)];
      if (!std::isfinite(d.circle.rms)) continue;
      bool lowest = true;
      for (int di = -1; di <= 1 && lowest; ++di) {
        for (int dj = -1; dj <= 1 && lowest; ++dj) {
          const int u = i + di, w = j + dj;
          if ((di || dj) && u >= 0 && w >= 0 && u < kGrid && w < kGrid) {
            lowest = grid[static_cast<std::size_t>(u * kGrid + w)].circle.rms >= d.circle.rms;
          }
        }
      }
      if (lowest) minima.push_back(d);
    }
  }
}

// The four-bar's pose at each target from the driver's angle there: the parameters are A0, B0,
// the moving pivots in the coupler's frame (the pose's point its origin, the pose's line its x
// axis), the two side links' lengths and the driver's angle at each pose.
struct FourBar {
  Point a0, b0, uA, uB;
  double rA = 0, rB = 0;
};

struct Placed {
  Point a, b, p;
  double turn = 0;  // the coupler frame's direction, radians
};

// B on the side of the line from A to B0 that `side` (+1 or -1) names.
std::optional<Placed> placeAt(const FourBar& k, double theta, int side) {
  Placed out;
  out.a = add(k.a0, scale(k.rA, {std::cos(theta), std::sin(theta)}));
  const double coupler = dist(k.uA, k.uB);
  const Point d = sub(k.b0, out.a);
  const double l = std::hypot(d.x, d.y);
  if (!(l > 0)) return std::nullopt;
  const double along = (l * l + coupler * coupler - k.rB * k.rB) / (2 * l);
  const double across2 = coupler * coupler - along * along;
  if (!(across2 >= 0)) return std::nullopt;
  const double across = side * std::sqrt(across2);
  out.b = {out.a.x + (along * d.x - across * d.y) / l, out.a.y + (along * d.y + across * d.x) / l};
  out.turn = std::atan2(out.b.y - out.a.y, out.b.x - out.a.x) -
             std::atan2(k.uB.y - k.uA.y, k.uB.x - k.uA.x);
  out.p = sub(out.a, rotate(k.uA, out.turn));
  return out;
}

FourBar fourBarOf(const Eigen::VectorXd& v) {
  return {{v(0), v(1)}, {v(2), v(3)}, {v(4), v(5)}, {v(6), v(7)}, v(8), v(9)};
}

// The pair polished on the pose errors: at each pose the coupler point's miss and the size times
// the line's turn from the pose's direction.
std::optional<Candidate> polishPair(const std::vector<Pose>& poses, const FittedDyad& x,
                                    const FittedDyad& y, double size, const std::string& origin) {
  const std::size_t n = poses.size();
  const double first = poses[0].angleDegrees * kRadian;
  auto local = [&](Point p) { return rotate(sub(p, poses[0].point), -first); };
  Eigen::VectorXd v(static_cast<Eigen::Index>(10 + n));
  const Point uA = local(x.moving), uB = local(y.moving);
  v << x.circle.centre.x, x.circle.centre.y, y.circle.centre.x, y.circle.centre.y, uA.x, uA.y, uB.x,
      uB.y, x.circle.radius, y.circle.radius, Eigen::VectorXd::Zero(static_cast<Eigen::Index>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = carried(poses, i, x.moving);
    v(static_cast<Eigen::Index>(10 + i)) =
        std::atan2(a.y - x.circle.centre.y, a.x - x.circle.centre.x);
  }
  // At each pose the assembly that puts B nearest its place with A at its own: the design's
  // branch, which the check then judges.
  std::vector<int> sides(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const int s : {1, -1}) {
      const auto at = placeAt(fourBarOf(v), v(static_cast<Eigen::Index>(10 + i)), s);
      if (at && dist(at->b, carried(poses, i, y.moving)) < nearest) {
        nearest = dist(at->b, carried(poses, i, y.moving));
        sides[i] = s;
      }
    }
    if (sides[i] == 0) return std::nullopt;
  }
  const Residuals f = [&](const Eigen::VectorXd& p, Eigen::VectorXd& r) {
    const FourBar k = fourBarOf(p);
    r.resize(static_cast<Eigen::Index>(3 * n));
    for (std::size_t i = 0; i < n; ++i) {
      const auto at = placeAt(k, p(static_cast<Eigen::Index>(10 + i)), sides[i]);
      if (!at) return false;
      const auto e = static_cast<Eigen::Index>(3 * i);
      r(e) = at->p.x - poses[i].point.x;
      r(e + 1) = at->p.y - poses[i].point.y;
      r(e + 2) =
          size * wrapDegrees((at->turn - poses[i].angleDegrees * kRadian) / kRadian) * kRadian;
    }
    return r.allFinite();
  };
  v = levenbergMarquardt(f, v, 200);
  const FourBar k = fourBarOf(v);
  std::vector<PivotPlaces> places;
  std::vector<Placed> at;
  for (std::size_t i = 0; i < n; ++i) {
    const auto p = placeAt(k, v(static_cast<Eigen::Index>(10 + i)), sides[i]);
    if (!p) return std::nullopt;
    at.push_back(*p);
    places.push_back({p->a, p->b});
  }
  const Dyad da{k.a0, at[0].a, ""}, db{k.b0, at[0].b, ""};
  if (!usableDyad(da, poses[0].point, size) || !usableDyad(db, poses[0].point, size) ||
      dist(k.a0, k.b0) <= 1e-6 * size || dist(at[0].a, at[0].b) <= 1e-6 * size) {
    return std::nullopt;
  }
  // Checked both ways round (the analysis measures the transmission angle at B, the driven
  // link's pin when A drives): the better verdict.
  const double line = std::atan2(k.uB.y - k.uA.y, k.uB.x - k.uA.x) / kRadian;
  std::vector<Candidate> both;
  for (const bool swapped : {false, true}) {
    Linkage linkage;
    linkage.a0 = swapped ? k.b0 : k.a0;
    linkage.b0 = swapped ? k.a0 : k.b0;
    linkage.a1 = swapped ? at[0].b : at[0].a;
    linkage.b1 = swapped ? at[0].a : at[0].b;
    linkage.p1 = at[0].p;
    std::vector<PivotPlaces> placed = places;
    if (swapped) {
      for (PivotPlaces& q : placed) std::swap(q.a, q.b);
    }
    both.push_back(checkedAt(poses, linkage, placed, swapped ? line + 180 : line, size, origin));
  }
  rankCandidates(both, size);
  return both.front();
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

}  // namespace

std::string approximateMotion(const std::vector<Pose>& poses, const Constraints& constraints,
                              std::vector<Candidate>& out) {
  (void)constraints;  // held to by the ranking and the filter, as for every task
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  Point low = points[0], high = points[0];
  for (const Point& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  // The circle fit over grids of moving pivots (their places) and of fixed pivots (their places
  // as the coupler sees them, whose circle's centre is the moving pivot), and its local minima.
  std::vector<FittedDyad> minima;
  for (const double growth : {kNear, kFar}) {
    const Point from = sub(low, {growth * size, growth * size});
    const Point to = add(high, {growth * size, growth * size});
    for (const bool byInversion : {false, true}) gridMinima(poses, from, to, byInversion, minima);
  }
  std::sort(minima.begin(), minima.end(),
            [](const FittedDyad& x, const FittedDyad& y) { return x.circle.rms < y.circle.rms; });
  std::vector<FittedDyad> dyads;
  for (std::size_t m = 0; m < minima.size() && m < 3 * kDyads; ++m) {
    const FittedDyad d = polishDyad(poses, minima[m]);
    if (!usableDyad({d.circle.centre, d.moving, ""}, points[0], size)) continue;
    bool known = false;
    for (const FittedDyad& e : dyads) known = known || dist(e.moving, d.moving) <= 1e-6 * size;
    if (!known) dyads.push_back(d);
  }
  std::sort(dyads.begin(), dyads.end(),
            [](const FittedDyad& x, const FittedDyad& y) { return x.circle.rms < y.circle.rms; });
  if (dyads.size() > kDyads) dyads.resize(kDyads);
  for (std::size_t i = 0; i < dyads.size(); ++i) {
    for (std::size_t j = i + 1; j < dyads.size(); ++j) {
      const std::string origin = "dyads at (" + number(dyads[i].moving.x) + ", " +
                                 number(dyads[i].moving.y) + ") and (" + number(dyads[j].moving.x) +
                                 ", " + number(dyads[j].moving.y) + "), circle fits " +
                                 number(dyads[i].circle.rms / size) + " and " +
                                 number(dyads[j].circle.rms / size) + " of the size, polished";
      if (auto c = polishPair(poses, dyads[i], dyads[j], size, origin)) out.push_back(*c);
    }
  }
  return std::to_string(poses.size()) +
         " poses, approximately: moving pivots and fixed pivots sampled on grids of " +
         std::to_string(kGrid) + " x " + std::to_string(kGrid) +
         " over the poses' bounding box grown by 1.5 and by 6 task sizes on every side, each "
         "with the circle nearest its places (for a fixed pivot its places as the coupler sees "
         "them; least squares of their distances from the circle); the grids' "
         "local minima polished in the pivot, centre and radius, the best " +
         std::to_string(kDyads) +
         " paired, each pair polished by Levenberg-Marquardt on the pose errors (the coupler "
         "point's distance and the size times the line's angle at every pose)";
}

}  // namespace torvek::synthesis::motion
