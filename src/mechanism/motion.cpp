// The motion: the input stepped through its range, every position solved in turn, the branch
// of each dyad held from one position to the next; at a limit the motion stops, or with
// throughLimits turns back on the failing dyad's other branch.
#include <cmath>

#include "mechanism/mechanism.h"
#include "mechanism/tolerances.h"

namespace torvek::mechanism {

std::int64_t positionCount(const Motion& motion) {
  const double steps = std::fabs(motion.range / motion.step);
  return static_cast<std::int64_t>(std::floor(steps + kWholeSteps)) + 1;
}

double limitBetween(const Mechanism& m, double from, double to) {
  State s;
  for (int n = 0; n < 200; ++n) {
    const double middle = from + (to - from) / 2;
    if (middle == from || middle == to) break;
    solve(m, {middle, 1, 0}, s);
    (closesStrictly(s) ? from : to) = middle;
  }
  return from;
}

namespace {

bool isDyad(GroupKind kind) {
  return kind == GroupKind::RRR || kind == GroupKind::RRP || kind == GroupKind::RPR;
}

// The input along the motion: a stretch of it runs from `base` at `baseTravel` in `direction`.
struct Stretch {
  double base = 0, baseTravel = 0, direction = 1;
  double at(double travel) const { return base + direction * (travel - baseTravel); }
};

void widen(std::vector<TransmissionRange>& ranges, const Mechanism& m, const State& s, double input,
           bool first) {
  std::size_t r = 0;
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    if (!isDyad(m.groups[g].kind)) continue;
    TransmissionRange& range = ranges[r++];
    const double t = s.groups[g].transmission;
    if (first || t < range.smallest.value) range.smallest = {t, input};
    if (first || t > range.largest.value) range.largest = {t, input};
  }
}

}  // namespace

Summary runMotion(const Mechanism& original, const Motion& motion,
                  const std::function<void(const Row&)>& sink) {
  Mechanism m = original;  // its branches change through limits
  Summary summary;
  for (const Group& g : m.groups) {
    if (isDyad(g.kind)) summary.transmission.push_back({g.name, {}, {}});
  }
  Stretch stretch{firstInput(m), 0, motion.step > 0 ? 1.0 : -1.0};
  const double length = std::fabs(motion.step);
  const std::int64_t count = positionCount(motion);
  State s;
  double lastTravel = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    const double travel = static_cast<double>(k) * length;
    const auto inputAt = [&](double t) {
      return InputState{stretch.at(t), stretch.direction * motion.speed,
                        stretch.direction * motion.acceleration};
    };
    InputState input = inputAt(travel);
    solve(m, input, s);
    if (!s.closes && k > 0) {
      // The limit between the last position and this one, found along the travel.
      double from = lastTravel, to = travel;
      State probe;
      for (int n = 0; n < 200; ++n) {
        const double middle = from + (to - from) / 2;
        if (middle == from || middle == to) break;
        solve(m, inputAt(middle), probe);
        (closesStrictly(probe) ? from : to) = middle;
      }
      const Limit limit{stretch.at(from), from, m.groups[s.failing].name};
      if (!motion.throughLimits) {
        summary.stop = limit;
        break;
      }
      m.groups[s.failing].branch = -m.groups[s.failing].branch;
      stretch = {limit.input, from, -stretch.direction};
      summary.passed.push_back(limit);
      input = inputAt(travel);
      solve(m, input, s);
    }
    if (!s.closes) {
      summary.stop = Limit{input.value, travel, m.groups[s.failing].name};
      break;
    }
    widen(summary.transmission, m, s, input.value, k == 0);
    sink({k, travel, input, &s});
    lastTravel = travel;
    ++summary.positions;
  }
  return summary;
}

}  // namespace torvek::mechanism
