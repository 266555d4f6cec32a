// An analysis as one JSON document: the linkage, the motion, the facts, every position and the
// summary.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "reports/columns.h"
#include "reports/fact_words.h"
#include "reports/json_text.h"
#include "reports/number_text.h"
#include "reports/report_writers.h"
#include "reports/row_pipeline.h"

namespace torvek::reports {

namespace {

// The project's JSON text (reports/json_text.h), in the analysis's digits.
void appendPoint(std::string& out, Point p) {
  reports::appendJsonPoint(out, p);
}
void appendJsonText(std::string& out, const std::string& text) {
  reports::appendJsonString(out, text);
}

// The moving pivots and the coupler point where the linkage stands: ,"a":..,"b":..,"p":..
void appendPlaces(std::string& t, Point a, Point b, Point p) {
  // Starts with a comma, so the caller must already have written a member into the open object.
  t += ",\"a\":";
  appendPoint(t, a);
  t += ",\"b\":";
  appendPoint(t, b);
  t += ",\"p\":";
  appendPoint(t, p);
}

// The side goes out as it is, without escaping, so it must be plain text such as the literals
// appendFacts passes; the link and how texts are escaped.
void appendLimit(std::string& t, const char* side, const Limit& l) {
  t += "{\"side\":\"";
  t += side;
  t += "\",\"driver_deg\":";
  appendJsonNumber(t, l.driverAngle);
  t += ",\"direction_deg\":";
  appendJsonNumber(t, l.absoluteAngle);
  t += ",\"in_line\":";
  appendJsonText(t, l.links);
  t += ",\"stretched\":";
  t += l.stretched ? "true" : "false";
  t += ",\"how\":";
  appendJsonText(t, l.how);
  appendPlaces(t, l.a, l.b, l.p);
  t += '}';
}

// An extreme is written with the place where it occurs: the angle itself, then the travel and the
// driver's angle there.
void appendExtreme(std::string& t, const Extreme& e) {
  t += "{\"deg\":";
  appendJsonNumber(t, e.angle);
  t += ",\"travel_deg\":";
  appendJsonNumber(t, e.travel);
  t += ",\"driver_deg\":";
  appendJsonNumber(t, e.driverAngle);
  t += '}';
}

// The facts object's members: the lengths, the Grashof classification, the limits, the
// singular positions and the crank-rocker's extremes.
void appendFacts(std::string& t, const Facts& f) {
  const Classification& c = f.classification;
  // Only the members are written here; begin() puts the braces of the facts object around them.
  t += "\"lengths\":{\"ground\":";
  appendJsonNumber(t, f.lengths.ground);
  t += ",\"crank\":";
  appendJsonNumber(t, f.lengths.crank);
  t += ",\"coupler\":";
  appendJsonNumber(t, f.lengths.coupler);
  t += ",\"rocker\":";
  appendJsonNumber(t, f.lengths.rocker);
  t += "},\"grashof\":{\"s_plus_l\":";
  // The sum s + l is formed here, while p + q comes ready-made in others, so a reader of the JSON
  // can check the condition from the two numbers.
  appendJsonNumber(t, c.shortest + c.longest);
  t += ",\"p_plus_q\":";
  appendJsonNumber(t, c.others);
  t += ",\"condition\":";
  appendJsonText(t, conditionName(c.condition));
  t += ",\"type\":";
  appendJsonText(t, c.type);
  t += ",\"barker\":";
  appendJsonText(t, c.barker);
  t += ",\"detail\":";
  appendJsonText(t, c.detail);
  t += ",\"shortest\":";
  appendJsonText(t, c.shortestLink);
  t += ",\"longest\":";
  appendJsonText(t, c.longestLink);
  t += "},\"driver_turns_fully\":";
  t += f.driverTurnsFully ? "true" : "false";
  t += ",\"circuit_deg\":";
  appendJsonNumber(t, f.circuitDegrees);
  t += ",\"limits\":[";
  // The forward limit answers for both: the two limits must be set together, as the backward one
  // is dereferenced without a test of its own. Without limits the array stays empty.
  if (f.forwardLimit) {
    appendLimit(t, "counter-clockwise", *f.forwardLimit);
    t += ',';
    appendLimit(t, "clockwise", *f.backwardLimit);
  }
  t += "],\"driver_range_deg\":";
  appendJsonNumber(t, f.driverRangeDegrees);
  t += ",\"singulars\":[";
  for (const Singular& g : f.singulars) {
    // Comparing addresses finds the first element without a counter, which works because the loop
    // takes references into the vector and not copies. The toggles and the rocking followers below
    // are separated in the same way.
    if (&g != &f.singulars.front()) t += ',';
    t += "{\"driver_deg\":";
    appendJsonNumber(t, g.driverAngle);
    t += ",\"direction_deg\":";
    appendJsonNumber(t, g.absoluteAngle);
    t += ",\"how\":";
    appendJsonText(t, g.how);
    appendPlaces(t, g.a, g.b, g.p);
    t += '}';
  }
  t += "],\"held_form\":";
  // The held form is given only along with singular positions; without them the key stays, with
  // null.
  if (f.singulars.empty()) {
    t += "null";
  } else {
    appendJsonText(t, f.heldForm);
  }
  t += ",\"crank_rocker\":";
  // A linkage without these facts still gets the key crank_rocker, as null, so a reader can rely
  // on its being there.
  if (f.crankRocker) {
    const CrankRockerFacts& k = *f.crankRocker;
    t += "{\"toggles\":[";
    for (const RockerToggle& g : k.toggles) {
      if (&g != &k.toggles[0]) t += ',';
      t += "{\"crank_travel_deg\":";
      appendJsonNumber(t, g.crankTravel);
      t += ",\"crank_deg\":";
      appendJsonNumber(t, g.crankAngle);
      t += ",\"coupler_deg\":";
      appendJsonNumber(t, g.couplerAngle);
      t += ",\"rocker_deg\":";
      appendJsonNumber(t, g.rockerAngle);
      t += ",\"stretched\":";
      t += g.stretched ? "true" : "false";
      appendPlaces(t, g.a, g.b, g.p);
      t += '}';
    }
    t += "],\"swing_deg\":";
    appendJsonNumber(t, k.swingDegrees);
    t += ",\"strokes\":[";
    for (int n = 0; n < 2; ++n) {
      t += n ? ",{\"crank_travel_deg\":" : "{\"crank_travel_deg\":";
      appendJsonNumber(t, k.strokeCrankTravel[n]);
      t += ",\"rocker_turns\":";
      appendJsonText(t, turning(k.strokeRockerCounterClockwise[n]));
      t += '}';
    }
    t += "],\"time_ratio\":";
    appendJsonNumber(t, k.timeRatio);
    t += ",\"faster_stroke\":";
    appendInteger(t, k.fasterStroke);
    t += '}';
  } else {
    t += "null";
  }
}

// Writes one document in pieces, so the calls must come as begin(), then position() for each
// position, then end(). begin() leaves the positions array open, each position adds an object to
// it, and end() closes it and adds the summary. Everything needed from the report is written in
// begin(), so no copy of it is kept. The text gathers in rows_.text and is handed on with
// rowDone() after each piece and finish() at the end.
class JsonWriter : public AnalysisWriter {
 public:
  JsonWriter(std::ostream& out, ColumnList columns) : rows_(out), columns_(std::move(columns)) {}
  void begin(const AnalysisReport& r) override {
    std::string& t = rows_.text;
    const Linkage& k = r.linkage;
    const Facts& f = r.facts;
    t += "{\n\"linkage\":{\"a0\":";
    appendPoint(t, k.a0);
    t += ",\"a1\":";
    appendPoint(t, k.a1);
    t += ",\"b0\":";
    appendPoint(t, k.b0);
    t += ",\"b1\":";
    appendPoint(t, k.b1);
    t += ",\"p1\":";
    appendPoint(t, k.p1);
    t += ",\"p1_given\":";
    t += f.couplerPointGiven ? "true" : "false";
    t += "},\n\"motion\":{\"driver\":\"";
    t += analysis::driverName(r.motion.driver);
    t += "\",\"range_deg\":";
    // For a whole circuit the range is the circuit's own length and the motion's rangeDegrees is
    // not used. Otherwise its magnitude is written, and the direction shows in the sign of
    // step_deg.
    appendJsonNumber(t,
                     r.motion.wholeCircuit ? f.circuitDegrees : std::fabs(r.motion.rangeDegrees));
    t += ",\"step_deg\":";
    appendJsonNumber(t, r.motion.stepDegrees);
    t += ",\"speed_rad_s\":";
    appendJsonNumber(t, r.motion.speed);
    t += ",\"acceleration_rad_s2\":";
    appendJsonNumber(t, r.motion.acceleration);
    // The speed and acceleration are along the motion: the driver's own rates carry the sign
    // of its turning, as its angular velocity column does.
    const double along = r.motion.stepDegrees < 0 ? -1 : 1;
    t += ",\"rates_along_motion\":true,\"driver_w_rad_s\":";
    // With a step of -2 degrees and a speed of 10, speed_rad_s is 10 and driver_w_rad_s is -10. A
    // step of zero counts as forward.
    appendJsonNumber(t, along * r.motion.speed);
    t += ",\"driver_e_rad_s2\":";
    appendJsonNumber(t, along * r.motion.acceleration);
    t += ",\"through_limits\":";
    t += r.motion.throughLimits ? "true" : "false";
    t += ",\"whole_circuit\":";
    t += r.motion.wholeCircuit ? "true" : "false";
    t += "},\n\"facts\":{";
    appendFacts(t, f);
    t += "},\n\"positions\":[";
    rows_.rowDone();
  }
  void position(const Position& p) override {
    std::string& t = rows_.text;
    // The comma goes before every object but the first, so no trailing comma is left, whichever
    // position turns out to be the last.
    t += first_ ? "\n{" : ",\n{";
    first_ = false;
    for (const Column* col : columns_) {
      // Columns are told apart by their pointers, so the first column must not appear again later
      // in the list, or its comma would be missing.
      if (col != columns_.front()) t += ',';
      t += '"';
      t += col->name;
      t += "\":";
      // A column without a present test has a value at every position. Where the test fails the
      // key is still written, with null, so that all the objects have the same keys.
      if (col->present && !col->present(p)) {
        t += "null";
      } else if (col->kind == ColumnKind::Integer) {
        // The value comes as a double and is converted to an integer, which drops any fraction.
        appendInteger(t, static_cast<std::int64_t>(col->value(p)));
      } else {
        appendJsonNumber(t, col->value(p));
      }
    }
    t += '}';
    rows_.rowDone();
  }
  void end(const Summary& s) override {
    std::string& t = rows_.text;
    t += "\n],\n\"summary\":{\"positions\":";
    appendInteger(t, s.positions);
    t += ",\"stop\":";
    // A run without a recorded stop gets null here, not a missing key.
    if (s.stop) {
      t += "{\"step\":";
      appendInteger(t, s.stop->step);
      t += ",\"step_driver_deg\":";
      appendJsonNumber(t, s.stop->stepAngle);
      t += ",\"limit_driver_deg\":";
      appendJsonNumber(t, s.stop->limitAngle);
      t += '}';
    } else {
      t += "null";
    }
    // Without positions there are no extremes to give, so these keys are left out altogether and
    // not set to null; stop and singular_steps are written either way.
    if (s.positions > 0) {
      t += ",\"transmission_smallest\":";
      appendExtreme(t, s.smallestTransmission);
      t += ",\"transmission_largest\":";
      appendExtreme(t, s.largestTransmission);
      t += ",\"transmission_worst_deviation_deg\":";
      appendJsonNumber(t, s.worstTransmissionDeviation);
      t += ",\"circuit_transmission_smallest\":";
      appendExtreme(t, s.circuitSmallestTransmission);
      t += ",\"circuit_transmission_largest\":";
      appendExtreme(t, s.circuitLargestTransmission);
      t += ",\"circuit_transmission_worst_deviation_deg\":";
      appendJsonNumber(t, s.circuitWorstTransmissionDeviation);
      t += ",\"rocking_followers\":[";
      for (const FollowerExtremes& e : s.rockingFollowers) {
        if (&e != &s.rockingFollowers.front()) t += ',';
        t += "{\"link\":";
        appendJsonText(t, e.link);
        t += ",\"smallest\":";
        appendExtreme(t, e.smallest);
        t += ",\"largest\":";
        appendExtreme(t, e.largest);
        t += ",\"swing_deg\":";
        appendJsonNumber(t, e.swingDegrees);
        t += '}';
      }
      t += "]";
    }
    t += ",\"singular_steps\":[";
    for (std::int64_t n : s.singularSteps) {
      // Here the step numbers themselves are compared, as n is a copy, so the first step must not
      // occur a second time in the list.
      if (n != s.singularSteps.front()) t += ',';
      appendInteger(t, n);
    }
    t += "]";
    // Closes the summary and then the document that begin() opened.
    t += "}\n}\n";
    rows_.finish();
  }

 private:
  RowBuffer rows_;
  ColumnList columns_;
  // Never set back to true, so a writer serves for a single document.
  bool first_ = true;
};

}  // namespace

std::unique_ptr<AnalysisWriter> makeJsonWriter(std::ostream& out) {
  return makeJsonWriter(out, defaultColumns());
}
std::unique_ptr<AnalysisWriter> makeJsonWriter(std::ostream& out, ColumnList columns) {
  return std::make_unique<JsonWriter>(out, std::move(columns));
}

}  // namespace torvek::reports
