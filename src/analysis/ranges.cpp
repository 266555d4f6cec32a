// The numbers an analysis works in (tolerances.h): the refusals of a linkage or motion outside
// them, in one set of words for the commands, the studio and the Python module.
#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/analysis.h"
#include "analysis/tolerances.h"
#include "base/shortest_text.h"

namespace torvek::analysis {

// Gives the refusal text for one named point, or nullopt when both coordinates are finite and no
// larger than the bound, which itself is allowed.
std::optional<std::string> pointOutOfRange(const std::string& name, Point p) {
  // A NaN or an infinity fails here too and is reported in the same "larger than" words.
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kLargestMagnitude &&
      std::fabs(p.y) <= kLargestMagnitude) {
    return std::nullopt;
  }
  return "out of range: " + name + " at (" + shortestText(p.x) + ", " + shortestText(p.y) +
         ") has a coordinate larger than " + shortestText(kLargestMagnitude);
}

// The first problem found is the one returned. The points go first, so the distances below are
// taken between finite coordinates only.
std::optional<std::string> outOfRange(const Linkage& k, const Motion& motion) {
  const std::pair<const char*, Point> points[] = {
      {"A0", k.a0}, {"A1", k.a1}, {"B0", k.b0}, {"B1", k.b1}, {"P1", k.p1}};
  for (const auto& [name, p] : points) {
    if (auto problem = pointOutOfRange(name, p)) return problem;
  }
  // The largest distance between any two of the five points, P1 included, so it can exceed the
  // longest link: A0 at (0, 0) and P1 at (3, 4) make it at least 5.
  double size = 0;
  for (const auto& [nameA, a] : points) {
    for (const auto& [nameB, b] : points) size = std::max(size, std::hypot(a.x - b.x, a.y - b.y));
  }
  // Five coincident points give 0, which this test lets through.
  if (size > 0 && size < kSmallestSize) {
    return "out of range: the linkage is " + shortestText(size) + " across, less than " +
           shortestText(kSmallestSize);
  }
  const std::string largest = shortestText(kLargestMagnitude);
  // Compared by magnitude, so a negative speed has the same bound as a positive one.
  if (std::fabs(motion.speed) > kLargestMagnitude) {
    return "--speed " + shortestText(motion.speed) + " is out of range: larger than " + largest;
  }
  if (std::fabs(motion.acceleration) > kLargestMagnitude) {
    return "--acceleration " + shortestText(motion.acceleration) +
           " is out of range: larger than " + largest;
  }
  return std::nullopt;
}

}  // namespace torvek::analysis
