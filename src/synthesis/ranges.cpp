// The numbers a task and its designs are worked in: the refusals of targets and designs outside
// them, shared by the command and the studio so that both say the same.
#include <cmath>
#include <utility>

#include "analysis/tolerances.h"
#include "base/shortest_text.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

using analysis::kLargestMagnitude;
using analysis::pointOutOfRange;

// Only the magnitude counts, so -2e6 is refused like 2e6, while exactly 1e6 passes. The test is a
// negated "larger than", which a NaN also fails, so a NaN gives no refusal here.
std::optional<std::string> angleOutOfRange(const std::string& name, double degrees) {
  if (!(std::fabs(degrees) > kLargestAngle)) return std::nullopt;
  return name + " " + shortestText(degrees) + " is out of range: larger than " +
         shortestText(kLargestAngle);
}

// Turns an index from 0 into the number the user counts by: index 1 of "--pose" reads "--pose 2".
std::string numbered(const std::string& name, std::size_t i) {
  return name + " " + std::to_string(i + 1);
}

}  // namespace

std::optional<std::string> posesOutOfRange(const std::vector<Pose>& poses,
                                           const std::string& name) {
  for (std::size_t i = 0; i < poses.size(); ++i) {
    // Targets are tried in order, and the point before the angle, so with several numbers out of
    // range the message names the earliest.
    if (auto problem = pointOutOfRange(numbered(name, i), poses[i].point)) return problem;
    if (auto problem = angleOutOfRange(numbered(name, i) + " angle", poses[i].angleDegrees)) {
      return problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> choicesOutOfRange(const MotionChoices& choices) {
  // Pointers to the optionals spare copying them; they stay valid because `choices` outlives the
  // loop. The order here decides which pivot is named when several are out.
  const std::pair<const char*, const std::optional<Point>*> pivots[] = {
      {"--a0", &choices.a0}, {"--a1", &choices.a1}, {"--b0", &choices.b0}, {"--b1", &choices.b1}};
  for (const auto& [name, p] : pivots) {
    // The first star reaches the optional, the second its point. A pivot that was not chosen is
    // skipped, never refused.
    if (*p) {
      if (auto problem = pointOutOfRange(name, **p)) return problem;
    }
  }
  return std::nullopt;
}

std::optional<std::string> pathOutOfRange(const std::vector<PathPoint>& points,
                                          const std::string& name) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (auto problem = pointOutOfRange(numbered(name, i), points[i].point)) return problem;
    // Timing is optional for each point, so one without a crank angle is judged by its coordinates
    // alone.
    if (points[i].crankDegrees) {
      if (auto problem = angleOutOfRange(numbered(name, i) + " crank", *points[i].crankDegrees)) {
        return problem;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> functionOutOfRange(const FunctionTask& task) {
  for (std::size_t i = 0; i < task.pairs.size(); ++i) {
    const std::string name = numbered("--pair", i);
    // Both angles share the pair's number: a bad output angle in the second pair is reported as
    // "--pair 2 follower".
    if (auto problem = angleOutOfRange(name + " crank", task.pairs[i].inputDegrees)) return problem;
    if (auto problem = angleOutOfRange(name + " follower", task.pairs[i].outputDegrees)) {
      return problem;
    }
  }
  // A start left to the search stands in as 0, which is always within range, so only a start that
  // was given can be refused.
  const std::pair<const char*, double> angles[] = {{"--input-start", task.inputStart.value_or(0)},
                                                   {"--output-start", task.outputStart.value_or(0)},
                                                   {"--input-range", task.inputRange},
                                                   {"--output-range", task.outputRange},
                                                   {"--ground-angle", task.groundAngleDegrees}};
  for (const auto& [name, degrees] : angles) {
    if (auto problem = angleOutOfRange(name, degrees)) return problem;
  }
  if (auto problem = pointOutOfRange("--a0", task.a0)) return problem;
  // Only the upper bound is tested here, and a length equal to the limit passes.
  if (task.groundLength > kLargestMagnitude) {
    return "--ground-length " + shortestText(task.groundLength) + " is out of range: larger than " +
           shortestText(kLargestMagnitude);
  }
  return std::nullopt;
}

// Judges the five points alone; the driver's travel and the errors play no part.
std::optional<std::string> designOutOfRange(const Candidate& c) {
  const std::pair<const char*, Point> points[] = {{"A0", c.linkage.a0},
                                                  {"A1", c.linkage.a1},
                                                  {"B0", c.linkage.b0},
                                                  {"B1", c.linkage.b1},
                                                  {"P1", c.linkage.p1}};
  for (const auto& [name, p] : points) {
    if (auto problem = pointOutOfRange(name, p)) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> leaveOutDesignsOutOfRange(std::vector<Candidate>& candidates) {
  std::optional<std::string> first;
  // The predicate also records the reason through its captured reference. With the second and
  // third of three designs out of range, the first stays and the second's reason is returned. A
  // returned reason therefore does not mean that the list is empty; the caller has to look at
  // `candidates` for that.
  std::erase_if(candidates, [&](const Candidate& c) {
    std::optional<std::string> problem = designOutOfRange(c);
    if (problem && !first) first = problem;
    return problem.has_value();
  });
  return first;
}

std::string noDesignInRange(const std::string& reason) {
  return "no design can be analysed: " + reason;
}

}  // namespace torvek::synthesis
