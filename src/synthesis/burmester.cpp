// Burmester's curves and points: the moving pivots of a coupler whose places in four poses lie
// on a circle (the circle-point curve, found along lines) and those whose places in five do (the
// common points of two such curves).
#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

#include "synthesis/motion_parts.h"
#include "synthesis/svd.h"

namespace torvek::synthesis {

using namespace motion;

namespace {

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

}  // namespace

namespace motion {

// The centre of the circle through the places of X, by least squares over every pose, with how
// far the places are from lying on it (relative to the task's size).
std::optional<Point> centreOfPlaces(const std::vector<Pose>& poses, Point x, double size,
                                    double* spread) {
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

}  // namespace motion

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
  // circle and none is a pole (two places coincide).
  struct Polished {
    Point p, centre;
    double spread = 0;
  };
  std::vector<Polished> polished;
  for (Point p : candidates) {
    double residual = std::numeric_limits<double>::infinity();
    for (int step = 0; step < 50; ++step) {
      double fx, fy, gx, gy;
      const double fv = value(f, p.x, p.y, &fx, &fy), gv = value(g, p.x, p.y, &gx, &gy);
      const double det = fx * gy - fy * gx;
      if (det == 0 || !std::isfinite(det)) break;
      const Point next{p.x - (fv * gy - fy * gv) / det, p.y - (fx * gv - fv * gx) / det};
      if (!std::isfinite(next.x) || !std::isfinite(next.y)) break;
      const double nextResidual =
          std::fabs(value(f, next.x, next.y)) + std::fabs(value(g, next.x, next.y));
      // Past the rounding floor a step only wanders.
      if (nextResidual > residual && step > 2) break;
      residual = nextResidual;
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
    polished.push_back({p, *centre, spread});
  }
  // One root found twice (from either cubic, or a pair of close eigenvalues) is one point: the
  // most concyclic of those within 1e-5 of each other (relative to their distance from pose 1's
  // point) is kept. Two cubics meet in nine points, three of them poles and two the circle
  // points at infinity, so no more than four remain: past four, the closest two are one.
  std::stable_sort(polished.begin(), polished.end(),
                   [](const Polished& x, const Polished& y) { return x.spread < y.spread; });
  auto apart = [](const Polished& x, const Polished& y) {
    return dist(x.p, y.p) / (1 + std::max(std::hypot(x.p.x, x.p.y), std::hypot(y.p.x, y.p.y)));
  };
  std::vector<Polished> kept;
  for (const Polished& q : polished) {
    bool known = false;
    for (const Polished& k : kept) known = known || apart(q, k) <= 1e-5;
    if (!known) kept.push_back(q);
  }
  while (kept.size() > 4) {
    std::size_t drop = 0;
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t a = 0; a < kept.size(); ++a) {
      for (std::size_t b = a + 1; b < kept.size(); ++b) {
        if (apart(kept[a], kept[b]) < closest) {
          closest = apart(kept[a], kept[b]);
          drop = b;  // the less concyclic of the two, as they are in that order
        }
      }
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  for (const Polished& k : kept) found.push_back({0, back(k.p), back(k.centre)});
  return found;
}

}  // namespace torvek::synthesis
