// The facts and the summary of an analysis as a small CSV of name, value and unit.
#include <cstdint>
#include <string>
#include <utility>

#include "reports/csv_text.h"
#include "reports/fact_words.h"
#include "reports/report_writers.h"
#include "reports/row_pipeline.h"

namespace torvek::analysis {

namespace {

class FactsCsvWriter : public AnalysisWriter {
 public:
  explicit FactsCsvWriter(std::ostream& out) : rows_(out) {}
  void begin(const AnalysisReport& r) override { report_ = r; }
  void position(const Position&) override {}
  void end(const Summary& s) override {
    std::string& t = rows_.text;
    const Facts& f = report_.facts;
    const Classification& c = f.classification;
    auto row = [&](const char* name, const std::string& value, const char* unit) {
      t += name;
      t += ',';
      reports::appendCsvField(t, value);
      t += ',';
      t += unit;
      t += '\n';
    };
    row("name", "value", "unit");
    row("driver", driverName(report_.motion.driver), "");
    row("ground", numberText(f.lengths.ground), "length");
    row("crank", numberText(f.lengths.crank), "length");
    row("coupler", numberText(f.lengths.coupler), "length");
    row("rocker", numberText(f.lengths.rocker), "length");
    if (report_.firstPositionFromLengths) {
      // The points the lengths came out as.
      const Linkage& l = report_.linkage;
      const std::pair<const char*, double> coordinates[] = {
          {"a0_x", l.a0.x}, {"a0_y", l.a0.y}, {"a1_x", l.a1.x}, {"a1_y", l.a1.y},
          {"b0_x", l.b0.x}, {"b0_y", l.b0.y}, {"b1_x", l.b1.x}, {"b1_y", l.b1.y}};
      for (const auto& [name, value] : coordinates) row(name, numberText(value), "length");
    }
    row("s_plus_l", numberText(c.shortest + c.longest), "length");
    row("p_plus_q", numberText(c.others), "length");
    row("condition", conditionName(c.condition), "");
    row("type", c.type, "");
    row("barker", c.barker, "");
    row("shortest", c.shortestLink, "");
    row("longest", c.longestLink, "");
    row("driver_turns_fully", f.driverTurnsFully ? "yes" : "no", "");
    if (f.forwardLimit) {
      row("limit_counter_clockwise", numberText(f.forwardLimit->driverAngle), "deg");
      row("limit_counter_clockwise_how", f.forwardLimit->how, "");
      row("limit_clockwise", numberText(f.backwardLimit->driverAngle), "deg");
      row("limit_clockwise_how", f.backwardLimit->how, "");
    }
    row("circuit", numberText(f.circuitDegrees), "deg");
    if (!f.driverTurnsFully) row("driver_range", numberText(f.driverRangeDegrees), "deg");
    for (std::size_t n = 0; n < f.singulars.size(); ++n) {
      const std::string name = "singular_" + std::to_string(n + 1);
      row((name + "_at_driver").c_str(), numberText(f.singulars[n].driverAngle), "deg");
      row((name + "_how").c_str(), f.singulars[n].how, "");
    }
    if (!f.singulars.empty()) row("held_form", f.heldForm, "");
    if (f.crankRocker) {
      const CrankRockerFacts& k = *f.crankRocker;
      for (int n = 0; n < 2; ++n) {
        const RockerToggle& g = k.toggles[n];
        const std::string name = "rocker_extreme_" + std::to_string(n + 1);
        row((name + "_crank").c_str(), numberText(g.crankAngle), "deg");
        row((name + "_crank_travel").c_str(), numberText(g.crankTravel), "deg");
        row((name + "_rocker").c_str(), numberText(g.rockerAngle), "deg");
        row((name + "_coupler").c_str(), numberText(g.couplerAngle), "deg");
        row((name + "_in_line").c_str(), g.stretched ? "stretched" : "folded", "");
        row((name + "_ax").c_str(), numberText(g.a.x), "length");
        row((name + "_ay").c_str(), numberText(g.a.y), "length");
        row((name + "_bx").c_str(), numberText(g.b.x), "length");
        row((name + "_by").c_str(), numberText(g.b.y), "length");
        row((name + "_px").c_str(), numberText(g.p.x), "length");
        row((name + "_py").c_str(), numberText(g.p.y), "length");
      }
      row("rocker_swing", numberText(k.swingDegrees), "deg");
      row("time_ratio", numberText(k.timeRatio), "");
      row("faster_stroke_rocker_turns", turning(k.strokeRockerCounterClockwise[k.fasterStroke]),
          "");
      row("faster_stroke_crank_travel", numberText(k.strokeCrankTravel[k.fasterStroke]), "deg");
      row("slower_stroke_crank_travel", numberText(k.strokeCrankTravel[1 - k.fasterStroke]), "deg");
    }
    row("positions", std::to_string(s.positions), "");
    if (s.positions > 0) {
      row("transmission_smallest", numberText(s.smallestTransmission.angle), "deg");
      row("transmission_smallest_at_driver", numberText(s.smallestTransmission.driverAngle), "deg");
      row("transmission_largest", numberText(s.largestTransmission.angle), "deg");
      row("transmission_largest_at_driver", numberText(s.largestTransmission.driverAngle), "deg");
      row("transmission_worst_deviation", numberText(s.worstTransmissionDeviation), "deg");
      row("circuit_transmission_smallest", numberText(s.circuitSmallestTransmission.angle), "deg");
      row("circuit_transmission_smallest_at_driver",
          numberText(s.circuitSmallestTransmission.driverAngle), "deg");
      row("circuit_transmission_largest", numberText(s.circuitLargestTransmission.angle), "deg");
      row("circuit_transmission_largest_at_driver",
          numberText(s.circuitLargestTransmission.driverAngle), "deg");
      row("circuit_transmission_worst_deviation", numberText(s.circuitWorstTransmissionDeviation),
          "deg");
      for (const FollowerExtremes& e : s.rockingFollowers) {
        const std::string link = e.link;
        row((link + "_motion_smallest").c_str(), numberText(e.smallest.angle), "deg");
        row((link + "_motion_smallest_at_driver").c_str(), numberText(e.smallest.driverAngle),
            "deg");
        row((link + "_motion_largest").c_str(), numberText(e.largest.angle), "deg");
        row((link + "_motion_largest_at_driver").c_str(), numberText(e.largest.driverAngle), "deg");
        row((link + "_motion_swing").c_str(), numberText(e.swingDegrees), "deg");
      }
    }
    if (!s.singularSteps.empty()) {
      std::string steps;
      for (std::int64_t n : s.singularSteps)
        steps += (steps.empty() ? "" : " ") + std::to_string(n);
      row("no_rates_at_steps", steps, "");
    }
    if (s.stop) {
      row("stopped_at_step", std::to_string(s.stop->step), "");
      row("stopped_at_limit", numberText(s.stop->limitAngle), "deg");
    }
    rows_.finish();
  }

 private:
  RowBuffer rows_;
  AnalysisReport report_;
};

}  // namespace

std::unique_ptr<AnalysisWriter> makeFactsCsvWriter(std::ostream& out) {
  return std::make_unique<FactsCsvWriter>(out);
}

}  // namespace torvek::analysis
