// Function generation by Freudenstein's equation: with the crank A0A (length a) at angle phi and
// the follower B0B (length c) at psi, both from the ground line A0B0 (length d),
//   cos(phi - psi) = -K1 cos(phi) + K2 cos(psi) + K3,
//   K1 = d / c, K2 = d / a, K3 = (a^2 + c^2 + d^2 - b^2) / (2 a c),
// linear in K1, K2, K3: three pairs solve it exactly, more by least squares.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "synthesis/svd.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

double wrapDegrees(double d) {  // into (-180, 180]
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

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

}  // namespace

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
  double y0 = 0, y1 = 0;
  if (fromFunction) {
    for (double v :
         {task.x0, task.x1, task.inputStart, task.inputRange, task.outputStart, task.outputRange}) {
      if (!std::isfinite(v)) throw TaskError{"the function's ranges must be finite numbers"};
    }
    if (task.x0 == task.x1) throw TaskError{"the range of x is empty (x0 = x1)"};
    if (task.inputRange == 0) throw TaskError{"the input range is zero"};
    if (task.outputRange == 0) throw TaskError{"the output range is zero"};
    if (task.points < 3) throw TaskError{"function generation needs at least 3 precision points"};
    if (std::fabs(task.inputRange) >= 360) {
      throw TaskError{"the input range must be less than a full turn"};
    }
    // Defined over the whole range: checked on a fine grid, the ends asked with it.
    constexpr int kGrid = 1000;
    std::vector<double> grid;
    for (int i = 0; i <= kGrid; ++i) grid.push_back(task.x0 + (task.x1 - task.x0) * i / kGrid);
    grid.push_back(task.x0);
    grid.push_back(task.x1);
    const std::vector<double> onGrid = valuesAt(task, grid);
    for (int i = 0; i <= kGrid; ++i) {
      const double x = grid[i], y = onGrid[i];
      if (!std::isfinite(y)) {
        throw TaskError{"the function is not defined over the range: at x = " + std::to_string(x) +
                        " it is " + (std::isnan(y) ? "undefined" : "infinite")};
      }
    }
    y0 = onGrid[kGrid + 1];
    y1 = onGrid[kGrid + 2];
    if (y0 == y1) throw TaskError{"the function has the same value at both ends of the range"};
    const std::vector<double> chebyshev = chebyshevSpacing(task.x0, task.x1, task.points);
    const std::vector<double> atChebyshev = valuesAt(task, chebyshev);
    for (std::size_t i = 0; i < chebyshev.size(); ++i) {
      const double x = chebyshev[i], y = atChebyshev[i];
      result.pairs.push_back(
          {task.inputStart + (x - task.x0) / (task.x1 - task.x0) * task.inputRange,
           task.outputStart + (y - y0) / (y1 - y0) * task.outputRange});
    }
  } else {
    result.pairs = task.pairs;
  }
  const std::size_t n = result.pairs.size();
  if (n < 3) {
    throw TaskError{"function generation needs at least 3 precision pairs, " + std::to_string(n) +
                    " given"};
  }
  for (std::size_t i = 0; i < n; ++i) {
    const AnglePair& p = result.pairs[i];
    if (!std::isfinite(p.inputDegrees) || !std::isfinite(p.outputDegrees)) {
      throw TaskError{"pair " + std::to_string(i + 1) + " is not finite"};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (std::fabs(wrapDegrees(p.inputDegrees - result.pairs[j].inputDegrees)) < 1e-9) {
        throw TaskError{"pairs " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " have the same input angle"};
      }
    }
  }

  Eigen::MatrixXd m(n, 3);
  Eigen::VectorXd rhs(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double phi = result.pairs[i].inputDegrees * kRadian;
    const double psi = result.pairs[i].outputDegrees * kRadian;
    m(i, 0) = -std::cos(phi);
    m(i, 1) = std::cos(psi);
    m(i, 2) = 1;
    rhs(i) = std::cos(phi - psi);
  }
  const auto svd = thinSvd(m);
  const auto& sv = svd->singularValues();
  result.method =
      n == 3 ? "Freudenstein's equation solved exactly at the three pairs"
             : "Freudenstein's equation by least squares over the " + std::to_string(n) + " pairs";
  if (fromFunction) result.method += ", the precision points at Chebyshev spacing";
  if (sv(2) <= 1e-12 * sv(0)) {
    result.method += "; the pairs leave Freudenstein's constants undetermined";
    return result;
  }
  const Eigen::Vector3d k = svd->solve(rhs);
  result.k1 = k(0);
  result.k2 = k(1);
  result.k3 = k(2);
  const double d = task.groundLength;
  if (k(0) == 0 || k(1) == 0 || !k.allFinite()) {
    result.method += "; a link would be infinitely long";
    return result;
  }
  // Signed lengths: a negative one points its link the other way, turning as the angle says.
  const double a = d / k(1), c = d / k(0);
  const double b2 = a * a + c * c + d * d - 2 * a * c * k(2);
  if (!(b2 > 1e-18 * d * d)) {
    result.method += "; the coupler's length would be imaginary (b^2 = " + std::to_string(b2) + ")";
    return result;
  }
  const Point a0{0, 0}, b0{d, 0};
  std::vector<PivotPlaces> places;
  std::vector<double> rotations;
  for (const AnglePair& p : result.pairs) {
    places.push_back({at(a0, a, p.inputDegrees), at(b0, c, p.outputDegrees)});
    rotations.push_back(p.inputDegrees - result.pairs[0].inputDegrees);
  }
  Linkage linkage;
  linkage.a0 = a0;
  linkage.b0 = b0;
  linkage.a1 = places[0].a;
  linkage.b1 = places[0].b;
  linkage.p1 = {(linkage.a1.x + linkage.b1.x) / 2, (linkage.a1.y + linkage.b1.y) / 2};
  const double followerFirst = std::atan2(linkage.b1.y - b0.y, linkage.b1.x - b0.x) / kRadian;
  CheckRequest request;
  request.linkage = linkage;
  request.driver = analysis::Driver::Crank;
  request.rotations = rotations;
  // Pairs given as directions may be met turning either way; a function's range says which.
  request.directionFree = !fromFunction;
  request.places = places;
  request.error = [&](const analysis::Position& p, std::size_t i) {
    const double turned = wrapDegrees(p.rockerAngle - followerFirst);
    const double wanted = result.pairs[i].outputDegrees - result.pairs[0].outputDegrees;
    return std::fabs(wrapDegrees(turned - wanted));
  };
  Candidate candidate = checkCandidate(request);
  candidate.origin = "Freudenstein: K1 = " + std::to_string(k(0)) +
                     ", K2 = " + std::to_string(k(1)) + ", K3 = " + std::to_string(k(2));

  // The structural error over the whole range, by the core: the linkage is first taken back to
  // the range's start, then turned through it.
  if (fromFunction && candidate.defect.empty()) {
    const analysis::Facts facts = analysis::linkageFacts(linkage, analysis::Driver::Crank);
    const double startInput = task.inputStart;
    analysis::Motion back;
    back.driver = analysis::Driver::Crank;
    const double toStart = startInput - result.pairs[0].inputDegrees;
    back.stepDegrees = toStart < 0 ? -1 : 1;
    back.rangeDegrees = std::fabs(toStart);
    const auto& ahead = back.stepDegrees < 0 ? facts.backwardLimit : facts.forwardLimit;
    bool reachable =
        facts.driverTurnsFully || !ahead || std::fabs(toStart) < std::fabs(ahead->driverAngle);
    if (reachable) {
      const analysis::Position s =
          analysis::positionAtTravel(linkage, facts, back, std::fabs(toStart));
      Linkage atStart = linkage;
      atStart.a1 = s.a;
      atStart.b1 = s.b;
      atStart.p1 = s.p;
      const analysis::Facts startFacts = analysis::linkageFacts(atStart, analysis::Driver::Crank);
      analysis::Motion sweep;
      sweep.driver = analysis::Driver::Crank;
      sweep.rangeDegrees = std::fabs(task.inputRange);
      sweep.stepDegrees = task.inputRange / 200;
      // The sweep gathers the samples' x; the function is then asked for all of them at once.
      std::vector<double> xs;
      const std::size_t first = result.structuralError.size();
      const analysis::Summary summary =
          analysis::analyseMotion(atStart, startFacts, sweep, [&](const analysis::Position& p) {
            FunctionResult::Sample sample;
            const double fraction = p.travel / std::fabs(task.inputRange);
            sample.x = task.x0 + fraction * (task.x1 - task.x0);
            sample.inputDegrees = startInput + fraction * task.inputRange;
            // The follower's direction as the task measures it (its signed length kept).
            sample.actualDegrees =
                result.pairs[0].outputDegrees + wrapDegrees(p.rockerAngle - followerFirst);
            xs.push_back(sample.x);
            result.structuralError.push_back(sample);
          });
      const std::vector<double> ys = valuesAt(task, xs);
      for (std::size_t i = 0; i < ys.size(); ++i) {
        FunctionResult::Sample& sample = result.structuralError[first + i];
        sample.wantedDegrees = task.outputStart + (ys[i] - y0) / (y1 - y0) * task.outputRange;
        sample.errorDegrees = wrapDegrees(sample.actualDegrees - sample.wantedDegrees);
        result.largestStructuralError =
            std::max(result.largestStructuralError, std::fabs(sample.errorDegrees));
      }
      if (summary.stop) reachable = false;
    }
    if (!reachable) {
      candidate.defect = "branch defect (the linkage meets a limit inside the range)";
    }
  }
  result.candidates.push_back(candidate);
  rankDesigns(result.candidates, task.groundLength, task.constraints, Task::Function);
  return result;
}

}  // namespace torvek::synthesis
