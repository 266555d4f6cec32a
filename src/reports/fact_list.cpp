// The facts of an analysis run as one list.
#include "reports/fact_list.h"

#include <cstdint>
#include <utility>

#include "reports/fact_words.h"

namespace torvek::reports {

namespace {

// The facts of the limits, the singular positions and a crank-rocker's rocker.
void addDriverFacts(std::vector<Fact>& list, const AnalysisReport& r) {
  const Facts& f = r.facts;
  // The unit is empty for words and plain counts or ratios, and "length" stands for the unit of
  // the coordinates.
  auto add = [&](std::string name, std::string value, const char* unit, std::string meaning) {
    list.push_back({std::move(name), std::move(value), unit, std::move(meaning)});
  };
  // One test covers both directions: the backward limit is read without a test of its own, so the
  // two limits have to be set together.
  if (f.forwardLimit) {
    add("limit_counter_clockwise", numberText(f.forwardLimit->driverAngle), "deg",
        "the driver's rotation from the first position to its limit counter-clockwise");
    add("limit_counter_clockwise_how", f.forwardLimit->how, "", "the links in line there");
    add("limit_clockwise", numberText(f.backwardLimit->driverAngle), "deg",
        "the driver's rotation from the first position to its limit clockwise");
    add("limit_clockwise_how", f.backwardLimit->how, "", "the links in line there");
  }
  add("circuit", numberText(f.circuitDegrees), "deg",
      "the driver's travel round the whole circuit");
  // The circuit is listed for every linkage, but a range between limits only for a driver that
  // cannot turn fully.
  if (!f.driverTurnsFully) {
    add("driver_range", numberText(f.driverRangeDegrees), "deg",
        "the driver's travel between its limits");
  }
  // Names count from 1, so the first singular position gives singular_1_at_driver and
  // singular_1_how.
  for (std::size_t n = 0; n < f.singulars.size(); ++n) {
    const std::string name = "singular_" + std::to_string(n + 1);
    add(name + "_at_driver", numberText(f.singulars[n].driverAngle), "deg",
        "the driver's rotation from the first position to a singular position");
    add(name + "_how", f.singulars[n].how, "", "the pivots in line there");
  }
  // Listed once for the linkage, after its singular positions, and left out when there are none.
  if (!f.singulars.empty()) {
    add("held_form", f.heldForm, "", "the form the linkage keeps through its singular positions");
  }
  // What follows belongs to a crank-rocker alone. A fact for other linkages has to be added above
  // this return.
  if (!f.crankRocker) return;
  const CrankRockerFacts& k = *f.crankRocker;
  for (int n = 0; n < 2; ++n) {
    const RockerToggle& g = k.toggles[n];
    const std::string name = "rocker_extreme_" + std::to_string(n + 1);
    // The common ending of the meanings in this round, so that each tells which of the two
    // extremes it describes.
    const std::string at = " where the rocker turns back (extreme " + std::to_string(n + 1) + ")";
    add(name + "_crank", numberText(g.crankAngle), "deg", "the crank's direction from +x" + at);
    add(name + "_crank_travel", numberText(g.crankTravel), "deg",
        "the crank's travel from the first position" + at);
    add(name + "_rocker", numberText(g.rockerAngle), "deg", "the rocker's direction from +x" + at);
    add(name + "_coupler", numberText(g.couplerAngle), "deg",
        "the coupler's direction from +x" + at);
    add(name + "_in_line", g.stretched ? "stretched" : "folded", "",
        "crank and coupler in line" + at);
    // Each suffix serves twice: whole in the fact's name and without its underscore in the
    // meaning.
    const std::pair<const char*, double> points[] = {{"_ax", g.a.x}, {"_ay", g.a.y},
                                                     {"_bx", g.b.x}, {"_by", g.b.y},
                                                     {"_px", g.p.x}, {"_py", g.p.y}};
    for (const auto& [suffix, value] : points) {
      // suffix + 1 steps over the underscore, so "_ax" gives the name rocker_extreme_1_ax and the
      // meaning "the coordinate ax where the rocker turns back (extreme 1)". The std::string in
      // front is needed because two character pointers cannot be added.
      add(name + suffix, numberText(value), "length",
          std::string("the coordinate ") + (suffix + 1) + at);
    }
  }
  add("rocker_swing", numberText(k.swingDegrees), "deg", "the rocker's swing between its extremes");
  add("time_ratio", numberText(k.timeRatio), "",
      "the crank's travel in the slower stroke over that in the faster");
  // fasterStroke is the index, 0 or 1, of the faster stroke in the arrays of the two strokes.
  add("faster_stroke_rocker_turns", turning(k.strokeRockerCounterClockwise[k.fasterStroke]), "",
      "the way the rocker turns in the faster stroke");
  add("faster_stroke_crank_travel", numberText(k.strokeCrankTravel[k.fasterStroke]), "deg",
      "the crank's travel in the faster stroke");
  // 1 - fasterStroke is the other stroke: with the faster one at 1, the slower is at 0.
  add("slower_stroke_crank_travel", numberText(k.strokeCrankTravel[1 - k.fasterStroke]), "deg",
      "the crank's travel in the slower stroke");
}

// The summary of the motion run.
void addSummaryFacts(std::vector<Fact>& list, const Summary& s) {
  auto add = [&](std::string name, std::string value, const char* unit, std::string meaning) {
    list.push_back({std::move(name), std::move(value), unit, std::move(meaning)});
  };
  // The count is listed even when it is 0, while the extremes below need at least one position to
  // mean anything.
  add("positions", std::to_string(s.positions), "", "the positions of the motion");
  if (s.positions > 0) {
    // The order carries meaning, since the loop takes its words from the index: even rows are
    // smallest and odd ones largest, the first two are over the motion and the last two over the
    // circuit. Row 3 thus reads "the largest transmission angle over the whole circuit".
    const std::pair<const char*, const Extreme*> extremes[] = {
        {"transmission_smallest", &s.smallestTransmission},
        {"transmission_largest", &s.largestTransmission},
        {"circuit_transmission_smallest", &s.circuitSmallestTransmission},
        {"circuit_transmission_largest", &s.circuitLargestTransmission}};
    for (std::size_t n = 0; n < 4; ++n) {
      const auto& [name, e] = extremes[n];
      const std::string which = std::string(n % 2 ? "the largest" : "the smallest") +
                                " transmission angle " +
                                (n < 2 ? "over the motion" : "over the whole circuit");
      add(name, numberText(e->angle), "deg", which);
      add(std::string(name) + "_at_driver", numberText(e->driverAngle), "deg",
          "the driver's direction at " + which);
      // The worst deviation comes once for each pair, right after its largest angle, so the
      // motion's facts stay together ahead of the circuit's.
      if (n == 1 || n == 3) {
        const std::string over = n == 1 ? "over the motion" : "over the whole circuit";
        add(n == 1 ? "transmission_worst_deviation" : "circuit_transmission_worst_deviation",
            numberText(n == 1 ? s.worstTransmissionDeviation : s.circuitWorstTransmissionDeviation),
            "deg", "the transmission angle's largest difference from 90 deg " + over);
      }
    }
    // The link's name starts each fact's name, as in rocker_motion_swing for a link called
    // "rocker". The names stay distinct as long as a link occurs once in the list; with no rocking
    // follower nothing is added.
    for (const FollowerExtremes& e : s.rockingFollowers) {
      const std::string link = e.link;
      add(link + "_motion_smallest", numberText(e.smallest.angle), "deg",
          "the " + link + "'s smallest direction over the motion");
      add(link + "_motion_smallest_at_driver", numberText(e.smallest.driverAngle), "deg",
          "the driver's direction there");
      add(link + "_motion_largest", numberText(e.largest.angle), "deg",
          "the " + link + "'s largest direction over the motion");
      add(link + "_motion_largest_at_driver", numberText(e.largest.driverAngle), "deg",
          "the driver's direction there");
      add(link + "_motion_swing", numberText(e.swingDegrees), "deg",
          "the " + link + "'s swing over the motion");
    }
  }
  if (!s.singularSteps.empty()) {
    std::string steps;
    // Joins the steps with single spaces and none in front, so steps 0 and 180 become "0 180".
    for (std::int64_t n : s.singularSteps) steps += (steps.empty() ? "" : " ") + std::to_string(n);
    add("no_rates_at_steps", steps, "", "the steps at singular positions or limits, without rates");
  }
  // Absent when the motion ran to its end, so these two facts appear only for a run cut short by a
  // limit.
  if (s.stop) {
    add("stopped_at_step", std::to_string(s.stop->step), "",
        "the step the motion stopped before, at a limit");
    add("stopped_at_limit", numberText(s.stop->limitAngle), "deg",
        "the driver's rotation from the first position to the limit it stopped at");
  }
}

}  // namespace

// Builds the list in a fixed order: the driver and link lengths, the classification, the limits
// and singular positions, then the results of the run. Facts that do not apply are left out rather
// than given an empty value, so a reader should look them up by name and not by place.
std::vector<Fact> factList(const AnalysisReport& r, const Summary& s) {
  std::vector<Fact> list;
  const Facts& f = r.facts;
  const Classification& c = f.classification;
  auto add = [&](std::string name, std::string value, const char* unit, std::string meaning) {
    list.push_back({std::move(name), std::move(value), unit, std::move(meaning)});
  };
  add("driver", analysis::driverName(r.motion.driver), "", "the link the motion turns");
  add("ground", numberText(f.lengths.ground), "length", "the length A0B0");
  add("crank", numberText(f.lengths.crank), "length", "the length A0A1");
  add("coupler", numberText(f.lengths.coupler), "length", "the length A1B1");
  add("rocker", numberText(f.lengths.rocker), "length", "the length B0B1");
  // Listed only when the first position was worked out from link lengths, since the user then has
  // not given these coordinates.
  if (r.firstPositionFromLengths) {
    const Linkage& l = r.linkage;
    const std::pair<const char*, double> coordinates[] = {
        {"a0_x", l.a0.x}, {"a0_y", l.a0.y}, {"a1_x", l.a1.x}, {"a1_y", l.a1.y},
        {"b0_x", l.b0.x}, {"b0_y", l.b0.y}, {"b1_x", l.b1.x}, {"b1_y", l.b1.y}};
    for (const auto& [name, value] : coordinates) {
      add(name, numberText(value), "length", "the first position's point the lengths gave");
    }
  }
  // For links of 80, 20, 60 and 70 this sum is 20 + 80 = 100 and the next one 60 + 70 = 130, the
  // two sides that Grashof's condition compares.
  add("s_plus_l", numberText(c.shortest + c.longest), "length",
      "the shortest and the longest link's lengths added");
  add("p_plus_q", numberText(c.others), "length", "the other two links' lengths added");
  add("condition", conditionName(c.condition), "", "Grashof's condition, s + l against p + q");
  add("type", c.type, "", "the linkage's type by which links turn fully");
  add("barker", c.barker, "", "Barker's class");
  add("shortest", c.shortestLink, "", "the shortest link");
  add("longest", c.longestLink, "", "the longest link");
  add("driver_turns_fully", f.driverTurnsFully ? "yes" : "no", "",
      "whether the driver turns a whole turn");
  // The driver's facts come from the report alone, the summary's from the run, and both are
  // appended to the same list in this order.
  addDriverFacts(list, r);
  addSummaryFacts(list, s);
  return list;
}

}  // namespace torvek::reports
