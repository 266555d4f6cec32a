// The analysis core's exact boundaries, one row each: a step that lands on a limit, with and
// without going through it; ranges whose quotient by the step rounds below a whole number;
// ties of lengths for the shortest and longest link; a circuit that starts at a transmission
// extreme; a first position a hair from a toggle. Each row names the choice it pins down, so
// that a core which takes the boundary the other way fails that row.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

// Tables the boundary cases as rows of a name and a check, and runs them in one test. A check
// builds a linkage from typed points or from link lengths, sends it through the analysis core, and
// returns an empty string when the result is as named, otherwise a text saying what differed.
// Checks that need positions go through a helper that takes the linkage's facts first and hands
// them to the motion analysis, since the limits, singular positions and circuit length in the
// facts are what the rows compare the positions and summary with. Rows share no state, so their
// order does not matter.
constexpr double kRadian = std::numbers::pi / 180;

// A textbook crank-rocker: ground 4, crank 1, coupler 4, rocker 3, the crank at `crankAngle`.
Linkage crankRocker(double crankAngle, double scale = 1) {
  // The lengths go in as ground, crank, coupler, rocker, and all of them scale together with the
  // coupler point, so `scale` changes the size of the linkage but none of its angles. The result
  // is dereferenced unchecked, so the lengths and angle passed here must be ones that assemble.
  LengthsInput in;
  in.lengths = {4 * scale, 1 * scale, 4 * scale, 3 * scale};
  in.crankAngle = crankAngle;
  in.couplerPointAs = CouplerPointAs::CouplerFrame;
  in.couplerPoint = {2 * scale, 1 * scale};
  return *linkageFromLengths(in).linkage;
}

// Keeps the facts beside the rows and summary made from them, so that a check can compare a
// position with a limit of the very same calculation, often by exact equality.
struct Run {
  Facts facts;
  std::vector<Position> rows;
  Summary summary;
};

Run run(const Linkage& k, const Motion& m) {
  Run r;
  // The facts must come first, because the analysis takes them as input. The callback then copies
  // the positions into `rows` in the order they are given, so an index into `rows` counts from the
  // first position at 0.
  r.facts = linkageFacts(k, m);
  r.summary = analyseMotion(k, r.facts, m, [&](const Position& p) { r.rows.push_back(p); });
  return r;
}

// Sets only the four fields the rows vary most. The whole-circuit and other-form switches keep
// their defaults unless a row sets them on the result.
Motion motion(Driver d, double range, double step, bool throughLimits = false) {
  Motion m;
  m.driver = d;
  m.rangeDegrees = range;
  m.stepDegrees = step;
  m.throughLimits = throughLimits;
  return m;
}

// A crank-driven linkage whose coupler and rocker are `area` (of the largest link squared)
// from stretched out in line in the first position.
Linkage nearToggle(double area) {
  // B1 starts at (2, 0.5), the midpoint of A1 and B0, and moves `off` along (1, 4) / diagonal, the
  // unit vector square to the line between them. The cross product of coupler and rocker is then
  // off * diagonal = area * 16, so `area` is that product over the ground squared, which is twice
  // the triangle's area. For 2e-12 the offset is about 7.8e-12.
  const Point a0{0, 0}, a1{0, 1}, b0{4, 0};
  const double diagonal = std::hypot(4.0, -1.0);  // A1 -> B0
  const double off = area * 16 / diagonal;        // the largest link is the ground, 4
  const Point b1{2 + off * 1 / diagonal, 0.5 + off * 4 / diagonal};
  return {a0, a1, b0, b1, {1, 2}};
}

using Check = std::function<std::string()>;  // empty when the row holds, else what failed

std::string expect(bool holds, const std::string& what) {
  return holds ? "" : what;
}

struct Row {
  const char* name;
  Check check;
};

