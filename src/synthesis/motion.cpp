// Motion generation: the coupler through two or more poses. Two and three poses in closed form
// (centre points from moving pivots, moving pivots by inversion), or searched over the plane
// when no pivot is given; four poses along Burmester's curves, five at Burmester's points, six
// or more approximately.
#include <algorithm>
#include <cmath>
#include <limits>

#include "synthesis/motion_parts.h"

namespace torvek::synthesis {

using namespace motion;

namespace {

// Throws TaskError at the first problem it meets. The count is tested before anything reads a
// pose, so the code after this call may use poses[0] and poses[1] freely.
void checkPoses(const std::vector<Pose>& poses) {
  if (poses.size() < 2) {
    throw TaskError{"motion generation needs 2 or more poses, " + std::to_string(poses.size()) +
                    " given"};
  }
  if (poses.size() > 200) {
    throw TaskError{"motion generation takes at most 200 poses, " + std::to_string(poses.size()) +
                    " given"};
  }
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const Pose& p = poses[i];
    if (!std::isfinite(p.point.x) || !std::isfinite(p.point.y) || !std::isfinite(p.angleDegrees)) {
      throw TaskError{"pose " + std::to_string(i + 1) + " is not finite"};
    }
    // Each pose is compared with the earlier ones only, which have already passed the finiteness
    // test, so each pair is tested once and the message names the lower number first. Point and
    // angle must both agree: the same point at two angles is a valid pair, a turn about that
    // point.
    for (std::size_t j = 0; j < i; ++j) {
      if (dist(p.point, poses[j].point) <= 1e-9 * size &&
          std::fabs(wrapDegrees(p.angleDegrees - poses[j].angleDegrees)) <= 1e-9) {
        throw TaskError{"poses " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " coincide"};
      }
    }
  }
}

// The rotation pole of the displacement from pose i to pose j, or nothing for a translation.
std::optional<Point> pole(const std::vector<Pose>& poses, std::size_t i, std::size_t j) {
  const double angle = (poses[j].angleDegrees - poses[i].angleDegrees) * kRadian;
  // The determinant below equals 4 sin^2(angle / 2), so this test keeps the division away from
  // zero. It catches whole turns as well as equal angles.
  if (std::fabs(std::sin(angle / 2)) < 1e-9) return std::nullopt;
  // X = P_j + R (X - P_i): (I - R) X = P_j - R P_i.
  const Point rhs = sub(poses[j].point, rotate(poses[i].point, angle));
  const double c = std::cos(angle), s = std::sin(angle);
  const double m00 = 1 - c, m01 = s, m10 = -s, m11 = 1 - c;
  // Cramer's rule on the 2 by 2 system. With pose i at (0, 0) and pose j at (2, 0) turned by 90
  // degrees, rhs is (2, 0), det is 2 and the pole is (1, 1); turning (0, 0) about it by 90 degrees
  // does give (2, 0).
  const double det = m00 * m11 - m01 * m10;
  return Point{(m11 * rhs.x - m01 * rhs.y) / det, (-m10 * rhs.x + m00 * rhs.y) / det};
}

}  // namespace

