// Function generation: precision pairs of the crank's and the follower's directions, given or
// made from a function over its ranges, met by a four-bar through Freudenstein's constants
// (function_fit.h): three pairs exactly, more by a fit of the follower's angles. Start angles
// not given are searched (function_starts.cpp). The design is then checked by the analysis
// core, which also measures its structural error over the whole range.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "synthesis/function_fit.h"
#include "synthesis/function_search.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

using function_search::Shape;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;
constexpr int kGrid = 1000;    // the function checked at 1,001 points over the range
constexpr int kSamples = 200;  // the structural error measured at 201 (every fifth of them)

// fmod keeps the sign of its argument and leaves less than a full turn, so one correction either
// way is enough: 270 becomes -90, and -180 becomes 180.
double wrapDegrees(double d) {  // into (-180, 180]
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// A negative length puts the point on the opposite side of the origin; the signed link lengths
// found below rely on this.
Point at(Point origin, double length, double degrees) {
  return {origin.x + length * std::cos(degrees * kRadian),
          origin.y + length * std::sin(degrees * kRadian)};
}

// The task's function at every x, in one batch when the task can be asked so.
std::vector<double> valuesAt(const FunctionTask& task, const std::vector<double>& xs) {
  std::vector<double> ys(xs.size());
  if (task.batch) {
    if (!xs.empty()) task.batch(xs, ys);
  } else {
    for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = task.function(xs[i]);
  }
  return ys;
}

// The function asked once, in one batch: on the grid, at both ends and at the precision points;
// checked to be defined over the range and to differ at its ends.
struct Sampled {
  Shape shape;
  double y0 = 0, y1 = 0;
  std::vector<double> gridY;  // at x0 + (x1 - x0) i / kGrid
};

Sampled sampleFunction(const FunctionTask& task) {
  for (double v : {task.x0, task.x1, task.inputStart.value_or(0), task.inputRange,
                   task.outputStart.value_or(0), task.outputRange}) {
    if (!std::isfinite(v)) throw TaskError{"the function's ranges must be finite numbers"};
  }
  if (task.x0 == task.x1) throw TaskError{"the range of x is empty (x0 = x1)"};
  if (task.inputRange == 0) throw TaskError{"the input range is zero"};
  if (task.outputRange == 0) throw TaskError{"the output range is zero"};
  if (task.points < 3) throw TaskError{"function generation needs at least 3 precision points"};
  if (std::fabs(task.inputRange) >= 360) {
    throw TaskError{"the input range must be less than a full turn"};
  }
  std::vector<double> xs;
  for (int i = 0; i <= kGrid; ++i) xs.push_back(task.x0 + (task.x1 - task.x0) * i / kGrid);
  xs.push_back(task.x0);
  xs.push_back(task.x1);
  const std::vector<double> chebyshev = chebyshevSpacing(task.x0, task.x1, task.points);
  xs.insert(xs.end(), chebyshev.begin(), chebyshev.end());
  const std::vector<double> three = chebyshevSpacing(task.x0, task.x1, 3);
  xs.insert(xs.end(), three.begin(), three.end());
  const std::vector<double> ys = valuesAt(task, xs);
  for (int i = 0; i <= kGrid; ++i) {
    if (!std::isfinite(ys[i])) {
      throw TaskError{
          "the function is not defined over the range: at x = " + std::to_string(xs[i]) +
          " it is " + (std::isnan(ys[i]) ? "undefined" : "infinite")};
    }
  }
  Sampled s;
  s.y0 = ys[kGrid + 1];
  s.y1 = ys[kGrid + 2];
  if (s.y0 == s.y1) throw TaskError{"the function has the same value at both ends of the range"};
  s.gridY.assign(ys.begin(), ys.begin() + kGrid + 1);
  s.shape.inputRange = task.inputRange;
  s.shape.outputRange = task.outputRange;
  for (std::size_t i = 0; i < chebyshev.size(); ++i) {
    s.shape.pointIn.push_back((chebyshev[i] - task.x0) / (task.x1 - task.x0));
    s.shape.pointOut.push_back((ys[kGrid + 3 + i] - s.y0) / (s.y1 - s.y0));
  }
  for (std::size_t i = 0; i < three.size(); ++i) {
    s.shape.exactIn.push_back((three[i] - task.x0) / (task.x1 - task.x0));
    s.shape.exactOut.push_back((ys[kGrid + 3 + chebyshev.size() + i] - s.y0) / (s.y1 - s.y0));
  }
  for (int j = 0; j <= kSamples; ++j) {
    s.shape.sampleIn.push_back(static_cast<double>(j) / kSamples);
    s.shape.sampleOut.push_back((s.gridY[j * (kGrid / kSamples)] - s.y0) / (s.y1 - s.y0));
  }
  return s;
}

void checkPairs(const std::vector<AnglePair>& pairs) {
  const std::size_t n = pairs.size();
  if (n < 3) {
    throw TaskError{"function generation needs at least 3 precision pairs, " + std::to_string(n) +
                    " given"};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const AnglePair& p = pairs[i];
    if (!std::isfinite(p.inputDegrees) || !std::isfinite(p.outputDegrees)) {
      throw TaskError{"pair " + std::to_string(i + 1) + " is not finite"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (std::fabs(wrapDegrees(p.inputDegrees - pairs[j].inputDegrees)) < 1e-9) {
        throw TaskError{"pairs " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " have the same input angle"};
      }
    }
  }
}

// Why no linkage meets the pairs, in words.
std::string whyNone(const std::vector<AnglePair>& pairs, double d) {
  const auto k = function_fit::linearSolution(pairs);
  if (!k) return "the pairs leave Freudenstein's constants undetermined";
  if (k->k1 == 0 || k->k2 == 0 || !std::isfinite(k->k1) || !std::isfinite(k->k2) ||
      !std::isfinite(k->k3)) {
    return "a link would be infinitely long";
  }
  const double a = d / k->k2, c = d / k->k1;
  const double b2 = a * a + c * c + d * d - 2 * a * c * k->k3;
  if (!function_fit::linksOf(*k, d)) {
    return "the coupler's length would be imaginary (b^2 = " + std::to_string(b2) + ")";
  }
  return "no linkage of one assembly closes at every pair";
}

std::string fitWords(std::size_t n, FunctionFit fit) {
  if (n == 3) return "Freudenstein's equation solved exactly at the three pairs";
  const std::string over = " over the " + std::to_string(n) + " pairs";
  return fit == FunctionFit::Minimax
             ? "the follower's largest angle error made least" + over +
                   " (Lawson's iterated weights from the least-squares fit)"
             : "the follower's angles fitted by least squares" + over +
                   " (Levenberg-Marquardt from Freudenstein's linear solution)";
}

// A design of fitted constants, checked by the core, with its structural error over the range.
struct Design {
  Candidate candidate;
  std::vector<FunctionResult::Sample> samples;
  double largest = 0;
};

// The structural error by the core: the linkage first taken back to the range's start, then
// turned through it. False when a limit stops it inside the range.
bool measureRange(const FunctionTask& task, const Sampled& f, const Linkage& linkage,
                  double inputStart, double outputStart, double inputFirst, double followerFirst,
                  Design& design) {
  const analysis::Facts facts = analysis::linkageFacts(linkage, analysis::Driver::Crank);
  analysis::Motion back;
  back.driver = analysis::Driver::Crank;
  const double toStart = inputStart - inputFirst;
  back.stepDegrees = toStart < 0 ? -1 : 1;
  back.rangeDegrees = std::fabs(toStart);
  const auto& ahead = back.stepDegrees < 0 ? facts.backwardLimit : facts.forwardLimit;
  if (!(facts.driverTurnsFully || !ahead || std::fabs(toStart) < std::fabs(ahead->driverAngle))) {
    return false;
  }
  const analysis::Position s = analysis::positionAtTravel(linkage, facts, back, std::fabs(toStart));
  Linkage atStart = linkage;
  atStart.a1 = s.a;
  atStart.b1 = s.b;
  atStart.p1 = s.p;
  const analysis::Facts startFacts = analysis::linkageFacts(atStart, analysis::Driver::Crank);
  const double followerDirection =
      std::atan2(linkage.b1.y - linkage.b0.y, linkage.b1.x - linkage.b0.x) / kRadian;
  analysis::Motion sweep;
  sweep.driver = analysis::Driver::Crank;
  sweep.rangeDegrees = std::fabs(task.inputRange);
  sweep.stepDegrees = task.inputRange / kSamples;
  // The samples that fall on the grid take the function's value there; any other is asked for,
  // all of them in one batch.
  std::vector<double> xs;
  std::vector<std::size_t> asked;
  const analysis::Summary summary =
      analysis::analyseMotion(atStart, startFacts, sweep, [&](const analysis::Position& p) {
        FunctionResult::Sample sample;
        const double fraction = p.travel / std::fabs(task.inputRange);
        const double index = std::round(fraction * kSamples);
        const bool onGrid =
            std::fabs(fraction * kSamples - index) < 1e-9 && index >= 0 && index <= kSamples;
        sample.x = onGrid ? task.x0 + (task.x1 - task.x0) * (index * (kGrid / kSamples)) / kGrid
                          : task.x0 + fraction * (task.x1 - task.x0);
        sample.inputDegrees = inputStart + fraction * task.inputRange;
        // The follower's direction as the task measures it (its signed length kept).
        sample.actualDegrees = followerFirst + wrapDegrees(p.rockerAngle - followerDirection);
        sample.wantedDegrees =
            onGrid ? f.gridY[static_cast<std::size_t>(index) * (kGrid / kSamples)] : NAN;
        if (!onGrid) {
          asked.push_back(design.samples.size());
          xs.push_back(sample.x);
        }
        design.samples.push_back(sample);
      });
  const std::vector<double> ys = valuesAt(task, xs);
  for (std::size_t i = 0; i < ys.size(); ++i) design.samples[asked[i]].wantedDegrees = ys[i];
  for (FunctionResult::Sample& sample : design.samples) {
    sample.wantedDegrees =
        outputStart + (sample.wantedDegrees - f.y0) / (f.y1 - f.y0) * task.outputRange;
    sample.errorDegrees = wrapDegrees(sample.actualDegrees - sample.wantedDegrees);
    design.largest = std::max(design.largest, std::fabs(sample.errorDegrees));
  }
  return !summary.stop;
}

Design designOf(const FunctionTask& task, const std::vector<AnglePair>& pairs,
                const function_fit::Fitted& fitted, const Sampled* function, double inputStart,
                double outputStart) {
  const std::size_t n = pairs.size();
  const function_fit::Links links = *function_fit::linksOf(fitted.k, task.groundLength);
  // Three pairs are met exactly: the follower is at each pair's own direction, and each pair
  // tells its assembly. A fit's follower is where its constants put it.
  std::vector<double> follower;
  for (const AnglePair& p : pairs) {
    follower.push_back(n == 3 ? p.outputDegrees
                              : *function_fit::followerAt(fitted.k, p.inputDegrees, fitted.sign));
  }
  const Linkage linkage =
      function_search::placedLinkage(task, links, pairs[0].inputDegrees, follower[0]);
  std::vector<PivotPlaces> places;
  std::vector<double> rotations;
  for (std::size_t i = 0; i < n; ++i) {
    places.push_back({at(linkage.a0, links.a, task.groundAngleDegrees + pairs[i].inputDegrees),
                      at(linkage.b0, links.c, task.groundAngleDegrees + follower[i])});
    rotations.push_back(pairs[i].inputDegrees - pairs[0].inputDegrees);
  }
  const double followerDirection =
      std::atan2(linkage.b1.y - linkage.b0.y, linkage.b1.x - linkage.b0.x) / kRadian;
  CheckRequest request;
  request.linkage = linkage;
  request.driver = analysis::Driver::Crank;
  request.rotations = rotations;
  // Pairs given as directions may be met turning either way; a function's range says which.
  request.directionFree = function == nullptr;
  request.places = places;
  request.error = [&](const analysis::Position& p, std::size_t i) {
    const double turned = wrapDegrees(p.rockerAngle - followerDirection);
    const double wanted = pairs[i].outputDegrees - follower[0];
    return std::fabs(wrapDegrees(turned - wanted));
  };
  Design design;
  design.candidate = checkCandidate(request);
  design.candidate.origin = "Freudenstein: K1 = " + std::to_string(fitted.k.k1) +
                            ", K2 = " + std::to_string(fitted.k.k2) +
                            ", K3 = " + std::to_string(fitted.k.k3);
  if (function && design.candidate.defect.empty() &&
      !measureRange(task, *function, linkage, inputStart, outputStart, pairs[0].inputDegrees,
                    follower[0], design)) {
    design.candidate.defect = "branch defect (the linkage meets a limit inside the range)";
  }
  return design;
}

// Whether the search makes the largest structural error least (three points, or minimax),
// rather than its root mean square (least squares through more points).
bool searchesLargest(const Shape& shape, const FunctionTask& task) {
  return shape.pointIn.size() == 3 || task.fit == FunctionFit::Minimax;
}

std::string degreesText(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", d);
  return text;
}

}  // namespace

const char* functionFitName(FunctionFit fit) {
  return fit == FunctionFit::Minimax ? "minimax" : "least-squares";
}

// The cosine falls as j grows, so the points run from x0 towards x1 without touching either end: 0
// to 1 with n = 3 gives about 0.067, 0.5 and 0.933.
std::vector<double> chebyshevSpacing(double x0, double x1, int n) {
  std::vector<double> x;
  for (int j = 1; j <= n; ++j) {
    x.push_back((x0 + x1) / 2 - (x1 - x0) / 2 * std::cos((2 * j - 1) * kPi / (2 * n)));
  }
  return x;
}

FunctionResult synthesiseFunction(const FunctionTask& task) {
  FunctionResult result;
  const bool fromFunction = task.batch || task.function;
  if (!(task.groundLength > 0) || !std::isfinite(task.groundLength)) {
    throw TaskError{"the ground length must be a positive number"};
  }
  std::optional<Sampled> function;
  // The starts to design at, best first: the task's own, or the search's.
  std::vector<std::pair<double, double>> starts;
  std::string searched;
  if (fromFunction) {
    function = sampleFunction(task);
    if (task.inputStart && task.outputStart) {
      starts.push_back({*task.inputStart, *task.outputStart});
    } else {
      const auto found = function_search::searchStarts(function->shape, task);
      for (const auto& s : found) starts.push_back({s.inputStart, s.outputStart});
      searched = std::string("; the ") +
                 (task.inputStart    ? "output start"
                  : task.outputStart ? "input start"
                                     : "starts") +
                 " searched every 10 degrees, the best " + std::to_string(found.size()) +
                 " refined to 0.01 degrees, for the smallest " +
                 (searchesLargest(function->shape, task) ? "largest" : "root mean square") +
                 " structural error with a transmission angle of at least " +
                 degreesText(task.constraints.minTransmissionDegrees.value_or(
                     function_search::kPreferredTransmission)) +
                 " degrees";
      if (starts.empty())
        starts.push_back({task.inputStart.value_or(0), task.outputStart.value_or(0)});
    }
    result.pairs = function_search::pairsAt(function->shape, starts[0].first, starts[0].second);
  } else {
    result.pairs = task.pairs;
    starts.push_back({0, 0});  // the pairs carry their own directions
  }
  checkPairs(result.pairs);
  const std::size_t n = result.pairs.size();
  result.method = fitWords(n, task.fit);
  if (fromFunction) result.method += ", the precision points at Chebyshev spacing";

  // Each start in turn, until a design passes the core's check within the constraints.
  std::optional<Design> chosen;
  for (const auto& [inputStart, outputStart] : starts) {
    const std::vector<AnglePair> pairs =
        fromFunction ? function_search::pairsAt(function->shape, inputStart, outputStart)
                     : result.pairs;
    const auto fitted =
        fromFunction ? function_search::fitAt(function->shape, task, inputStart, outputStart, false)
                     : function_fit::fitPairs(pairs, task.fit);
    if (!fitted) continue;
    Design design =
        designOf(task, pairs, *fitted, function ? &*function : nullptr, inputStart, outputStart);
    const bool passes = design.candidate.defect.empty() &&
                        brokenConstraint(design.candidate, task.constraints).empty();
    if (!chosen || passes) {
      chosen = std::move(design);
      result.pairs = pairs;
      result.k1 = fitted->k.k1;
      result.k2 = fitted->k.k2;
      result.k3 = fitted->k.k3;
      result.inputStart = inputStart;
      result.outputStart = outputStart;
    }
    if (passes) break;
  }
  if (!searched.empty()) {
    result.method += searched + ": input start " + degreesText(result.inputStart) +
                     ", output start " + degreesText(result.outputStart);
  }
  if (!chosen) {
    const auto linear = function_fit::linearSolution(result.pairs);
    if (linear) {
      result.k1 = linear->k1;
      result.k2 = linear->k2;
      result.k3 = linear->k3;
    }
    result.method += "; " + whyNone(result.pairs, task.groundLength);
    return result;
  }
  result.structuralError = std::move(chosen->samples);
  result.largestStructuralError = chosen->largest;
  result.candidates.push_back(std::move(chosen->candidate));
  rankDesigns(result.candidates, task.groundLength, task.constraints, Task::Function);
  return result;
}

}  // namespace torvek::synthesis
