// Motion generation: the coupler through two to five poses. Two and three poses in closed form
// (centre points from moving pivots, moving pivots by inversion), four poses along Burmester's
// curves, five at Burmester's points.
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

#include "synthesis/svd.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

Point add(Point p, Point q) {
  return {p.x + q.x, p.y + q.y};
}
Point sub(Point p, Point q) {
  return {p.x - q.x, p.y - q.y};
}
Point scale(double k, Point p) {
  return {k * p.x, k * p.y};
}
double dist(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}
Point rotate(Point p, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

double wrapDegrees(double d) {  // into (-180, 180]
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

void checkPoses(const std::vector<Pose>& poses) {
  if (poses.size() < 2) {
    throw TaskError{"motion generation needs 2 to 5 poses, " + std::to_string(poses.size()) +
                    " given"};
  }
  if (poses.size() > 5) {
    throw TaskError{"motion generation takes at most 5 poses (a four-bar meets no more exactly), " +
                    std::to_string(poses.size()) + " given"};
  }
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const Pose& p = poses[i];
    if (!std::isfinite(p.point.x) || !std::isfinite(p.point.y) || !std::isfinite(p.angleDegrees)) {
      throw TaskError{"pose " + std::to_string(i + 1) + " is not finite"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (dist(p.point, poses[j].point) <= 1e-9 * size &&
          std::fabs(wrapDegrees(p.angleDegrees - poses[j].angleDegrees)) <= 1e-9) {
        throw TaskError{"poses " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " coincide"};
      }
    }
  }
}

// The rows of the concyclicity condition of the places of a coupler point X (pose 1's place) in
// poses first, i, j, k: for each of i, j, k, (A_i - A_first) . c = (|A_i|^2 - |A_first|^2) / 2
// in the centre c. Each row is affine in X (the |X|^2 terms cancel): row(X) = a + x b + y c.
struct AffineRow {
  Eigen::Vector3d a, bx, by;
};

AffineRow concyclicRow(const std::vector<Pose>& poses, std::size_t first, std::size_t i) {
  auto row = [&](Point x) {
    const Point p = carried(poses, first, x), q = carried(poses, i, x);
    return Eigen::Vector3d(q.x - p.x, q.y - p.y,
                           ((q.x * q.x + q.y * q.y) - (p.x * p.x + p.y * p.y)) / 2);
  };
  AffineRow r;
  r.a = row({0, 0});
  r.bx = row({1, 0}) - r.a;
  r.by = row({0, 1}) - r.a;
  return r;
}

double det3(const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& c) {
  return a.dot(b.cross(c));
}

// The centre of the circle through the places of X, by least squares over every pose, with how
// far the places are from lying on it (relative to the task's size).
std::optional<Point> centreOfPlaces(const std::vector<Pose>& poses, Point x, double size,
                                    double* spread = nullptr) {
  const std::size_t n = poses.size();
  Eigen::MatrixXd m(n - 1, 2);
  Eigen::VectorXd rhs(n - 1);
  const Point p = carried(poses, 0, x);
  for (std::size_t i = 1; i < n; ++i) {
    const Point q = carried(poses, i, x);
    m(i - 1, 0) = q.x - p.x;
    m(i - 1, 1) = q.y - p.y;
    rhs(i - 1) = ((q.x - p.x) * (q.x + p.x) + (q.y - p.y) * (q.y + p.y)) / 2;
  }
  const auto svd = thinSvd(m);
  const auto& sv = svd->singularValues();
  if (sv(1) <= 1e-12 * std::max(sv(0), 1e-300)) return std::nullopt;
  const Eigen::Vector2d c = svd->solve(rhs);
  const Point centre{c(0), c(1)};
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return std::nullopt;
  if (spread) {
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double r = dist(carried(poses, i, x), centre);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    *spread = (hi - lo) / size;
  }
  return centre;
}

// The real roots of c[0] + c[1] t + ... + c[n] t^n, from the companion matrix's eigenvalues and
// a Newton step or two; leading coefficients negligible against the rest are dropped.
std::vector<double> realRoots(std::vector<double> c) {
  double largest = 0;
  for (double v : c) largest = std::max(largest, std::fabs(v));
  if (largest == 0) return {};
  while (!c.empty() && std::fabs(c.back()) <= 1e-13 * largest) c.pop_back();
  const int degree = static_cast<int>(c.size()) - 1;
  if (degree < 1) return {};
  Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(degree, degree);
  for (int i = 1; i < degree; ++i) companion(i, i - 1) = 1;
  for (int i = 0; i < degree; ++i) companion(i, degree - 1) = -c[i] / c[degree];
  const Eigen::VectorXcd roots = companion.eigenvalues();
  std::vector<double> real;
  for (int i = 0; i < degree; ++i) {
    const std::complex<double> r = roots(i);
    if (std::fabs(r.imag()) > 1e-7 * (1 + std::fabs(r.real()))) continue;
    double t = r.real();
    for (int step = 0; step < 3; ++step) {
      double f = 0, df = 0;
      for (int k = degree; k >= 0; --k) {
        df = df * t + f;
        f = f * t + c[k];
      }
      if (df == 0) break;
      const double next = t - f / df;
      if (!std::isfinite(next)) break;
      t = next;
    }
    real.push_back(t);
  }
  std::sort(real.begin(), real.end());
  return real;
}

// The rotation pole of the displacement from pose i to pose j, or nothing for a translation.
std::optional<Point> pole(const std::vector<Pose>& poses, std::size_t i, std::size_t j) {
  const double angle = (poses[j].angleDegrees - poses[i].angleDegrees) * kRadian;
  if (std::fabs(std::sin(angle / 2)) < 1e-9) return std::nullopt;
  // X = P_j + R (X - P_i): (I - R) X = P_j - R P_i.
  const Point rhs = sub(poses[j].point, rotate(poses[i].point, angle));
  const double c = std::cos(angle), s = std::sin(angle);
  const double m00 = 1 - c, m01 = s, m10 = -s, m11 = 1 - c;
  const double det = m00 * m11 - m01 * m10;
  return Point{(m11 * rhs.x - m01 * rhs.y) / det, (-m10 * rhs.x + m00 * rhs.y) / det};
}

// The analysis core's check of a linkage through the poses with either dyad driving; the better
// verdict.
Candidate checkedThroughPoses(const std::vector<Pose>& poses, Linkage k, double size,
                              const std::string& origin) {
  k.p1 = poses[0].point;
  const Point a1 = k.a1, b1 = k.b1;
  std::vector<PivotPlaces> places;
  for (std::size_t i = 0; i < poses.size(); ++i) {
    places.push_back({carried(poses, i, a1), carried(poses, i, b1)});
  }
  const double firstLine = std::atan2(b1.y - a1.y, b1.x - a1.x) / kRadian;
  auto error = [&](const analysis::Position& p, std::size_t i) {
    const double along = dist(p.p, poses[i].point);
    const double wanted = firstLine + poses[i].angleDegrees - poses[0].angleDegrees;
    const double turn = std::fabs(wrapDegrees(p.couplerAngle - wanted)) * kRadian;
    return std::max(along, turn * size);
  };
  std::vector<Candidate> both;
  for (analysis::Driver driver : {analysis::Driver::Crank, analysis::Driver::Rocker}) {
    CheckRequest request;
    request.linkage = k;
    request.driver = driver;
    request.places = places;
    request.error = error;
    both.push_back(checkCandidate(request));
  }
  // The same linkage either way round: the driver without a defect, that turns fully, then the
  // better by error and transmission angle.
  rankCandidates(both, size);
  if (both[0].defect.empty() && both[1].defect.empty() && !both[0].driverTurnsFully &&
      both[1].driverTurnsFully && both[1].error <= 1e-9 * size + both[0].error) {
    std::swap(both[0], both[1]);
  }
  Candidate best = both.front();
  best.origin = origin;
  return best;
}

// A dyad: a fixed pivot and its moving pivot in pose 1.
struct Dyad {
  Point fixed, moving;
  std::string origin;
};

bool usableDyad(const Dyad& d, Point near, double size) {
  return std::isfinite(d.fixed.x) && std::isfinite(d.fixed.y) && std::isfinite(d.moving.x) &&
         std::isfinite(d.moving.y) && dist(d.fixed, d.moving) > 1e-6 * size &&
         dist(d.fixed, near) < 50 * size && dist(d.moving, near) < 50 * size;
}

void pairDyads(const std::vector<Pose>& poses, const std::vector<Dyad>& dyads, double size,
               std::vector<Candidate>& out) {
  for (std::size_t i = 0; i < dyads.size(); ++i) {
    for (std::size_t j = i + 1; j < dyads.size(); ++j) {
      const Dyad &a = dyads[i], &b = dyads[j];
      if (dist(a.fixed, b.fixed) <= 1e-6 * size || dist(a.moving, b.moving) <= 1e-6 * size) {
        continue;
      }
      Linkage k;
      k.a0 = a.fixed;
      k.a1 = a.moving;
      k.b0 = b.fixed;
      k.b1 = b.moving;
      out.push_back(checkedThroughPoses(poses, k, size, a.origin + " with " + b.origin));
    }
  }
}

// The centre point of a moving pivot with two poses, as the point of the perpendicular bisector
// of its two places nearest to a guess (or, without one, at the chord's length from the chord
// on the given side).
Point onBisector(Point p, Point q, std::optional<Point> guess, double side) {
  const Point mid = scale(0.5, add(p, q));
  const Point chord = sub(q, p);
  const Point normal{-chord.y, chord.x};  // as long as the chord
  if (guess) {
    const double n2 = normal.x * normal.x + normal.y * normal.y;
    const double t = ((guess->x - mid.x) * normal.x + (guess->y - mid.y) * normal.y) / n2;
    return add(mid, scale(t, normal));
  }
  return add(mid, scale(side, normal));
}

}  // namespace

Point carried(const std::vector<Pose>& poses, std::size_t i, Point atFirst) {
  const Point local = rotate(sub(atFirst, poses[0].point), -poses[0].angleDegrees * kRadian);
  return add(poses[i].point, rotate(local, poses[i].angleDegrees * kRadian));
}

Point inverted(const std::vector<Pose>& poses, std::size_t i, Point fixed) {
  const Point local = rotate(sub(fixed, poses[i].point), -poses[i].angleDegrees * kRadian);
  return add(poses[0].point, rotate(local, poses[0].angleDegrees * kRadian));
}

std::optional<Point> circleCentre(Point p, Point q, Point r) {
  const double bx = q.x - p.x, by = q.y - p.y, cx = r.x - p.x, cy = r.y - p.y;
  const double d = 2 * (bx * cy - by * cx);
  const double scale2 = std::max({bx * bx + by * by, cx * cx + cy * cy, 1e-300});
  if (std::fabs(d) <= 1e-12 * scale2) return std::nullopt;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return Point{p.x + (cy * b2 - by * c2) / d, p.y + (bx * c2 - cx * b2) / d};
}

std::vector<MotionResult::CurvePoint> circlePointsOnLine(const std::vector<Pose>& poses, Point base,
                                                         Point direction) {
  std::vector<MotionResult::CurvePoint> found;
  if (poses.size() != 4) return found;
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  const double length = std::hypot(direction.x, direction.y);
  if (!(length > 0)) return found;
  const Point d = scale(size / length, direction);  // t in units of the task's size
  // Each row along the line: r(t) = a + t b.
  std::array<Eigen::Vector3d, 3> a, b;
  for (std::size_t i = 1; i < 4; ++i) {
    const AffineRow row = concyclicRow(poses, 0, i);
    a[i - 1] = row.a + base.x * row.bx + base.y * row.by;
    b[i - 1] = d.x * row.bx + d.y * row.by;
  }
  const std::vector<double> cubic = {
      det3(a[0], a[1], a[2]),
      det3(b[0], a[1], a[2]) + det3(a[0], b[1], a[2]) + det3(a[0], a[1], b[2]),
      det3(b[0], b[1], a[2]) + det3(b[0], a[1], b[2]) + det3(a[0], b[1], b[2]),
      det3(b[0], b[1], b[2])};
  for (double t : realRoots(cubic)) {
    const Point x = add(base, scale(t, d));
    if (const auto centre = centreOfPlaces(poses, x, size)) {
      found.push_back({0, x, *centre});
    }
  }
  return found;
}

std::vector<MotionResult::CurvePoint> burmesterPoints(const std::vector<Pose>& given) {
  std::vector<MotionResult::CurvePoint> found;
  if (given.size() != 5) return found;
  // Worked in a normalised frame: pose 1's point at the origin, the task's size 1, and turned by
  // an odd angle so that no two Burmester points share an abscissa by accident of the input.
  std::vector<Point> points;
  for (const Pose& p : given) points.push_back(p.point);
  const double size = taskSize(points);
  const double turn = 0.4142135623730951;
  std::vector<Pose> poses;
  for (const Pose& p : given) {
    poses.push_back({scale(1 / size, rotate(sub(p.point, given[0].point), turn)),
                     p.angleDegrees + turn / kRadian});
  }
  auto back = [&](Point p) { return add(given[0].point, rotate(scale(size, p), -turn)); };

  // The two cubics of concyclic places, poses 1234 and 1235, as coefficients of x^i y^j.
  using Cubic = std::array<std::array<double, 4>, 4>;  // [i][j], i + j <= 3
  auto cubicOf = [&](std::size_t last) {
    std::array<AffineRow, 3> rows = {concyclicRow(poses, 0, 1), concyclicRow(poses, 0, 2),
                                     concyclicRow(poses, 0, last)};
    Cubic f{};
    for (int s0 = 0; s0 < 3; ++s0) {
      for (int s1 = 0; s1 < 3; ++s1) {
        for (int s2 = 0; s2 < 3; ++s2) {
          const int choice[3] = {s0, s1, s2};
          Eigen::Vector3d v[3];
          int i = 0, j = 0;
          for (int r = 0; r < 3; ++r) {
            v[r] = choice[r] == 0 ? rows[r].a : choice[r] == 1 ? rows[r].bx : rows[r].by;
            i += choice[r] == 1;
            j += choice[r] == 2;
          }
          f[i][j] += det3(v[0], v[1], v[2]);
        }
      }
    }
    return f;
  };
  const Cubic f = cubicOf(3), g = cubicOf(4);
  auto value = [](const Cubic& c, double x, double y, double* dx = nullptr, double* dy = nullptr) {
    double v = 0, vx = 0, vy = 0;
    for (int i = 0; i <= 3; ++i) {
      for (int j = 0; i + j <= 3; ++j) {
        v += c[i][j] * std::pow(x, i) * std::pow(y, j);
        if (i > 0) vx += i * c[i][j] * std::pow(x, i - 1) * std::pow(y, j);
        if (j > 0) vy += j * c[i][j] * std::pow(x, i) * std::pow(y, j - 1);
      }
    }
    if (dx) *dx = vx;
    if (dy) *dy = vy;
    return v;
  };

  // The resultant in y: the Sylvester matrix S(x) = S0 + x S1 + x^2 S2 + x^3 S3 of the two
  // cubics in y; its finite real eigenvalues x, by the companion pencil, are the abscissae of
  // the common points.
  std::array<Eigen::Matrix<double, 6, 6>, 4> s;
  for (auto& m : s) m.setZero();
  for (int shift = 0; shift < 3; ++shift) {
    for (int j = 0; j <= 3; ++j) {        // the power of y
      for (int i = 0; i + j <= 3; ++i) {  // the power of x
        s[i](shift, shift + 3 - j) += f[i][j];
        s[i](shift + 3, shift + 3 - j) += g[i][j];
      }
    }
  }
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(18, 18), b = Eigen::MatrixXd::Zero(18, 18);
  a.block<6, 6>(0, 6).setIdentity();
  a.block<6, 6>(6, 12).setIdentity();
  a.block<6, 6>(12, 0) = -s[0];
  a.block<6, 6>(12, 6) = -s[1];
  a.block<6, 6>(12, 12) = -s[2];
  b.block<12, 12>(0, 0).setIdentity();
  b.block<6, 6>(12, 12) = s[3];
  Eigen::GeneralizedEigenSolver<Eigen::MatrixXd> pencil(a, b, false);
  std::vector<Point> candidates;
  for (int e = 0; e < 18; ++e) {
    const std::complex<double> alpha = pencil.alphas()(e);
    const double beta = pencil.betas()(e);
    if (std::fabs(beta) <= 1e-12 * std::abs(alpha)) continue;
    const std::complex<double> x = alpha / beta;
    if (std::fabs(x.imag()) > 1e-4 * (1 + std::fabs(x.real())) || std::fabs(x.real()) > 1e6) {
      continue;
    }
    // The ordinates: the real roots of either cubic at this abscissa where the other vanishes.
    for (const Cubic* c : {&f, &g}) {
      std::vector<double> inY(4, 0);
      for (int j = 0; j <= 3; ++j) {
        for (int i = 0; i + j <= 3; ++i) inY[j] += (*c)[i][j] * std::pow(x.real(), i);
      }
      for (double y : realRoots(inY)) candidates.push_back({x.real(), y});
    }
  }
  // Polished by Newton's method on both cubics at once, then kept if the five places lie on a
  // circle, none is a pole (two places coincide) and it is new.
  for (Point p : candidates) {
    for (int step = 0; step < 20; ++step) {
      double fx, fy, gx, gy;
      const double fv = value(f, p.x, p.y, &fx, &fy), gv = value(g, p.x, p.y, &gx, &gy);
      const double det = fx * gy - fy * gx;
      if (det == 0 || !std::isfinite(det)) break;
      const Point next{p.x - (fv * gy - fy * gv) / det, p.y - (fx * gv - fv * gx) / det};
      if (!std::isfinite(next.x) || !std::isfinite(next.y)) break;
      const double moved = dist(next, p);
      p = next;
      if (moved <= 1e-15 * (1 + std::hypot(p.x, p.y))) break;
    }
    bool pole = false;
    for (std::size_t i = 0; i < 5 && !pole; ++i) {
      for (std::size_t j = 0; j < i && !pole; ++j) {
        pole = dist(carried(poses, i, p), carried(poses, j, p)) <= 1e-6;
      }
    }
    if (pole) continue;
    double spread = 0;
    const auto centre = centreOfPlaces(poses, p, 1, &spread);
    if (!centre || spread > 1e-7 * std::max(1.0, dist(*centre, p))) continue;
    bool known = false;
    for (const auto& k : found) known = known || dist(back(p), k.circlePoint) <= 1e-7 * size;
    if (known) continue;
    found.push_back({0, back(p), back(*centre)});
  }
  return found;
}

MotionResult synthesiseMotion(const std::vector<Pose>& poses, const MotionChoices& choices) {
  checkPoses(poses);
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  for (const auto* q : {&choices.a0, &choices.a1, &choices.b0, &choices.b1}) {
    if (*q && (!std::isfinite((*q)->x) || !std::isfinite((*q)->y))) {
      throw TaskError{"a pivot given is not finite"};
    }
  }
  MotionResult result;
  const std::size_t n = poses.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n && n >= 4; ++j) {
      if (const auto p = pole(poses, i, j)) result.poles.push_back(*p);
    }
  }
  const bool anyPivot = choices.a0 || choices.a1 || choices.b0 || choices.b1;
  if (n >= 4 && anyPivot) {
    throw TaskError{"with " + std::to_string(n) +
                    " poses the pivots are found, not chosen: leave out --a0, --a1, --b0, --b1"};
  }

  if (n <= 3 && anyPivot) {
    // Each dyad from what is given of it: its moving pivot (the fixed pivot is the centre of its
    // places) or its fixed pivot (the moving pivot is the centre of its inverted places).
    struct Given {
      const std::optional<Point>& fixed;
      const std::optional<Point>& moving;
      const char* name;
    };
    std::vector<std::vector<Dyad>> options;
    for (const Given& g :
         {Given{choices.a0, choices.a1, "A"}, Given{choices.b0, choices.b1, "B"}}) {
      std::vector<Dyad> dyads;
      const std::string name = g.name;
      if (!g.fixed && !g.moving) {
        throw TaskError{"give the dyad " + name + " too: --" + (name == "A" ? "a1" : "b1") +
                        " X,Y (its moving pivot) or --" + (name == "A" ? "a0" : "b0") +
                        " X,Y (its fixed pivot)"};
      }
      if (n == 3 && g.fixed && g.moving) {
        throw TaskError{"with 3 poses give one pivot of the dyad " + name +
                        ", its moving or its fixed pivot, not both"};
      }
      if (n == 3) {
        if (g.moving) {
          const auto c = circleCentre(carried(poses, 0, *g.moving), carried(poses, 1, *g.moving),
                                      carried(poses, 2, *g.moving));
          if (!c) {
            throw TaskError{"the three places of the moving pivot " + name +
                            "1 are in line: its fixed pivot is at infinity (a slider)"};
          }
          dyads.push_back({*c, *g.moving, name + "0 from " + name + "1"});
        } else {
          const auto c = circleCentre(inverted(poses, 0, *g.fixed), inverted(poses, 1, *g.fixed),
                                      inverted(poses, 2, *g.fixed));
          if (!c) {
            throw TaskError{"the three inverted places of the fixed pivot " + name +
                            "0 are in line: its moving pivot is at infinity (a slider)"};
          }
          dyads.push_back({*g.fixed, *c, name + "1 by inversion from " + name + "0"});
        }
      } else if (g.moving) {
        const Point p = carried(poses, 0, *g.moving), q = carried(poses, 1, *g.moving);
        if (dist(p, q) <= 1e-12 * size) {
          throw TaskError{"the moving pivot " + name + "1 is at the pole: it does not move"};
        }
        if (g.fixed) {
          dyads.push_back({onBisector(p, q, g.fixed, 0), *g.moving,
                           name + "0 on the bisector nearest the one given"});
        } else {
          for (double side : {1.0, -1.0}) {
            dyads.push_back({onBisector(p, q, std::nullopt, side), *g.moving,
                             name + "0 on the bisector, " + (side > 0 ? "left" : "right")});
          }
        }
      } else {
        const Point p = inverted(poses, 0, *g.fixed), q = inverted(poses, 1, *g.fixed);
        if (dist(p, q) <= 1e-12 * size) {
          throw TaskError{"the fixed pivot " + name + "0 is at the pole: it cannot be a crank's"};
        }
        for (double side : {1.0, -1.0}) {
          dyads.push_back({*g.fixed, onBisector(p, q, std::nullopt, side),
                           name + "1 on the inverted bisector, " + (side > 0 ? "left" : "right")});
        }
      }
      options.push_back(dyads);
    }
    for (const Dyad& a : options[0]) {
      for (const Dyad& b : options[1]) {
        Linkage k;
        k.a0 = a.fixed;
        k.a1 = a.moving;
        k.b0 = b.fixed;
        k.b1 = b.moving;
        result.candidates.push_back(
            checkedThroughPoses(poses, k, size, a.origin + ", " + b.origin));
      }
    }
    result.method = n == 3
                        ? "three poses in closed form: each fixed pivot the centre of its moving "
                          "pivot's three places, each moving pivot the centre of its fixed "
                          "pivot's three inverted places"
                        : "two poses: each fixed pivot on the perpendicular bisector of its "
                          "moving pivot's two places (nearest the one given, else as far from "
                          "the chord as the chord is long, on either side)";
  } else if (n <= 3) {
    // Neither given: moving pivots tried on two rings round the first pose's point, each with its
    // fixed pivot, every pair checked.
    std::vector<Dyad> dyads;
    for (double radius : {0.5, 1.0}) {
      for (int k = 0; k < 12; ++k) {
        const Point m = add(
            poses[0].point,
            scale(radius * size, Point{std::cos(k * 30 * kRadian), std::sin(k * 30 * kRadian)}));
        const std::string origin = "moving pivot at " + std::to_string(k * 30) + " deg, " +
                                   (radius < 1 ? "half" : "one") + " size";
        if (n == 3) {
          if (const auto c =
                  circleCentre(carried(poses, 0, m), carried(poses, 1, m), carried(poses, 2, m))) {
            dyads.push_back({*c, m, origin});
          }
        } else {
          const Point p = carried(poses, 0, m), q = carried(poses, 1, m);
          if (dist(p, q) > 1e-9 * size)
            dyads.push_back({onBisector(p, q, std::nullopt, 1), m, origin});
        }
      }
    }
    std::vector<Dyad> usable;
    for (const Dyad& d : dyads) {
      if (usableDyad(d, poses[0].point, size)) usable.push_back(d);
    }
    pairDyads(poses, usable, size, result.candidates);
    result.method = std::string(
                        "no pivot given: moving pivots tried every 30 degrees on circles of "
                        "half and one task size round the first pose's point, ") +
                    (n == 3 ? "each fixed pivot the centre of its three places"
                            : "each fixed pivot on its bisector as far from the chord as the chord "
                              "is long") +
                    ", every pair checked";
  } else if (n == 4) {
    // Sampled along lines through the centroid of the poses' points: every real circle point of
    // each line with its centre point.
    Point base{0, 0};
    for (const Point& p : points) base = add(base, scale(0.25, p));
    std::vector<Dyad> dyads;
    for (int k = 0; k < 360; ++k) {
      const double angle = k * 0.5;
      const Point d{std::cos(angle * kRadian), std::sin(angle * kRadian)};
      for (auto cp : circlePointsOnLine(poses, base, d)) {
        cp.parameter = angle;
        result.curves.push_back(cp);
        if (k % 9 == 0) {
          Dyad dyad{cp.centrePoint, cp.circlePoint,
                    "curve point at " + std::to_string(static_cast<int>(angle)) + " deg"};
          if (usableDyad(dyad, base, size)) dyads.push_back(dyad);
        }
      }
    }
    pairDyads(poses, dyads, size, result.candidates);
    result.method =
        "four poses: Burmester's circle-point and centre-point curves sampled on 360 "
        "lines through the poses' centroid, every 18th line's points as dyads, every "
        "pair checked";
  } else {
    result.burmesterPoints = burmesterPoints(poses);
    std::vector<Dyad> dyads;
    for (std::size_t i = 0; i < result.burmesterPoints.size(); ++i) {
      const auto& bp = result.burmesterPoints[i];
      dyads.push_back({bp.centrePoint, bp.circlePoint, "Burmester point " + std::to_string(i + 1)});
    }
    pairDyads(poses, dyads, size, result.candidates);
    result.method =
        "five poses: Burmester's points, the common points of the circle-point curves "
        "of poses 1234 and 1235 (their resultant's roots by a companion pencil), every "
        "pair as a four-bar";
  }
  rankDesigns(result.candidates, size, choices.constraints, Task::Motion);
  return result;
}

}  // namespace torvek::synthesis