namespace motion {

// Checks one linkage with each of its two ground links as the driver and returns the better
// result, labelled with `origin`. `lineOffset` is the constant angle in degrees from a pose's own
// direction to the coupler's line.
Candidate checkedAt(const std::vector<Pose>& poses, const Linkage& k,
                    const std::vector<PivotPlaces>& places, double lineOffset, double size,
                    const std::string& origin) {
  auto error = [&](const analysis::Position& p, std::size_t i) {
    const double along = dist(p.p, poses[i].point);
    const double wanted = lineOffset + poses[i].angleDegrees;
    const double turn = std::fabs(wrapDegrees(p.couplerAngle - wanted)) * kRadian;
    // The angle error is turned into a length by multiplying radians by the task size, so one
    // number covers both and the larger counts. With size 100, a miss of 0.1 in place and 0.1
    // degrees in angle gives max(0.1, 0.175) = 0.175.
    return std::max(along, turn * size);
  };
  std::vector<Candidate> both;
  for (analysis::Driver driver : {analysis::Driver::Crank, analysis::Driver::Rocker}) {
    CheckRequest request;
    request.linkage = k;
    request.driver = driver;
    request.places = places;
    request.error = error;
    both.push_back(checkCandidate(request));
  }
  // The same linkage either way round: the driver without a defect, that turns fully, then the
  // better by error and transmission angle.
  rankCandidates(both, size);
  // A driver that turns fully is preferred over the ranking's first choice only when neither has a
  // defect and the error is no worse beyond a tolerance of 1e-9 of the size. Accuracy is therefore
  // not traded for a full turn.
  if (both[0].defect.empty() && both[1].defect.empty() && !both[0].driverTurnsFully &&
      both[1].driverTurnsFully && both[1].error <= 1e-9 * size + both[0].error) {
    std::swap(both[0], both[1]);
  }
  Candidate best = both.front();
  best.origin = origin;
  return best;
}

Candidate checkedThroughPoses(const std::vector<Pose>& poses, Linkage k, double size,
                              const std::string& origin) {
  // The coupler point must be the first pose's point, because the error in checkedAt compares its
  // position with every pose's point.
  k.p1 = poses[0].point;
  std::vector<PivotPlaces> places;
  for (std::size_t i = 0; i < poses.size(); ++i) {
    places.push_back({carried(poses, i, k.a1), carried(poses, i, k.b1)});
  }
  // The coupler is rigid, so the angle between its line A1B1 and the pose's direction is the same
  // in every pose. A line at 50 degrees with pose 1 at 20 gives an offset of 30, and a pose at 45
  // then wants the line at 75.
  const double firstLine = std::atan2(k.b1.y - k.a1.y, k.b1.x - k.a1.x) / kRadian;
  return checkedAt(poses, k, places, firstLine - poses[0].angleDegrees, size, origin);
}

bool usableDyad(const Dyad& d, Point near, double size) {
  // The analysis works in coordinates up to 1e100: a pivot past them could not be opened again.
  constexpr double kLargest = 1e100;
  for (const Point p : {d.fixed, d.moving}) {
    // Written as a negated `<=` so that a NaN coordinate is rejected too: every comparison with
    // NaN is false.
    if (!(std::fabs(p.x) <= kLargest && std::fabs(p.y) <= kLargest)) return false;
  }
  // Leaves out links too short to be a link at the task's scale, and pivots 50 sizes or more from
  // `near`, as happens when a bisector or circle degenerates towards a slider.
  return dist(d.fixed, d.moving) > 1e-6 * size && dist(d.fixed, near) < 50 * size &&
         dist(d.moving, near) < 50 * size;
}

}  // namespace motion

namespace {

// The centre point of a moving pivot with two poses, as the point of the perpendicular bisector
// of its two places nearest to a guess (or, without one, at the chord's length from the chord
// on the given side).
Point onBisector(Point p, Point q, std::optional<Point> guess, double side) {
  const Point mid = scale(0.5, add(p, q));
  const Point chord = sub(q, p);
  // The chord turned a quarter turn to the left, so side +1 lies left of the way from p to q. For
  // p = (0, 0) and q = (2, 0) it is (0, 2), and side +1 gives the centre (1, 2).
  const Point normal{-chord.y, chord.x};  // as long as the chord
  if (guess) {
    const double n2 = normal.x * normal.x + normal.y * normal.y;
    // The guess is projected onto the bisector: for the same chord a guess of (4, 3) gives t = 6 /
    // 4 = 1.5 and the centre (1, 3). Coinciding places would make n2 zero, so a caller with a
    // guess must rule them out first.
    const double t = ((guess->x - mid.x) * normal.x + (guess->y - mid.y) * normal.y) / n2;
    return add(mid, scale(t, normal));
  }
  return add(mid, scale(side, normal));
}

}  // namespace

// Takes a coupler point given in the first pose to its place in pose i: the first pose's turn is
// undone, then pose i's applied. With pose 1 at (0, 0), 0 degrees and pose i at (5, 0), 90
// degrees, (1, 0) goes to (5, 1).
Point carried(const std::vector<Pose>& poses, std::size_t i, Point atFirst) {
  const Point local = rotate(sub(atFirst, poses[0].point), -poses[0].angleDegrees * kRadian);
  return add(poses[i].point, rotate(local, poses[i].angleDegrees * kRadian));
}

// The inverse of `carried`: where the fixed point appears when the coupler is held in its first
// pose. Distances survive, so the inverted places of a fixed pivot all lie one link length from
// the moving pivot's first place, which is why their circle's centre is that moving pivot.
Point inverted(const std::vector<Pose>& poses, std::size_t i, Point fixed) {
  const Point local = rotate(sub(fixed, poses[i].point), -poses[i].angleDegrees * kRadian);
  return add(poses[0].point, rotate(local, poses[0].angleDegrees * kRadian));
}

// Works relative to p. For (0, 0), (2, 0), (0, 2), d is 8 and the centre comes out as (1, 1).
std::optional<Point> circleCentre(Point p, Point q, Point r) {
  const double bx = q.x - p.x, by = q.y - p.y, cx = r.x - p.x, cy = r.y - p.y;
  const double d = 2 * (bx * cy - by * cx);
  const double scale2 = std::max({bx * bx + by * by, cx * cx + cy * cy, 1e-300});
  // The bound scales with the squared distances, so the verdict does not depend on the units.
  // Points that coincide count as in line.
  if (std::fabs(d) <= 1e-12 * scale2) return std::nullopt;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return Point{p.x + (cy * b2 - by * c2) / d, p.y + (bx * c2 - cx * b2) / d};
}

