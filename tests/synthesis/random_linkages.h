// Random linkages whose crank turns fully, and targets sampled from their motion by the
// analysis core: the tasks of the round trips (tests) and of the benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/analysis.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis::testing {

// Builds random four-bar linkages by rejection and samples positions from their motion.
// randomLinkage redraws until the crank can turn fully, sample picks spaced crank travels and asks
// the analysis core for the position at each, and poses reduces those positions to point and angle
// pairs. The functions share the caller's generator, so the number and order of draws decide which
// tasks a seed gives.
struct Sampled {
  analysis::Linkage linkage;
  double size = 1;             // the longest link
  std::vector<double> travel;  // the crank's travel to each sample, degrees, increasing
  // Parallel to travel: positions[i] is the linkage at travel[i].
  std::vector<analysis::Position> positions;
};

// A crank-rocker or double crank somewhere in the plane, of size about `scale`.
inline analysis::Linkage randomLinkage(std::mt19937& random, double scale = 10) {
  std::uniform_real_distribution<double> unit(0, 1);
  for (;;) {
    const double ground = 1, crank = 0.2 + 0.6 * unit(random), coupler = 0.5 + 1.5 * unit(random),
                 rocker = 0.5 + 1.5 * unit(random);
    const double lengths[] = {ground, crank, coupler, rocker};
    const double s = *std::min_element(lengths, lengths + 4);
    const double l = *std::max_element(lengths, lengths + 4);
    // Keeps only a crank that is the shortest link, with shortest plus longest at least 0.05 below
    // the other two. Ground 1, crank 0.5, coupler 1.2, rocker 1 passes, as 1.7 is under 2 - 0.05.
    if (s != crank || s + l > ground + crank + coupler + rocker - s - l - 0.05) continue;
    const double k = scale * (0.5 + unit(random));
    const double ground0 = 6.283185307179586 * unit(random);
    const double crank0 = 6.283185307179586 * unit(random);
    analysis::Linkage m;
    m.a0 = {scale * (unit(random) - 0.5), scale * (unit(random) - 0.5)};
    m.b0 = {m.a0.x + k * ground * std::cos(ground0), m.a0.y + k * ground * std::sin(ground0)};
    m.a1 = {m.a0.x + k * crank * std::cos(crank0), m.a0.y + k * crank * std::sin(crank0)};
    const double dx = m.b0.x - m.a1.x, dy = m.b0.y - m.a1.y, d = std::hypot(dx, dy);
    // B1 is where the coupler's circle about A1 meets the rocker's about B0; this is its distance
    // from A1 along the line to B0. With coupler and rocker equal it is d / 2. The crank stays
    // shorter than the ground link, so d is not zero.
    const double along = (d * d + k * k * (coupler * coupler - rocker * rocker)) / (2 * d);
    const double across2 = k * k * coupler * coupler - along * along;
    // Circles that miss or only touch leave no two sides to choose from.
    if (!(across2 > 0)) continue;
    // Chooses the assembly: +1 puts B1 left of the line from A1 to B0, -1 right.
    const double side = unit(random) < 0.5 ? -1 : 1;
    const double across = side * std::sqrt(across2);
    m.b1 = {m.a1.x + (along * dx - across * dy) / d, m.a1.y + (along * dy + across * dx) / d};
    const double u = k * (unit(random) * 2 - 0.5), v = k * (unit(random) * 1.6 - 0.8);
    const double cx = (m.b1.x - m.a1.x) / (k * coupler), cy = (m.b1.y - m.a1.y) / (k * coupler);
    // u runs along A1B1 from A1, v to its left.
    m.p1 = {m.a1.x + u * cx - v * cy, m.a1.y + u * cy + v * cx};
    if (analysis::assemblyProblem(m, analysis::Driver::Crank)) continue;
    if (!analysis::linkageFacts(m, analysis::Driver::Crank).driverTurnsFully) continue;
    return m;
  }
}

inline double longestLink(const analysis::Linkage& m) {
  auto d = [](analysis::Point p, analysis::Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
  return std::max({d(m.a0, m.b0), d(m.a0, m.a1), d(m.a1, m.b1), d(m.b0, m.b1)});
}

// n positions at increasing crank travel within `spread` degrees, at least `gap` apart.
inline Sampled sample(std::mt19937& random, const analysis::Linkage& m, int n, double spread = 300,
                      double gap = 12) {
  std::uniform_real_distribution<double> unit(0, 1);
  Sampled s;
  s.linkage = m;
  s.size = longestLink(m);
  const analysis::Facts facts = analysis::linkageFacts(m, analysis::Driver::Crank);
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  motion.stepDegrees = 1;
  for (;;) {
    // Travel 0 stays first after sorting, since the other draws are not negative.
    std::vector<double> t{0};
    for (int i = 1; i < n; ++i) t.push_back(spread * unit(random));
    std::sort(t.begin(), t.end());
    bool apart = true;
    for (int i = 1; i < n; ++i) apart = apart && t[i] - t[i - 1] >= gap;
    // One close pair discards the whole set. The loop can end only if n - 1 gaps fit in the
    // spread: with 300 and 12, 25 gaps already fill it, so keep n well below 26.
    if (!apart) continue;
    s.travel = t;
    break;
  }
  for (double t : s.travel) s.positions.push_back(analysis::positionAtTravel(m, facts, motion, t));
  return s;
}

inline std::vector<Pose> poses(const Sampled& s) {
  std::vector<Pose> out;
  for (const auto& p : s.positions) out.push_back({p.p, p.couplerAngle});
  return out;
}

}  // namespace torvek::synthesis::testing