const Row kRows[] = {
    {"a step equal to the limit stops there, the position at the limit not given",
     [] {
       const Linkage k = crankRocker(30);
       const Facts f = linkageFacts(k, Driver::Rocker);
       // Driver angles of limits are measured from the first position, so this value serves
       // directly as a step. One step of exactly this size lands on the limit with no rounding,
       // which the equality tests below depend on.
       const double limit = f.forwardLimit->driverAngle;
       const Run r = run(k, motion(Driver::Rocker, 360, limit));
       if (r.rows.size() != 1) return "positions " + std::to_string(r.rows.size()) + ", not 1";
       return expect(r.summary.stop && r.summary.stop->step == 1 &&
                         r.summary.stop->stepAngle == limit && r.summary.stop->limitAngle == limit,
                     "the stop is not step 1 at the limit");
     }},
    {"a step equal to the limit with through-limits gives the position at it, without rates",
     [] {
       // With the crank at 6 degrees the dyad's discriminant at the limit rounds above zero.
       const Linkage k = crankRocker(6);
       const Facts f = linkageFacts(k, Driver::Rocker);
       const double limit = f.forwardLimit->driverAngle;
       // Two steps of one limit each: the start, the limit itself, and a position as far again
       // beyond the turn-round. The count is checked before rows 1 and 2 are indexed.
       const Run r = run(k, motion(Driver::Rocker, 2 * limit, limit, true));
       if (r.rows.size() != 3) return "positions " + std::to_string(r.rows.size()) + ", not 3";
       const Position& at = r.rows[1];
       std::string problem;
       if (at.driverAngle != limit) problem += "not at the limit; ";
       // At a limit the driven links' speeds grow without bound for a steady driver, so the
       // position is given with its rates marked unknown and the velocity NaN instead of a huge
       // number.
       if (at.ratesKnown || !std::isnan(at.crankVelocity)) problem += "rates at the limit; ";
       // Passing through the limit moves the linkage to its other assembly. The limit's own row
       // still counts as the old branch, and the change shows from the next row on.
       if (at.branch != 1 || r.rows[2].branch != -1) problem += "branches not 1 then -1; ";
       if (std::hypot(at.a.x - f.forwardLimit->a.x, at.a.y - f.forwardLimit->a.y) > 1e-12) {
         problem += "not the limit's position; ";
       }
       if (r.summary.stop) problem += "stopped; ";
       // A step whose multiple lands on the limit only to rounding is placed at it all the same.
       for (int parts = 3; parts < 60; ++parts) {
         const double step = limit / parts;
         // Looks for the first division whose product misses the limit by a rounding, since an
         // exact product would only repeat the case above. The loop ends after that one trial.
         if (static_cast<double>(parts) * step == limit) continue;
         const Run near = run(k, motion(Driver::Rocker, limit, step, true));
         const Position& last = near.rows.back();
         if (last.step != parts || last.ratesKnown)
           problem += "a rounding from the limit has rates; ";
         if (std::hypot(last.a.x - f.forwardLimit->a.x, last.a.y - f.forwardLimit->a.y) > 1e-12) {
           problem += "a rounding from the limit is not the limit's position; ";
         }
         break;
       }
       return problem;
     }},
    {"0.3 in steps of 0.1 gives 4 positions, 0.7 in steps of 0.1 gives 8",
     [] {
       const Linkage k = crankRocker(30);
       std::string problem;
       // In doubles 0.3 / 0.1 is 2.9999999999999996 and 0.7 / 0.1 is 6.999999999999999, so a plain
       // floor would lose the last position of each. The negative range shows that the count
       // depends on its size and not on its sign.
       for (auto [range, count] : {std::pair{0.3, 4}, std::pair{0.7, 8}, std::pair{-0.3, 4}}) {
         const Motion m = motion(Driver::Crank, range, 0.1);
         const Run r = run(k, m);
         // The count announced beforehand and the number of positions really delivered must agree,
         // so both are held to the same number.
         if (positionCount(r.facts, m) != count || static_cast<int>(r.rows.size()) != count) {
           problem += std::to_string(range) + " gives " + std::to_string(r.rows.size()) + "; ";
         }
       }
       return problem;
     }},
    {"a range just short of a whole number of steps does not round up",
     [] {
       const Linkage k = crankRocker(30);
       // The quotient is 2.9999997, short by far more than rounding. Two whole steps fit, giving
       // 0, 0.1 and 0.2. With the row before, this brackets the tolerance: a miss in the last
       // digits counts as whole, one part in ten million does not.
       const Motion m = motion(Driver::Crank, 0.3 * (1 - 1e-7), 0.1);
       return expect(positionCount(linkageFacts(k, m), m) == 3, "not 3 positions");
     }},
    {"of two shortest links the one first in ground, crank, rocker, coupler is named",
     [] {
       std::string problem;
       struct Tie {
         LinkLengths lengths;
         const char* shortest;
         const char* longest;
         const char* type;
       };
       // Lengths are listed ground, crank, coupler, rocker, but ties are settled with the rocker
       // ahead of the coupler: {2, 3, 1.5, 1.5} must name the rocker although the coupler stands
       // before it. The third and fifth cases tie the longest link instead, and there the ground
       // wins. The types follow from the sums: {3, 1, 3, 2} has 1 + 3 < 3 + 2 with the crank
       // shortest, a crank-rocker, while {2, 1, 3, 1} has 1 + 3 > 2 + 1, a triple-rocker.
       for (const Tie& t : {Tie{{2, 1, 3, 1}, "crank", "coupler", "triple-rocker"},
                            Tie{{1, 2, 3, 1}, "ground", "coupler", "triple-rocker"},
                            Tie{{3, 1, 3, 2}, "crank", "ground", "crank-rocker"},
                            Tie{{2, 3, 1.5, 1.5}, "rocker", "crank", "triple-rocker"},
                            Tie{{4, 4, 1, 2}, "coupler", "ground", "double-rocker"}}) {
         const Classification c = classify(t.lengths);
         if (c.shortestLink != t.shortest || c.longestLink != t.longest || c.type != t.type) {
           problem += c.shortestLink + "/" + c.longestLink + "/" + c.type + " for " + t.shortest +
                      "/" + t.longest + "; ";
         }
         if (c.type == "crank-rocker" &&
             c.detail.find("crank A0A1 is the shortest") == std::string::npos) {
           problem += "detail " + c.detail + "; ";
         }
       }
       return problem;
     }},
    {"a circuit that starts at a transmission extreme names it at travel 0",
     [] {
       std::string problem;
       for (double scale : {1e-3, 1.0, 7.3, 1e5}) {
         // The crank pointing at B0 (smallest) or away from it (largest) in the first position.
         for (double crankAngle : {0.0, 180.0}) {
           Motion m = motion(Driver::Crank, 0, 0.5, true);
           // With this set the motion goes once round the circuit, which is why the range can stay
           // 0 here and in the other whole-circuit rows.
           m.wholeCircuit = true;
           const Run r = run(crankRocker(crankAngle, scale), m);
           // The circuit comes back to the same extreme at its end, so travel 0 and the full
           // circuit tie to within rounding and the first must win. The scales from 1e-3 to 1e5
           // catch a tolerance that is absolute instead of relative to the links.
           const Extreme& e =
               crankAngle == 0 ? r.summary.smallestTransmission : r.summary.largestTransmission;
           const Extreme& c = crankAngle == 0 ? r.summary.circuitSmallestTransmission
                                              : r.summary.circuitLargestTransmission;
           if (e.travel != 0 || c.travel != 0) {
             problem += "scale " + std::to_string(scale) + " crank " + std::to_string(crankAngle) +
                        " at travel " + std::to_string(e.travel) + "; ";
           }
         }
       }
       return problem;
     }},
    {"a first position 5e-11 or 2e-12 from a toggle is accepted and given as typed; 5e-13 is "
     "refused",
     [] {
       std::string problem;
       for (auto [area, name] : {std::pair{5e-11, "5e-11"}, std::pair{2e-12, "2e-12"}}) {
         const Linkage hair = nearToggle(area);
         if (assemblyProblem(hair, Driver::Crank)) {
           problem += std::string(name) + " refused; ";
           continue;
         }
         const Run r = run(hair, motion(Driver::Crank, 10, 5));
         if (r.rows.empty()) return std::string("no rows");
         // The tolerance is smaller than the 7.8e-12 by which B1 stands off the line at 2e-12, so
         // a core that snapped B onto the toggle would fail here.
         if (std::hypot(r.rows[0].b.x - hair.b1.x, r.rows[0].b.y - hair.b1.y) > 4e-12) {
           problem += "the first row is not B1; ";
         }
       }
       const auto refused = assemblyProblem(nearToggle(5e-13), Driver::Crank);
       // The wording is checked too, so that a refusal for some other reason does not pass as this
       // one.
       if (!refused || refused->find("limit of the crank") == std::string::npos) {
         problem += "5e-13 accepted; ";
       }
       return problem;
     }},
    {"a change point's touched bound is a singular position, not a limit",
     [] {
       const Linkage parallelogram{{0, 0}, {0.3, 0.4}, {2, 0}, {2.3, 0.4}, {1, 1}};
       const Facts f = linkageFacts(parallelogram, Driver::Crank);
       // Crank and rocker are both 0.5, ground and coupler both 2, so all four links fall in line
       // when the crank points along the ground either way. Those are the two singular positions,
       // and the crank can go on through both, so neither may be reported as a limit.
       return expect(f.driverTurnsFully && f.singulars.size() == 2 && !f.forwardLimit,
                     "not a full turn with two singular positions");
     }},
    {"a whole circuit whose steps do not divide it ends exactly at its end",
     [] {
       Motion m = motion(Driver::Rocker, 0, 7, true);
       m.wholeCircuit = true;
       const Run r = run(crankRocker(30), m);
       // The whole steps of 7 degrees, plus the start, plus one shorter step to the end, hence
       // steps + 2. The travel is compared exactly because the last position must take the
       // circuit's length itself, not a sum of steps.
       const std::size_t steps = static_cast<std::size_t>(std::floor(r.facts.circuitDegrees / 7));
       return expect(r.rows.size() == steps + 2 && r.rows.back().travel == r.facts.circuitDegrees,
                     "the last position is not at the circuit's end");
     }},
    {"a whole circuit that steps divide exactly has no extra position",
     [] {
       Motion m = motion(Driver::Crank, 0, 0.1, true);
       m.wholeCircuit = true;
       const Run r = run(crankRocker(30), m);
       // 360 / 0.1 is 3600 steps, so 3601 positions with the start. One more would mean that a
       // rounding in the division had been taken for a remainder.
       return expect(r.rows.size() == 3601, std::to_string(r.rows.size()) + " positions");
     }},
    {"crank and rocker 1e-11 from parallel have an instant centre; 1e-13 from it, none",
     [] {
       std::string problem;
       for (auto [off, exists] : {std::pair{1e-11, true}, std::pair{1e-13, false}}) {
         // The crank lies along the x axis and the rocker rises by `off` over a length of 1. Their
         // lines cross about 1e11 away for 1e-11, still a usable point. At 1e-13 they are treated
         // as parallel.
         const Linkage k{{0, 0}, {1, 0}, {4, 1}, {5, 1 + off}, {2, 2}};
         const Run r = run(k, motion(Driver::Crank, 0, 1));
         if (r.rows.at(0).centreExists != exists) problem += "wrong at " + std::to_string(off);
       }
       return problem;
     }},
    {"a link 1e-10 of the largest has a length; 1e-13 of it, none",
     [] {
       std::string problem;
       for (auto [crank, refused] : {std::pair{4e-10, false}, std::pair{4e-13, true}}) {
         // The ground, 4, is the largest link, so cranks of 4e-10 and 4e-13 are 1e-10 and 1e-13 of
         // it.
         const Linkage k{{0, 0}, {0, crank}, {4, 0}, {2, 3}, {1, 1}};
         const auto why = assemblyProblem(k, Driver::Coupler);
         // Only the complaint about the crank's length counts. Any other problem reported for the
         // longer crank does not fail the row.
         if (refused != (why && why->find("crank A0A1 has no length") != std::string::npos)) {
           problem += "wrong for a crank of " + std::to_string(crank) + "; ";
         }
       }
       return problem;
     }},
    {"lengths equal to rounding make a change point, 1e-10 apart they do not",
     [] {
       std::string problem;
       // A parallelogram typed in tenths: its opposite sides equal only to rounding.
       const Linkage tenths{{0, 0}, {0.1, 0.7}, {0.3, 0}, {0.4, 0.7}, {0.2, 0.7}};
       if (linkageFacts(tenths, Driver::Crank).classification.type !=
           "change point, parallelogram") {
         problem += "the parallelogram in tenths is not one; ";
       }
       // Shortest plus longest is 5 and the other two make 5 + 1e-10. That gap is small but far
       // above rounding, so it must count as a real difference.
       if (classify({4, 1, 4, 1 + 1e-10}).condition == GrashofCondition::ChangePoint) {
         problem += "1e-10 apart is a change point; ";
       }
       return problem;
     }},
    {"a bound 1e-9 past the end of its range is neither a limit nor a singular position",
     [] {
       LengthsInput in;
       // The distance from A1 to B0 runs from 3 to 5 as the crank turns, while the dyad can span
       // from 3 - 1e-9 to 5 + 1e-9. Both bounds are missed by a hair, so the crank turns fully
       // without ever touching one.
       in.lengths = {4, 1, 4, 1 + 1e-9};  // coupler + rocker just past ground + crank
       in.crankAngle = 50;
       const Facts f = linkageFacts(*linkageFromLengths(in).linkage, Driver::Crank);
       return expect(f.driverTurnsFully && f.singulars.empty(), "a singular position or limit");
     }},
    {"a whole circuit 1e-5 degree short of its end gets a last position there",
     [] {
       Motion m = motion(Driver::Crank, 0, (360 - 1e-5) / 1000, true);
       m.wholeCircuit = true;
       const Run r = run(crankRocker(30), m);
       // A thousand steps reach 360 - 1e-5, giving 1001 positions with the start. The remainder is
       // too large to be rounding, so a further position is added at exactly 360.
       return expect(r.rows.size() == 1002 && r.rows.back().travel == 360,
                     std::to_string(r.rows.size()) + " positions");
     }},
    {"a circuit starting 6e-5 degree past its extreme names the extreme where it is",
     [] {
       Motion m = motion(Driver::Crank, 0, 0.5, true);
       m.wholeCircuit = true;
       const Run r = run(crankRocker(6e-5), m);
       const double at = r.summary.smallestTransmission.travel;
       // The smallest angle comes with the crank at 0, which from this start is reached after
       // 359.99994 degrees. The tolerance of 1e-6 is finer than the 6e-5 offset, so neither 0 nor
       // 360 would pass: the start must not be taken for the extreme merely because it is close.
       return expect(std::fabs(at - (360 - 6e-5)) < 1e-6, "at travel " + std::to_string(at));
     }},
    {"a kite folded onto its pivot by a step is where continuity puts it",
     [] {
       LengthsInput in;
       in.lengths = {2, 2, 4, 4};
       in.crankAngle = 55;
       // Four steps of 76.25 make 305, and 55 + 305 = 360, so the last row, index 4, has the crank
       // along the ground. With both of length 2, A1 then falls on B0 at (2, 0).
       const Run r = run(*linkageFromLengths(in).linkage, motion(Driver::Crank, 305, 76.25));
       // At 305 degrees of travel A1 lies on B0, to a rounding that leaves the line between
       // them without a direction; B is then 4 from B0 towards -x, where its neighbours lead,
       // and carries no rates.
       const Position& at = r.rows.at(4);
       std::string problem;
       if (std::hypot(at.b.x + 2, at.b.y) > 1e-9) problem += "B is not at (-2, 0); ";
       if (at.ratesKnown) problem += "rates at the fold; ";
       return problem;
     }},
    {"a kite held through its one fold a turn closes its circuit after two turns of the crank",
     [] {
       LengthsInput in;
       in.lengths = {2, 2, 4, 4};
       in.crankAngle = 55;
       const Linkage k = *linkageFromLengths(in).linkage;
       std::string problem;
       for (bool otherForm : {false, true}) {
         Motion m = motion(Driver::Crank, 0, 5, true);
         m.wholeCircuit = true;
         m.otherFormAtSingular = otherForm;
         const Run r = run(k, m);
         // Ground and crank are equal, so B stays on a line through A0 at half the crank's angle.
         // One turn of the crank swings that line by only 180 degrees and leaves B at its other
         // end, so it takes 720 to close. Changing to the other form at the fold, met once a turn,
         // brings B home after 360.
         const double turns = otherForm ? 360 : 720;
         if (r.facts.circuitDegrees != turns) problem += "circuit not " + std::to_string(turns);
         const Position& last = r.rows.back();
         // The circuit's length alone could be right while the positions are not, so the last B
         // must also come back to the first.
         if (std::hypot(last.b.x - k.b1.x, last.b.y - k.b1.y) > 1e-9) problem += "not closed; ";
       }
       return problem;
     }},
    {"round a circuit through both limits, a singular position between them is passed on both "
     "assemblies without a jump",
     [] {
       LengthsInput in;
       in.lengths = {3, 1, 3.5, 1.5};  // a change-point crank-rocker, driven by its rocker
       in.crankAngle = 40;
       const Linkage k = *linkageFromLengths(in).linkage;
       Motion m = motion(Driver::Rocker, 0, 1, true);
       m.wholeCircuit = true;
       const Run r = run(k, m);
       // 1 + 3.5 equals 3 + 1.5, which gives the change point, and the rocker as driver gives the
       // limits. The row means nothing without both, so they are confirmed before any distance is
       // measured.
       if (r.facts.singulars.size() != 1 || r.facts.driverTurnsFully) return std::string("setup");
       double jump = 0;
       for (std::size_t n = 1; n < r.rows.size(); ++n) {
         jump = std::max(jump, std::hypot(r.rows[n].a.x - r.rows[n - 1].a.x,
                                          r.rows[n].a.y - r.rows[n - 1].a.y));
       }
       const Position& last = r.rows.back();
       // The crank's end moves fast near a limit even for one degree of the rocker, so the bound
       // of 0.6 leaves room for that. It is still well under the 2 that a jump across the crank's
       // circle could reach. Closing on A1 shows that the assembly at the end is the first one
       // again.
       return expect(jump < 0.6 && std::hypot(last.a.x - k.a1.x, last.a.y - k.a1.y) < 1e-9,
                     "a jump of " + std::to_string(jump) + " or not closed");
     }},
    {"a parallelogram's coupler, which never turns, has both extremes at travel 0",
     [] {
       const Linkage parallelogram{{0, 0}, {0.3, 0.4}, {2, 0}, {2.3, 0.4}, {1, 1}};
       const Run r = run(parallelogram, motion(Driver::Crank, 90, 5));
       std::string problem;
       // The rocker goes round with the crank, so the coupler is the only follower expected here.
       if (r.summary.rockingFollowers.size() != 1) return std::string("not one rocking follower");
       const FollowerExtremes& e = r.summary.rockingFollowers[0];
       if (std::string(e.link) != "coupler") problem += std::string("the follower is ") + e.link;
       // The coupler's angle is constant and differs between rows by rounding alone. Without a
       // tolerance that noise would pick some later row as an extreme, so equal values must keep
       // the first position.
       if (e.smallest.travel != 0 || e.largest.travel != 0) {
         problem += "extremes at travel " + std::to_string(e.smallest.travel) + " and " +
                    std::to_string(e.largest.travel) + "; ";
       }
       return problem;
     }},
    {"through a folded and then a stretched limit, the largest transmission angle is at the "
     "second limit",
     [] {
       LengthsInput in;
       in.lengths = {4, 3, 4, 2};
       in.crankAngle = 90;
       const Linkage k = *linkageFromLengths(in).linkage;
       const Run r = run(k, motion(Driver::Crank, 360, -1, true));
       const Limit& first = *r.facts.backwardLimit;
       const Limit& second = *r.facts.forwardLimit;
       if (first.stretched || !second.stretched) return std::string("setup: not folded, stretched");
       // The negative step goes backward first. The crank starts at 90 and meets the folded limit
       // near 28.96 degrees, a driver angle of about -61.04, then turns back to the stretched
       // limit near 117.28, at about +27.28. The travel adds both legs without sign: 61.04 +
       // 88.32, about 149.4 degrees.
       const double toSecond = -first.driverAngle + (second.driverAngle - first.driverAngle);
       const Extreme& e = r.summary.largestTransmission;
       std::string problem;
       // The driver angle must be the limit's own value and is compared exactly, while the travel
       // is a sum and is allowed a rounding.
       if (e.driverAngle != second.driverAngle) {
         problem += "at the driver's " + std::to_string(e.driverAngle) + "; ";
       }
       if (std::fabs(e.travel - toSecond) > 1e-9) {
         problem += "at travel " + std::to_string(e.travel) + ", not " + std::to_string(toSecond);
       }
       // Stretched out, coupler and rocker form one straight line, so the angle between them is
       // 180, which no position between rows can exceed.
       if (std::fabs(e.angle - 180) > 1e-9) problem += "not 180 degrees; ";
       return problem;
     }},
    {"a parallelogram through its change points has a circuit of 360 degrees, 73 rows at 5",
     [] {
       const Linkage parallelogram{{0, 0}, {0.3, 0.4}, {2, 0}, {2.3, 0.4}, {1, 1}};
       const Run r = run(parallelogram, motion(Driver::Crank, 360, 5, true));
       std::string problem;
       if (r.facts.circuitDegrees != 360) {
         problem += "circuit " + std::to_string(r.facts.circuitDegrees) + "; ";
       }
       // 360 / 5 + 1 = 73. The crank starts near 53.13 degrees, so both change points fall between
       // rows and are passed without adding a row or stopping.
       if (r.rows.size() != 73) problem += std::to_string(r.rows.size()) + " rows; ";
       if (r.summary.stop) problem += "stopped; ";
       return problem;
     }},
};

TEST(AnalysisBoundaries, EachBoundaryIsTakenTheWayItsRowSays) {
  // EXPECT_EQ does not end the test on a mismatch, so the remaining rows still run, and the row's
  // name is printed beside the text of what failed.
  for (const Row& row : kRows) EXPECT_EQ(row.check(), "") << row.name;
}

}  // namespace
}  // namespace torvek::analysis