// Validates, picks the method by the number of poses and the pivots given, and lets each branch
// append to result.candidates, which are ranked once at the end. Bad input leaves by TaskError.
MotionResult synthesiseMotion(const std::vector<Pose>& poses, const MotionChoices& choices) {
  checkPoses(poses);
  std::vector<Point> points;
  for (const Pose& p : poses) points.push_back(p.point);
  const double size = taskSize(points);
  // A NaN pivot has to be stopped here, since the tests for coinciding places further down would
  // be false for it and let it through.
  for (const auto* q : {&choices.a0, &choices.a1, &choices.b0, &choices.b1}) {
    if (*q && (!std::isfinite((*q)->x) || !std::isfinite((*q)->y))) {
      throw TaskError{"a pivot given is not finite"};
    }
  }
  MotionResult result;
  const std::size_t n = poses.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Poles are collected for four and five poses only. Translations have none and are skipped, so
    // a pole's index does not tell which pair it belongs to.
    for (std::size_t j = i + 1; j < n && (n == 4 || n == 5); ++j) {
      if (const auto p = pole(poses, i, j)) result.poles.push_back(*p);
    }
  }
  const bool anyPivot = choices.a0 || choices.a1 || choices.b0 || choices.b1;
  if (n >= 4 && anyPivot) {
    throw TaskError{"with " + std::to_string(n) +
                    " poses the pivots are found, not chosen: leave out --a0, --a1, --b0, --b1"};
  }

  if (n <= 3 && anyPivot) {
    // Each dyad from what is given of it: its moving pivot (the fixed pivot is the centre of its
    // places) or its fixed pivot (the moving pivot is the centre of its inverted places).
    struct Given {
      const std::optional<Point>& fixed;
      const std::optional<Point>& moving;
      const char* name;
    };
    // options[0] holds the dyads for A and options[1] those for B, in the order of the loop below.
    std::vector<std::vector<Dyad>> options;
    for (const Given& g :
         {Given{choices.a0, choices.a1, "A"}, Given{choices.b0, choices.b1, "B"}}) {
      std::vector<Dyad> dyads;
      const std::string name = g.name;
      if (!g.fixed && !g.moving) {
        throw TaskError{"give the dyad " + name + " too: --" + (name == "A" ? "a1" : "b1") +
                        " X,Y (its moving pivot) or --" + (name == "A" ? "a0" : "b0") +
                        " X,Y (its fixed pivot)"};
      }
      // Three places already determine the circle's centre, so a second pivot given would in
      // general contradict the first.
      if (n == 3 && g.fixed && g.moving) {
        throw TaskError{"with 3 poses give one pivot of the dyad " + name +
                        ", its moving or its fixed pivot, not both"};
      }
      if (n == 3) {
        if (g.moving) {
          const auto c = circleCentre(carried(poses, 0, *g.moving), carried(poses, 1, *g.moving),
                                      carried(poses, 2, *g.moving));
          if (!c) {
            throw TaskError{"the three places of the moving pivot " + name +
                            "1 are in line: its fixed pivot is at infinity (a slider)"};
          }
          dyads.push_back({*c, *g.moving, name + "0 from " + name + "1"});
        } else {
          const auto c = circleCentre(inverted(poses, 0, *g.fixed), inverted(poses, 1, *g.fixed),
                                      inverted(poses, 2, *g.fixed));
          if (!c) {
            throw TaskError{"the three inverted places of the fixed pivot " + name +
                            "0 are in line: its moving pivot is at infinity (a slider)"};
          }
          dyads.push_back({*g.fixed, *c, name + "1 by inversion from " + name + "0"});
        }
      } else if (g.moving) {
        const Point p = carried(poses, 0, *g.moving), q = carried(poses, 1, *g.moving);
        // Without this test the chord would have no direction, and onBisector would divide by zero
        // when a fixed pivot is given.
        if (dist(p, q) <= 1e-12 * size) {
          throw TaskError{"the moving pivot " + name + "1 is at the pole: it does not move"};
        }
        if (g.fixed) {
          // The fixed pivot given serves as a guess only: the design uses the nearest point of the
          // bisector, which may differ from it.
          dyads.push_back({onBisector(p, q, g.fixed, 0), *g.moving,
                           name + "0 on the bisector nearest the one given"});
        } else {
          for (double side : {1.0, -1.0}) {
            dyads.push_back({onBisector(p, q, std::nullopt, side), *g.moving,
                             name + "0 on the bisector, " + (side > 0 ? "left" : "right")});
          }
        }
      } else {
        const Point p = inverted(poses, 0, *g.fixed), q = inverted(poses, 1, *g.fixed);
        if (dist(p, q) <= 1e-12 * size) {
          throw TaskError{"the fixed pivot " + name + "0 is at the pole: it cannot be a crank's"};
        }
        for (double side : {1.0, -1.0}) {
          dyads.push_back({*g.fixed, onBisector(p, q, std::nullopt, side),
                           name + "1 on the inverted bisector, " + (side > 0 ? "left" : "right")});
        }
      }
      options.push_back(dyads);
    }
    // Every A dyad meets every B dyad: one design for three poses, up to four for two. usableDyad
    // is not applied here, so a far pivot that follows from the user's choice is still checked.
    for (const Dyad& a : options[0]) {
      for (const Dyad& b : options[1]) {
        Linkage k;
        k.a0 = a.fixed;
        k.a1 = a.moving;
        k.b0 = b.fixed;
        k.b1 = b.moving;
        result.candidates.push_back(
            checkedThroughPoses(poses, k, size, a.origin + ", " + b.origin));
      }
    }
    result.method = n == 3
                        ? "three poses in closed form: each fixed pivot the centre of its moving "
                          "pivot's three places, each moving pivot the centre of its fixed "
                          "pivot's three inverted places"
                        : "two poses: each fixed pivot on the perpendicular bisector of its "
                          "moving pivot's two places (nearest the one given, else as far from "
                          "the chord as the chord is long, on either side)";
  } else if (n == 3) {
    result.method = searchThreePoses(poses, choices.constraints, result.candidates);
  } else if (n == 2) {
    // Neither given: moving pivots tried on two rings round the first pose's point, each with its
    // fixed pivot on its bisector, every pair checked.
    std::vector<Dyad> dyads;
    for (double radius : {0.5, 1.0}) {
      for (int k = 0; k < 12; ++k) {
        const Point m = add(
            poses[0].point,
            scale(radius * size, Point{std::cos(k * 30 * kRadian), std::sin(k * 30 * kRadian)}));
        const std::string origin = "moving pivot at " + std::to_string(k * 30) + " deg, " +
                                   (radius < 1 ? "half" : "one") + " size";
        const Point p = carried(poses, 0, m), q = carried(poses, 1, m);
        // Only the left side of the bisector is tried. Coinciding places do no harm before the
        // test below, as onBisector divides only when it has a guess.
        const Dyad dyad{onBisector(p, q, std::nullopt, 1), m, origin};
        if (dist(p, q) > 1e-9 * size && usableDyad(dyad, poses[0].point, size)) {
          dyads.push_back(dyad);
        }
      }
    }
    pairDyads(poses, dyads, choices.constraints, result.candidates);
    result.method =
        "no pivot given: moving pivots tried every 30 degrees on circles of half and one task "
        "size round the first pose's point, each fixed pivot on its bisector as far from the "
        "chord as the chord is long, every pair checked";
  } else if (n == 4) {
    // Sampled along lines through the centroid of the poses' points: every real circle point of
    // each line with its centre point.
    Point base{0, 0};
    for (const Point& p : points) base = add(base, scale(0.25, p));
    // Half-degree steps from 0 to 179.5 are enough, because a line through the base at 180 degrees
    // is the line at 0 again.
    for (int k = 0; k < 360; ++k) {
      const double angle = k * 0.5;
      const Point d{std::cos(angle * kRadian), std::sin(angle * kRadian)};
      for (auto cp : circlePointsOnLine(poses, base, d)) {
        cp.parameter = angle;
        result.curves.push_back(cp);
      }
    }
    // The search takes its points from result.curves, so the sampling above has to be complete
    // first.
    result.method = searchFourPoses(poses, choices.constraints, result.curves, result.candidates);
  } else if (n == 5) {
    result.burmesterPoints = burmesterPoints(poses);
    std::vector<Dyad> dyads;
    for (std::size_t i = 0; i < result.burmesterPoints.size(); ++i) {
      const auto& bp = result.burmesterPoints[i];
      // The number in the label is the point's place in result.burmesterPoints, counted from one.
      dyads.push_back({bp.centrePoint, bp.circlePoint, "Burmester point " + std::to_string(i + 1)});
    }
    pairDyads(poses, dyads, choices.constraints, result.candidates);
    result.method =
        "five poses: Burmester's points, the common points of the circle-point curves "
        "of poses 1234 and 1235 (their resultant's roots by a companion pencil, polished by "
        "Newton's method, the same point found twice kept once), every pair as a four-bar";
  } else {
    result.method = approximateMotion(poses, choices.constraints, result.candidates);
  }
  rankDesigns(result.candidates, size, choices.constraints, Task::Motion);
  return result;
}

}  // namespace torvek::synthesis
