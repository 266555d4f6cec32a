// The per-linkage facts: the Grashof classification, the driver's limits and singular
// positions, the form held through them, and a crank-rocker's toggles and time ratio.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/geometry.h"
#include "analysis/limits.h"
#include "analysis/placing.h"
#include "analysis/setup.h"
#include "analysis/tolerances.h"
#include "base/portable_math.h"

namespace torvek::analysis {

// Derives what holds for a linkage as a whole, before a run is sampled: its Grashof class, how far
// the driver can turn, where its two forms meet and, for a crank-rocker, the time ratio. The
// overload taking a driver does the geometry from one prepared setup: lengths feed the
// classification, in-line rotations become limits, and touched bounds become singular positions.
// The overload taking a motion calls it first, then adds what depends on step direction and on the
// choice at singular positions. Toggles come from a second pass with the rocker as driver; that
// pass uses the driver overload, so it does not recurse.
const char* driverName(Driver driver) {
  switch (driver) {
    case Driver::Crank:
      return "crank";
    case Driver::Rocker:
      return "rocker";
    case Driver::Coupler:
    default:
      return "coupler";
  }
}

// Compares shortest plus longest with the other two links. Ground 4, crank 1, coupler 3 and rocker
// 3 give 1 + 4 - 6 = -1, below the tolerance band, with the crank shortest: a crank-rocker.
Classification classify(const LinkLengths& len) {
  struct Link {
    const char* name;
    double length;
  };
  // In the order that settles ties: the fixed link, then the two beside it, then the coupler.
  const Link links[4] = {{"ground", len.ground},
                         {"crank", len.crank},
                         {"rocker", len.rocker},
                         {"coupler", len.coupler}};
  // Strict comparisons leave a tie with the earlier entry, so the table's order decides which name
  // is reported. With four equal links both indices stay at the ground.
  int s = 0, l = 0;
  for (int n = 1; n < 4; ++n) {
    if (links[n].length < links[s].length) s = n;
    if (links[n].length > links[l].length) l = n;
  }
  Classification c;
  c.shortest = links[s].length;
  c.longest = links[l].length;
  // Subtracting from the sum, rather than picking the two remaining entries, also works when
  // shortest and longest are the same entry: four links of 5 give 20 - 5 - 5 = 10.
  c.others = len.ground + len.crank + len.coupler + len.rocker - c.shortest - c.longest;
  c.shortestLink = links[s].name;
  c.longestLink = links[l].name;
  const double total = len.ground + len.crank + len.coupler + len.rocker;
  const double excess = c.shortest + c.longest - c.others;
  // Scaled by the sum of the lengths, so the class does not depend on the unit they are given in.
  const double tolerance = kLengthTie * total;
  const std::string shortest = links[s].name;

  if (excess < -tolerance) {
    c.condition = GrashofCondition::Grashof;
    if (shortest == "ground") {
      c.type = "double-crank";
      c.detail = "the ground is the shortest link: crank A0A1 and rocker B0B1 both turn fully";
      c.barker = "I-1 GCCC";
    } else if (shortest == "crank") {
      c.type = "crank-rocker";
      c.detail = "the crank A0A1 is the shortest link and turns fully; the rocker B0B1 rocks";
      c.barker = "I-2 GCRR";
    } else if (shortest == "coupler") {
      c.type = "double-rocker";
      c.detail = "the coupler A1B1 is the shortest link and turns fully; crank and rocker rock";
      c.barker = "I-3 GRCR";
    } else {
      c.type = "rocker-crank";
      c.detail = "the rocker B0B1 is the shortest link and turns fully; the crank A0A1 rocks";
      c.barker = "I-4 GRRC";
    }
    return c;
  }
  if (excess > tolerance) {
    c.condition = GrashofCondition::NonGrashof;
    c.type = "triple-rocker";
    const char* place = shortest == "ground"    ? "is the fixed link"
                        : shortest == "coupler" ? "is opposite the fixed link"
                                                : "is beside the fixed link";
    c.detail = "no link turns fully; the shortest link, the " + shortest + ", " + place +
               "; the longest is the " + links[l].name;
    const std::string longest = links[l].name;
    // The class number follows the longest link here, whereas the Grashof and change-point cases
    // go by the shortest.
    c.barker = longest == "ground"    ? "II-1 RRR1"
               : longest == "crank"   ? "II-2 RRR2"
               : longest == "coupler" ? "II-3 RRR3"
                                      : "II-4 RRR4";
    return c;
  }
  c.condition = GrashofCondition::ChangePoint;
  auto same = [&](double x, double y) { return std::fabs(x - y) <= tolerance; };
  const bool allSame =
      same(len.ground, len.crank) && same(len.ground, len.coupler) && same(len.ground, len.rocker);
  const bool opposite = same(len.ground, len.coupler) && same(len.crank, len.rocker);
  const bool kite = (same(len.ground, len.crank) && same(len.coupler, len.rocker)) ||
                    (same(len.ground, len.rocker) && same(len.crank, len.coupler));
  // The rhombus must be tested first, because it also satisfies the parallelogram and kite
  // conditions. Those in turn precede the shortest-link cases, where a tie would name just one of
  // two equal links.
  if (allSame) {
    c.type = "change point, all four links equal";
    c.detail = "a rhombus: it folds flat where any two links lie in line";
    c.barker = "III-6 S3X";
  } else if (opposite) {
    c.type = "change point, parallelogram";
    c.detail = "opposite links equal: a parallelogram or an antiparallelogram";
    c.barker = "III-5 S2X";
  } else if (kite) {
    c.type = "change point, kite";
    c.detail = "two pairs of adjacent links equal (a deltoid)";
    c.barker = "III-5 S2X";
  } else if (shortest == "ground") {
    c.type = "change point, double-crank";
    c.detail = "s + l = p + q with the ground the shortest link; it can fold flat";
    c.barker = "III-1 SCCC";
  } else if (shortest == "crank") {
    c.type = "change point, crank-rocker";
    c.detail = "s + l = p + q with the crank the shortest link; it can fold flat";
    c.barker = "III-2 SCRR";
  } else if (shortest == "coupler") {
    c.type = "change point, double-rocker";
    c.detail = "s + l = p + q with the coupler the shortest link; it can fold flat";
    c.barker = "III-3 SRCR";
  } else {
    c.type = "change point, rocker-crank";
    c.detail = "s + l = p + q with the rocker the shortest link; it can fold flat";
    c.barker = "III-4 SRRC";
  }
  return c;
}

namespace {

// A crank-rocker's toggles: the rocker's limits, where crank and coupler lie in line.
std::optional<CrankRockerFacts> crankRockerFacts(const Linkage& linkage, const Facts& f,
                                                 const Motion& m) {
  // A double-crank passes this test too; it is turned away below, when its rocker proves to have
  // no limits.
  if (m.driver != Driver::Crank || !f.driverTurnsFully) return std::nullopt;
  const Facts rf = linkageFacts(linkage, Driver::Rocker);
  if (rf.driverTurnsFully || !rf.forwardLimit) return std::nullopt;
  const double dir0 = m.stepDegrees < 0 ? -1 : 1;
  const double crankFirst = direction(linkage.a1 - linkage.a0);
  CrankRockerFacts c;
  int n = 0;
  for (const Limit* l : {&*rf.forwardLimit, &*rf.backwardLimit}) {
    RockerToggle& t = c.toggles[n++];
    t.a = l->a;
    t.b = l->b;
    t.p = l->p;
    t.stretched = l->stretched;
    t.crankAngle = direction(l->a - linkage.a0);
    t.couplerAngle = direction(l->b - l->a);
    t.rockerAngle = l->absoluteAngle;
    // Crank travel from the first position in the direction of motion, in [0, 360). With the crank
    // first at 30 and a toggle at 350, the turned difference is -40: 320 degrees of travel
    // forwards, 40 backwards.
    double travel = std::fmod(dir0 * turnDegrees(t.crankAngle - crankFirst) + 360, 360);
    if (travel >= 360) travel -= 360;
    t.crankTravel = travel == 0 ? 0.0 : travel;
  }
  // Puts the toggle the crank reaches first at index 0; the strokes below rely on that order.
  if (c.toggles[1].crankTravel < c.toggles[0].crankTravel) std::swap(c.toggles[0], c.toggles[1]);
  // Driver angles are rotations from the first position, not directions, so their difference needs
  // no turning into range.
  c.swingDegrees = std::fabs(rf.forwardLimit->driverAngle - rf.backwardLimit->driverAngle);
  // Stroke 0 runs from the first toggle to the second, stroke 1 on through the end of the turn
  // back to the first.
  c.strokeCrankTravel[0] = c.toggles[1].crankTravel - c.toggles[0].crankTravel;
  c.strokeCrankTravel[1] = 360 - c.strokeCrankTravel[0];
  const bool ccw = turnDegrees(c.toggles[1].rockerAngle - c.toggles[0].rockerAngle) > 0;
  c.strokeRockerCounterClockwise[0] = ccw;
  c.strokeRockerCounterClockwise[1] = !ccw;
  // The faster stroke is the one taking less crank travel, so the ratio is at least 1. Toggles at
  // 40 and 240 give strokes of 200 and 160: stroke 1 is faster and the ratio is 1.25. Equal
  // strokes keep index 0.
  c.fasterStroke = c.strokeCrankTravel[1] < c.strokeCrankTravel[0] ? 1 : 0;
  c.timeRatio = c.strokeCrankTravel[1 - c.fasterStroke] / c.strokeCrankTravel[c.fasterStroke];
  return c;
}

}  // namespace

// The driver's facts must be filled in first, since the toggle search reads whether the driver
// turns fully.
Facts linkageFacts(const Linkage& linkage, const Motion& motion) {
  Facts f = linkageFacts(linkage, motion.driver);
  f.crankRocker = crankRockerFacts(linkage, f, motion);
  if (motion.otherFormAtSingular && !f.singulars.empty()) {
    f.heldForm = "the other form at each singular position";
    // Taking the other form, the dyad keeps its side: one turn closes the circuit.
    if (f.driverTurnsFully) f.circuitDegrees = 360;
  }
  return f;
}

Facts linkageFacts(const Linkage& linkage, Driver driver) {
  const Setup st = prepare(linkage, driver);
  Facts f;
  f.lengths = st.lengths;
  f.classification = classify(st.lengths);
  const DriverGeometry g = driverGeometry(st);
  const double psi0 = st.limits.psi0;
  const std::vector<InLineRotation>& candidates = st.limits.limits;
  // Only bounds that are crossed stop the driver. Touched ones are kept apart and become singular
  // positions, so a driver can turn fully and still have some.
  if (candidates.empty()) {
    f.driverTurnsFully = true;
    f.circuitDegrees = 360;
    f.driverRangeDegrees = 360;
  } else {
    // Rotations lie in [0, 2 pi) from the first position, so the smallest is the first limit met
    // forwards and the largest, less a turn, the first met backwards. Candidates at 50 and 290
    // degrees give limits at 50 and -70, a range of 120 and a circuit of 240, there and back.
    const InLineRotation* ahead = &candidates[0];
    const InLineRotation* behind = &candidates[0];
    for (const InLineRotation& c : candidates) {
      if (c.rotation < ahead->rotation) ahead = &c;
      if (c.rotation > behind->rotation) behind = &c;
    }
    auto limit = [&](const InLineRotation& c, double rotation) {
      Limit l;
      l.driverAngle = rotation / kRadian;
      // The coupler's limits are found on B->A (the arm that turns about B0 with it); its
      // direction is A->B, as in the rows.
      l.absoluteAngle =
          st.driver == Driver::Coupler
              ? turnDegrees(st.driverDirection + l.driverAngle)
              : direction({portable::cos(psi0 + rotation), portable::sin(psi0 + rotation)});
      l.stretched = c.stretched;
      l.links = g.links;
      l.how = c.stretched ? g.stretchedText : g.foldedText;
      // Both assemblies meet here: the dyad's point is on the line of its centres.
      const Position p = place(st, l.driverAngle, 0);
      l.a = p.a;
      l.b = p.b;
      l.p = p.p;
      return l;
    };
    f.forwardLimit = limit(*ahead, ahead->rotation);
    f.backwardLimit = limit(*behind, behind->rotation - 2 * std::numbers::pi);
    f.driverRangeDegrees = f.forwardLimit->driverAngle - f.backwardLimit->driverAngle;
    f.circuitDegrees = 2 * f.driverRangeDegrees;
  }
  // The singular positions, in order of rotation; both forms meet there, so the dyad's point
  // is on the line of its centres (or, with the centres one point, where continuity puts it).
  for (double rotation : st.singulars) {
    const InLineRotation* touch = nullptr;
    for (const InLineRotation& c : st.limits.touches) {
      const double r = c.rotation / kRadian;
      // A singular position may be held as a backward rotation: a touch at 300 degrees matches 300
      // or -60. The comparison is exact, so both sides must come from the same conversion to
      // degrees; without a match the description stays empty.
      if (r == rotation || r - 360 == rotation) touch = &c;
    }
    Singular s;
    s.driverAngle = rotation;
    s.absoluteAngle = turnDegrees(st.driverDirection + rotation);
    s.how = !touch              ? ""
            : touch->coincident ? g.touchCoincident
            : touch->stretched  ? g.touchStretched
                                : g.touchFolded;
    // The sign passed last is the direction in which the driver reaches this position from the
    // first one.
    const Position p =
        place(st, rotation, touch && touch->coincident ? st.side : 0.0, rotation > 0 ? 1.0 : -1.0);
    s.a = p.a;
    s.b = p.b;
    s.p = p.p;
    f.singulars.push_back(s);
  }
  // Through an odd number of singular positions a turn, the form held comes back to the first
  // position only after a second turn (a kite's rocker turns once for two of its crank).
  if (f.driverTurnsFully && f.singulars.size() % 2 == 1) f.circuitDegrees = 720;
  if (!f.singulars.empty()) {
    const LinkLengths& len = st.lengths;
    const double tie = kLengthTie * (len.ground + len.crank + len.coupler + len.rocker);
    // The same tolerance as in the classification, so the form named here agrees with the type. A
    // rhombus passes as well and is named as one of these two forms.
    const bool opposite =
        std::fabs(len.ground - len.coupler) <= tie && std::fabs(len.crank - len.rocker) <= tie;
    if (opposite) {
      // A parallelogram's crank and rocker are one vector; an antiparallelogram's are not.
      f.heldForm = length(st.crank0 - st.rocker0) <= tie ? "parallelogram" : "antiparallelogram";
    } else {
      f.heldForm = "the first position's form";
    }
  }
  return f;
}

}  // namespace torvek::analysis
