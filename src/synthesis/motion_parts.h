// The pieces that the motion generation's files share: plane arithmetic, a dyad, the check of a
// four-bar through the poses, and the searches of each number of poses.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "synthesis/synthesis.h"

namespace torvek::synthesis::motion {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

inline Point add(Point p, Point q) {
  return {p.x + q.x, p.y + q.y};
}
inline Point sub(Point p, Point q) {
  return {p.x - q.x, p.y - q.y};
}
inline Point scale(double k, Point p) {
  return {k * p.x, k * p.y};
}
inline double dist(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}
inline Point rotate(Point p, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}
inline double wrapDegrees(double d) {  // into (-180, 180]
  d = std::fmod(d, 360);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// A dyad: a fixed pivot and its moving pivot in pose 1.
struct Dyad {
  Point fixed, moving;
  std::string origin;
};

// A dyad of usable size and place: its pivots apart, neither farther than 50 sizes from `near`
// nor past the coordinates the analysis works in.
bool usableDyad(const Dyad& d, Point near, double size);

// The centre of the circle through the places of X, by least squares over every pose, with how
// far the places are from lying on it (relative to the task's size).
std::optional<Point> centreOfPlaces(const std::vector<Pose>& poses, Point x, double size,
                                    double* spread = nullptr);

// The analysis core's check of a four-bar through the poses with either dyad driving; the
// better verdict. `places` are where its moving pivots are at each pose (for an exact design,
// the moving pivots carried by the poses), and `lineOffset` the direction of A1B1 in the
// coupler's frame, so that the coupler's line is at poses[i].angle + lineOffset at pose i.
Candidate checkedAt(const std::vector<Pose>& poses, const Linkage& k,
                    const std::vector<PivotPlaces>& places, double lineOffset, double size,
                    const std::string& origin);

// The same for a design exact by construction: its moving pivots carried by the poses and its
// coupler point at pose 1's.
Candidate checkedThroughPoses(const std::vector<Pose>& poses, Linkage k, double size,
                              const std::string& origin);

// Three poses, no pivot given: the moving and the fixed pivots searched over a region round the
// poses, toward the constraints and the best quality. Returns the method's words.
std::string searchThreePoses(const std::vector<Pose>& poses, const Constraints& constraints,
                             std::vector<Candidate>& out);

// Four poses: every dyad of the sampled circle-point curve paired, toward the constraints and
// the best quality, the best pairs refined along the curve.
std::string searchFourPoses(const std::vector<Pose>& poses, const Constraints& constraints,
                            const std::vector<MotionResult::CurvePoint>& curve,
                            std::vector<Candidate>& out);

// Every pair of the given dyads as a four-bar, the best toward the constraints checked.
void pairDyads(const std::vector<Pose>& poses, const std::vector<Dyad>& dyads,
               const Constraints& constraints, std::vector<Candidate>& out);

// Six or more poses: dyads whose places lie nearest a circle, pairs of them polished on the pose
// errors. Returns the method's words.
std::string approximateMotion(const std::vector<Pose>& poses, const Constraints& constraints,
                              std::vector<Candidate>& out);

}  // namespace torvek::synthesis::motion
