// The start angles of a function task searched: a scan of every 10 degrees of each start not
// given, each pair of starts scored in closed form, the best few refined by a pattern search.
#include <algorithm>
#include <cmath>

#include "synthesis/function_search.h"

namespace torvek::synthesis::function_search {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;
constexpr double kScanStep = 10;          // degrees between the starts scanned
constexpr int kRefined = 6;               // the best scanned starts refined
constexpr double kFinestStep = 0.01;      // degrees: where the refinement stops
constexpr std::size_t kRefinedByFit = 2;  // of those, refined again by the task's fit
constexpr double kFitStep = 2.5;          // degrees: the first step of that refinement

double wrapDegrees(double d) {  // into (-180, 180]
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

double wrapTurn(double d) {  // into [0, 360)
  d = std::fmod(d, 360);
  if (d < 0) d += 360;
  return d >= 360 ? 0 : d;
}

Point at(Point origin, double length, double degrees) {
  return {origin.x + length * std::cos(degrees * kRadian),
          origin.y + length * std::sin(degrees * kRadian)};
}

// A pair of starts scored: fitted at the precision points, then the follower's error and the
// transmission angle over the range in the fit's assembly, the constraints asked of the linkage.
Scored score(const Shape& shape, const FunctionTask& task, double inputStart, double outputStart,
             bool exact) {
  Scored s{inputStart, outputStart, 4 * kTier, 0, 0};
  const auto fitted = fitAt(shape, task, inputStart, outputStart, exact);
  if (!fitted) return s;
  const auto links = function_fit::linksOf(fitted->k, task.groundLength);
  if (!links) return s;
  // The transmission angle as the core's check measures it: over the motion from the first
  // precision point to the last.
  const std::vector<double>& span =
      exact || !task.constraints.minTransmissionDegrees ? shape.exactIn : shape.pointIn;
  const auto [firstIn, lastIn] = std::minmax_element(span.begin(), span.end());
  double largest = 0, squares = 0, smallest = 90;
  for (const double u : {*firstIn, *lastIn}) {
    smallest =
        std::min(smallest, function_fit::transmissionAt(*links, inputStart + u * shape.inputRange));
  }
  for (std::size_t j = 0; j < shape.sampleIn.size(); ++j) {
    const double in = inputStart + shape.sampleIn[j] * shape.inputRange;
    const auto out = function_fit::followerAt(fitted->k, in, fitted->sign);
    if (!out) {
      s.cost = 3 * kTier;  // a limit inside the range
      return s;
    }
    const double wanted = outputStart + shape.sampleOut[j] * shape.outputRange;
    const double error = wrapDegrees(*out - wanted);
    largest = std::max(largest, std::fabs(error));
    squares += error * error;
    if (shape.sampleIn[j] >= *firstIn && shape.sampleIn[j] <= *lastIn) {
      smallest = std::min(smallest, function_fit::transmissionAt(*links, in));
    }
  }
  s.largestError = largest;
  s.smallestTransmission = smallest;
  // The constraints on the linkage as it stands at the first pair; the core's check of the
  // chosen design has the last word.
  const double in1 = inputStart + (exact ? shape.exactIn : shape.pointIn)[0] * shape.inputRange;
  Candidate light;
  light.linkage =
      placedLinkage(task, *links, in1, *function_fit::followerAt(fitted->k, in1, fitted->sign));
  const double lengths[] = {links->d, std::fabs(links->a), links->b, std::fabs(links->c)};
  const double shortest = *std::min_element(std::begin(lengths), std::end(lengths));
  const double longest = *std::max_element(std::begin(lengths), std::end(lengths));
  const bool grashof =
      2 * (shortest + longest) <= lengths[0] + lengths[1] + lengths[2] + lengths[3];
  light.driverTurnsFully = grashof && (shortest == lengths[1] || shortest == lengths[0]);
  light.smallestTransmission = smallest;
  double tier = 0;
  if (!brokenConstraint(light, task.constraints).empty()) {
    tier = 2;
  } else if (smallest < task.constraints.minTransmissionDegrees.value_or(kPreferredTransmission)) {
    tier = 1;
  }
  // The measure the fit makes least, over the range: the root mean square for least squares,
  // else the largest error.
  const bool rms = !exact && task.fit == FunctionFit::LeastSquares && shape.pointIn.size() > 3;
  s.cost = tier * kTier + (rms ? std::sqrt(squares / shape.sampleIn.size()) : largest);
  return s;
}

// A pattern search from a scanned pair of starts: a step each way along each free start, the
// step halved when none is better.
Scored refine(const Shape& shape, const FunctionTask& task, Scored best, bool exact,
              double firstStep) {
  const bool freeIn = !task.inputStart, freeOut = !task.outputStart;
  for (double step = firstStep; step >= kFinestStep;) {
    bool moved = false;
    constexpr int kMoves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [dIn, dOut] : kMoves) {
      if ((dIn && !freeIn) || (dOut && !freeOut)) continue;
      const Scored trial =
          score(shape, task, dIn ? wrapTurn(best.inputStart + dIn * step) : best.inputStart,
                dOut ? wrapTurn(best.outputStart + dOut * step) : best.outputStart, exact);
      if (trial.cost < best.cost) {
        best = trial;
        moved = true;
        break;
      }
    }
    if (!moved) step /= 2;
  }
  return best;
}

double apart(double x, double y) {
  return std::fabs(wrapDegrees(x - y));
}

}  // namespace

