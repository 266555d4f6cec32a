// A mechanism's facts over its input's whole circuit, found from the solved positions alone:
// the input's limits, the output's extremes where its rate is zero (the dead centres), the
// input's travel between them and each dyad's transmission angle at its extremes.
#include <cmath>
#include <functional>

#include "mechanism/mechanism.h"

namespace torvek::mechanism {

namespace {

constexpr int kSamples = 1440;  // over the circuit: a quarter degree of a crank

bool isDyad(GroupKind kind) {
  return kind == GroupKind::RRR || kind == GroupKind::RRP || kind == GroupKind::RPR;
}

// The quantity that is the rate of `q` (its derivative by the input at a unit rate).
Quantity rateOf(Quantity q) {
  using F = Quantity::From;
  q.from = q.from == F::Slide       ? F::SlideV
           : q.from == F::JointX    ? F::JointVX
           : q.from == F::JointY    ? F::JointVY
           : q.from == F::LinkAngle ? F::LinkW
                                    : q.from;
  q.rate = true;
  return q;
}

// An angle into (-180, 180].
double turned(double degrees) {
  double a = std::fmod(degrees, 360);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

// The first input from `first` on, in steps of `step`, where the dyads stop closing, within
// `steps` steps; refined to rounding.
std::optional<double> walkToLimit(const Mechanism& m, double first, double step, int steps) {
  State s;
  for (int k = 1; k <= steps; ++k) {
    solve(m, {first + k * step, 1, 0}, s);
    if (!s.closes) return limitBetween(m, first + (k - 1) * step, first + k * step);
  }
  return std::nullopt;
}

// The place in [from, to] where f is smallest, by golden section.
double smallestOf(const std::function<double(double)>& f, double from, double to) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = to - g * (to - from), d = from + g * (to - from);
  double fc = f(c), fd = f(d);
  for (int n = 0; n < 120 && std::fabs(to - from) > 1e-14 * (1 + std::fabs(to)); ++n) {
    if (fc < fd) {
      to = d, d = c, fd = fc;
      c = to - g * (to - from), fc = f(c);
    } else {
      from = c, c = d, fc = fd;
      d = from + g * (to - from), fd = f(d);
    }
  }
  return (from + to) / 2;
}

}  // namespace

Facts mechanismFacts(const Mechanism& m) {
  Facts facts;
  const double first = firstInput(m);
  const bool sliding = slidingInput(m);
  // A crank is walked in quarter degrees, a slider in steps of its size over 720, to four
  // sizes: every slider meets a dead centre within them.
  const double step = sliding ? m.size / 720 : 360.0 / kSamples;
  const int steps = sliding ? 4 * 720 : kSamples;
  if (const auto ahead = walkToLimit(m, first, step, steps)) {
    facts.limitAhead = Limit{*ahead, *ahead - first, ""};
    const double behind = walkToLimit(m, first, -step, steps + kSamples).value_or(first);
    facts.limitBehind = Limit{behind, 0, ""};
    facts.limitBehind->travel = first - facts.limitBehind->input;
  } else if (!sliding) {
    facts.inputTurnsFully = true;
  }
  // A crank that turns fully is scanned from a little past its first position, which may be a
  // dead centre itself, so that no extreme falls on the ends of the scan.
  const double shift = facts.inputTurnsFully ? 0.3183 * 360 / kSamples : 0;
  const double from = facts.inputTurnsFully ? first + shift : facts.limitBehind->input;
  const double to = facts.inputTurnsFully ? first + shift + 360 : facts.limitAhead->input;
  // A crank's direction given in (-180, 180].
  const auto reported = [&](double input) { return sliding ? input : turned(input); };
  State s;
  // Which dyad stops the input there: the one that fails just past the limit.
  const auto failingPast = [&](double input) {
    solve(m, {input, 1, 0}, s);
    return s.failing < 0 ? std::string() : m.groups[s.failing].name;
  };
  if (facts.limitAhead) {
    facts.limitAhead->group = failingPast(to + step * 1e-6);
    facts.limitBehind->group = failingPast(from - step * 1e-6);
  }

  // The output at its extremes: where its rate changes sign, and at the ends of a range.
  Quantity output{};
  for (const Quantity& q : quantities(m)) {
    if (q.name == m.output) output = q;
  }
  const Quantity rate = rateOf(output);
  const bool angle = output.unit == Unit::Angle;
  solve(m, {first, 1, 0}, s);
  const double reference = valueOf(output, {first, 1, 0}, s);
  const auto valueAt = [&](double input) {
    solve(m, {input, 1, 0}, s);
    const double v = valueOf(output, {input, 1, 0}, s);
    return angle ? turned(v - reference) : v;
  };
  const auto rateAt = [&](double input) {
    solve(m, {input, 1, 0}, s);
    return valueOf(rate, {input, 1, 0}, s);
  };
  std::vector<double> candidates;
  if (!facts.inputTurnsFully) candidates = {from, to};
  const double width = (to - from) / kSamples;
  double before = rateAt(from + width * 1e-3);
  for (int k = 1; k <= kSamples; ++k) {
    const double x = k == kSamples ? to - width * 1e-3 : from + k * width;
    const double r = rateAt(x);
    if (std::isfinite(before) && std::isfinite(r) && (before < 0) != (r < 0)) {
      double lo = from + (k - 1) * width, hi = x;
      const bool rising = r > 0;
      for (int n = 0; n < 200; ++n) {
        const double middle = lo + (hi - lo) / 2;
        if (middle == lo || middle == hi) break;
        ((rateAt(middle) > 0) == rising ? hi : lo) = middle;
      }
      candidates.push_back(lo + (hi - lo) / 2);
    }
    before = r;
  }
  if (candidates.empty()) candidates.push_back(first);
  double smallest = candidates[0], largest = candidates[0];
  for (const double c : candidates) {
    if (valueAt(c) < valueAt(smallest)) smallest = c;
    if (valueAt(c) > valueAt(largest)) largest = c;
  }
  const auto extreme = [&](double input) {
    solve(m, {input, 1, 0}, s);
    return Extreme{valueOf(output, {input, 1, 0}, s), reported(input)};
  };
  facts.outputSmallest = extreme(smallest);
  facts.outputLargest = extreme(largest);
  facts.outputRange = valueAt(largest) - valueAt(smallest);
  if (facts.inputTurnsFully) {
    facts.travelToLargest = std::fmod(largest - smallest + 720, 360);
    facts.travelToSmallest = 360 - facts.travelToLargest;
    facts.timeRatio = std::max(facts.travelToLargest, facts.travelToSmallest) /
                      std::min(facts.travelToLargest, facts.travelToSmallest);
  }

  // Each dyad's transmission angle at its extremes: the best sample, refined about it.
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    if (!isDyad(m.groups[g].kind)) continue;
    const auto transmissionAt = [&](double input) {
      solve(m, {input, 1, 0}, s);
      return s.closes ? s.groups[g].transmission : std::nan("");
    };
    TransmissionRange range{m.groups[g].name, {}, {}};
    for (const int sign : {1, -1}) {
      int best = 0;
      double bestValue = sign * transmissionAt(from);
      for (int k = 1; k <= kSamples; ++k) {
        const double v = sign * transmissionAt(from + k * width);
        if (v < bestValue) best = k, bestValue = v;
      }
      const double lo = std::max(from, from + (best - 1) * width);
      const double hi = std::min(to, from + (best + 1) * width);
      const double at = smallestOf([&](double x) { return sign * transmissionAt(x); }, lo, hi);
      const double value = transmissionAt(at);
      (sign > 0 ? range.smallest : range.largest) = {value, reported(at)};
    }
    facts.transmission.push_back(range);
  }
  return facts;
}

}  // namespace torvek::mechanism
