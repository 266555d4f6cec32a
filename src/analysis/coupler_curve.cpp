// The coupler's plane: the positions-only path (the coupler point's curve for the synthesis
// search, the moving pivots beside it for the module), and points of the fixed plane carried
// into the coupler's frame.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/geometry.h"
#include "analysis/placing.h"
#include "analysis/setup.h"
#include "analysis/travel.h"
#include "base/portable_math.h"

namespace torvek::analysis {

namespace {

// The moving pivots at a travel past the first position: the same arithmetic as atTravel's.
[[gnu::always_inline]] inline Solved solvedAt(const Setup& st, const Facts& f, const Motion& m,
                                              double travel) {
  const Branch b = branchAt(st, f, m, travel);
  const double radians = b.travel.rotation * kRadian;
  double sine, cosine;
  portable::sincos(radians, sine, cosine);
  return solve(st, cosine, sine, b.side, b.travel.rotation, b.travel.direction);
}

// The coupler point alone at a travel.
[[gnu::always_inline]] inline Point curvePointAt(const Setup& st, const Facts& f, const Motion& m,
                                                 double travel) {
  if (travel == 0) return st.linkage.p1;
  return couplerPointOf(st, solvedAt(st, f, m, travel));
}

}  // namespace

Point seenFromCoupler(const Linkage& k, const Position& p, Point fixed) {
  // The coupler's rotation from the first position, from its two directions.
  const Point first = k.b1 - k.a1, now = p.b - p.a;
  const double scale = 1 / (length(first) * length(now));
  const double c = dot(first, now) * scale, s = cross(first, now) * scale;
  const Point rel = fixed - p.a;
  return {k.a1.x + c * rel.x + s * rel.y, k.a1.y - s * rel.x + c * rel.y};
}

Point couplerFrameOf(const Linkage& k, Point fixed) {
  const Point coupler = k.b1 - k.a1;
  const Point u = (1 / length(coupler)) * coupler;
  const Point rel = fixed - k.a1;
  return {dot(rel, u), cross(u, rel)};
}

MotionSteps motionSteps(const Facts& f, const Motion& m) {
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
  const std::int64_t last = steps + (closesCircuit(f, m) ? 1 : 0);
  MotionSteps out{last + 1, std::nullopt};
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
        out.stop = Stop{n, sign * travel, ahead->driverAngle};
        out.count = n;
        break;
      }
    }
  }
  return out;
}

std::optional<Stop> couplerCurve(const Linkage& linkage, const Facts& f, const Motion& m,
                                 std::vector<Point>& curve) {
  const MotionSteps steps = motionSteps(f, m);
  curve.resize(static_cast<std::size_t>(steps.count));
  motionPoints(linkage, f, m, 0, steps.count, nullptr, nullptr, curve.data());
  return steps.stop;
}

void motionPoints(const Linkage& linkage, const Facts& f, const Motion& m, std::int64_t from,
                  std::int64_t to, Point* a, Point* b, Point* p) {
  const Setup st = prepare(linkage, m.driver);
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  if (!a && !b) {
    for (std::int64_t n = from; n < to; ++n) {
      const double travel = n > steps ? range : static_cast<double>(n) * step;
      p[n - from] = curvePointAt(st, f, m, travel);
    }
    return;
  }
  for (std::int64_t n = from; n < to; ++n) {
    const double travel = n > steps ? range : static_cast<double>(n) * step;
    const std::int64_t i = n - from;
    if (travel == 0) {
      if (a) a[i] = st.linkage.a1;
      if (b) b[i] = st.linkage.b1;
      if (p) p[i] = st.linkage.p1;
      continue;
    }
    const Solved s = solvedAt(st, f, m, travel);
    if (a) a[i] = s.a;
    if (b) b[i] = s.b;
    if (p) p[i] = couplerPointOf(st, s);
  }
}

}  // namespace torvek::analysis