std::vector<AnglePair> pairsAt(const Shape& shape, double inputStart, double outputStart) {
  std::vector<AnglePair> pairs;
  for (std::size_t i = 0; i < shape.pointIn.size(); ++i) {
    pairs.push_back({inputStart + shape.pointIn[i] * shape.inputRange,
                     outputStart + shape.pointOut[i] * shape.outputRange});
  }
  return pairs;
}

std::optional<function_fit::Fitted> fitAt(const Shape& shape, const FunctionTask& task,
                                          double inputStart, double outputStart, bool exact) {
  const auto exactPairs = [&] {
    std::vector<AnglePair> pairs;
    for (std::size_t i = 0; i < shape.exactIn.size(); ++i) {
      pairs.push_back({inputStart + shape.exactIn[i] * shape.inputRange,
                       outputStart + shape.exactOut[i] * shape.outputRange});
    }
    return pairs;
  };
  const std::vector<AnglePair> pairs = pairsAt(shape, inputStart, outputStart);
  if (exact || pairs.size() == 3) {
    return function_fit::fitPairs(pairs.size() == 3 ? pairs : exactPairs(), task.fit);
  }
  const auto floor = transmissionFloor(shape, task, inputStart);
  const auto three = function_fit::fitPairs(exactPairs(), task.fit);
  return function_fit::fitPairs(pairs, task.fit, floor ? &*floor : nullptr,
                                three ? std::optional(three->k) : std::nullopt);
}

std::optional<function_fit::TransmissionFloor> transmissionFloor(const Shape& shape,
                                                                 const FunctionTask& task,
                                                                 double inputStart) {
  const bool searched = !task.inputStart || !task.outputStart;
  if (!task.constraints.minTransmissionDegrees && !searched) return std::nullopt;
  function_fit::TransmissionFloor floor;
  // A hundredth of a degree above it: the penalty leaves a trace of a shortfall.
  floor.degrees = task.constraints.minTransmissionDegrees.value_or(kPreferredTransmission) + 0.01;
  // A constraint holds over the motion through the targets, as the check measures it; the
  // preference over the middle of the range, between Chebyshev's three points, whatever the
  // number of points, so that the designs of every number are held to one floor.
  const std::vector<double>& span =
      task.constraints.minTransmissionDegrees ? shape.pointIn : shape.exactIn;
  const auto [first, last] = std::minmax_element(span.begin(), span.end());
  constexpr int kAt = 20;
  for (int j = 0; j <= kAt; ++j) {
    floor.inputs.push_back(inputStart + (*first + (*last - *first) * j / kAt) * shape.inputRange);
  }
  return floor;
}

Linkage placedLinkage(const FunctionTask& task, const function_fit::Links& links, double inputFirst,
                      double followerFirst) {
  const double ground = task.groundAngleDegrees;
  Linkage k;
  k.a0 = task.a0;
  k.b0 = at(k.a0, links.d, ground);
  k.a1 = at(k.a0, links.a, ground + inputFirst);
  k.b1 = at(k.b0, links.c, ground + followerFirst);
  k.p1 = {(k.a1.x + k.b1.x) / 2, (k.a1.y + k.b1.y) / 2};
  return k;
}

std::vector<Scored> searchStarts(const Shape& shape, const FunctionTask& task) {
  std::vector<double> ins, outs;
  for (double s = 0; s < 360; s += kScanStep) {
    ins.push_back(s);
    outs.push_back(s);
  }
  if (task.inputStart) ins = {*task.inputStart};
  if (task.outputStart) outs = {*task.outputStart};
  std::vector<Scored> scanned;
  for (double in : ins) {
    for (double out : outs) scanned.push_back(score(shape, task, in, out, true));
  }
  std::stable_sort(scanned.begin(), scanned.end(),
                   [](const Scored& x, const Scored& y) { return x.cost < y.cost; });
  // The best few that close over the range, each refined; neighbours that refine to one pair
  // of starts are one.
  std::vector<Scored> found;
  for (const Scored& s : scanned) {
    if (static_cast<int>(found.size()) >= kRefined || s.cost >= 3 * kTier) break;
    const Scored r = refine(shape, task, s, true, kScanStep / 2);
    const bool seen = std::any_of(found.begin(), found.end(), [&](const Scored& f) {
      return apart(f.inputStart, r.inputStart) < 0.1 && apart(f.outputStart, r.outputStart) < 0.1;
    });
    if (!seen) found.push_back(r);
  }
  const auto byCost = [](const Scored& x, const Scored& y) { return x.cost < y.cost; };
  // More points than three: each of those scored by the task's own fit, the best few refined
  // again by it, so that the starts chosen are the best for that fit and not for three exact
  // points.
  if (shape.pointIn.size() > 3) {
    for (Scored& f : found) f = score(shape, task, f.inputStart, f.outputStart, false);
    std::stable_sort(found.begin(), found.end(), byCost);
    for (std::size_t i = 0; i < found.size() && i < kRefinedByFit; ++i) {
      found[i] = refine(shape, task, found[i], false, kFitStep);
    }
  }
  std::stable_sort(found.begin(), found.end(), byCost);
  return found;
}

}  // namespace torvek::synthesis::function_search
