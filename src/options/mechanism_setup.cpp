// A mechanism from the analyse options: built by the mechanism core, its facts listed and its
// motion set.
#include "options/mechanism_setup.h"

#include <cmath>

#include "mechanism/kinds.h"
#include "mechanism/tolerances.h"
#include "reports/number_text.h"

namespace torvek::options {

using mechanism::Facts;
using mechanism::Mechanism;
using mechanism::Quantity;
using mechanism::Unit;
using mechanism::unitText;

namespace {

mechanism::Vec vec(analysis::Point p) {
  return {p.x, p.y};
}

mechanism::Built built(const MechanismOptions& o);

// appendNumber adds to the end of the string it is handed, so each call starts from an empty one.
std::string numberText(double value) {
  std::string text;
  reports::appendNumber(text, value);
  return text;
}

// Lists the facts as name, value and unit rows in a fixed order, leaving out those that do not
// apply to this mechanism. Rows whose value is a word, such as "true" or a dyad's name, pass false
// as a fourth field; rows holding a number leave it at its default.
std::vector<MechanismFact> factsOf(const MechanismOptions& o, const Mechanism& m, const Facts& f,
                                   const std::string& unit) {
  const bool sliding = mechanism::slidingInput(m);
  const std::string length = unitText(Unit::Length, unit);
  const std::string inputUnit = sliding ? length : "deg";
  std::vector<MechanismFact> out = {{"mechanism", o.kind, "", false},
                                    {"input", sliding ? "slider" : "crank", "", false}};
  for (const auto& [name, value] : mechanismDimensions(o, m))
    out.push_back({name, numberText(value), length});
  out.push_back({"input_turns_fully", f.inputTurnsFully ? "true" : "false", "", false});
  // The test of limitAhead stands for both limits: limitBehind is dereferenced on the strength of
  // it, so the two must be set together.
  if (f.limitAhead) {
    out.push_back({"limit_ahead", numberText(f.limitAhead->input), inputUnit});
    out.push_back({"limit_ahead_dyad", f.limitAhead->group, "", false});
    out.push_back({"limit_behind", numberText(f.limitBehind->input), inputUnit});
    out.push_back({"limit_behind_dyad", f.limitBehind->group, "", false});
  }
  // The output's unit is found by matching m.output against the quantities' names. It stays empty
  // if none matches, and the range is then listed as a stroke.
  std::string outputUnit;
  for (const Quantity& q : mechanism::quantities(m)) {
    if (q.name == m.output) outputUnit = unitText(q.unit, unit);
  }
  const bool angle = outputUnit == "deg";
  out.push_back({"output", m.output, "", false});
  out.push_back({"output_smallest", numberText(f.outputSmallest.value), outputUnit});
  out.push_back({"output_smallest_at", numberText(f.outputSmallest.input), inputUnit});
  out.push_back({"output_largest", numberText(f.outputLargest.value), outputUnit});
  out.push_back({"output_largest_at", numberText(f.outputLargest.input), inputUnit});
  out.push_back({angle ? "swing" : "stroke", numberText(f.outputRange), outputUnit});
  // The unit is fixed as "deg" here because an input that turns fully is a crank's angle.
  if (f.inputTurnsFully) {
    out.push_back({"crank_travel_to_largest", numberText(f.travelToLargest), "deg"});
    out.push_back({"crank_travel_to_smallest", numberText(f.travelToSmallest), "deg"});
    out.push_back({"time_ratio", numberText(f.timeRatio), ""});
  }
  if (isSixBar(o)) {
    // The dwell: the output within a band of kDwellBand of its range for kDwellShortest or more.
    const double band = mechanism::kDwellBand * f.outputRange;
    // The band is a share of the output's own range, so it scales with the mechanism. It is listed
    // even when no dwell is found; the four rows after "dwell" need one.
    const auto dwell = mechanism::findDwell(m, f, band, mechanism::kDwellShortest);
    out.push_back({"dwell_band", numberText(band), outputUnit});
    out.push_back({"dwell", dwell ? "true" : "false", "", false});
    if (dwell) {
      out.push_back({"dwell_start", numberText(dwell->start), inputUnit});
      out.push_back({"dwell_length", numberText(dwell->length), inputUnit});
      out.push_back({"dwell_output", numberText(dwell->output), outputUnit});
      out.push_back({"dwell_spread", numberText(dwell->spread), outputUnit});
    }
  }
  // Transmission values are angles for every kind of mechanism, but the places where they occur
  // are in the input's unit, a length for a slider.
  for (const mechanism::TransmissionRange& t : f.transmission) {
    out.push_back({t.group + "_transmission_smallest", numberText(t.smallest.value), "deg"});
    out.push_back({t.group + "_transmission_smallest_at", numberText(t.smallest.input), inputUnit});
    out.push_back({t.group + "_transmission_largest", numberText(t.largest.value), "deg"});
    out.push_back({t.group + "_transmission_largest_at", numberText(t.largest.input), inputUnit});
  }
  return out;
}

// The motion as the options give it: a slider's default range is its stroke between its dead
// centres, in 36 steps.
mechanism::Motion motionOf(const AnalyseOptions& o, const Mechanism& m, const Facts& f) {
  mechanism::Motion motion;
  // For a slider this holds a length, in spite of the name rangeDegrees.
  motion.range = o.motion.rangeDegrees;
  motion.step = o.motion.stepDegrees;
  motion.speed = o.motion.speed;
  motion.acceleration = o.motion.acceleration;
  motion.throughLimits = o.motion.throughLimits;
  // Only what was not given is replaced, and the range is settled before the step that divides it.
  // Limits at 120 and 40 give a range of 80 and a step of about 2.22; a given range of 18 with no
  // step gives 0.5. Without limits the options' values stand.
  if (mechanism::slidingInput(m) && f.limitAhead) {
    const double stroke = f.limitAhead->input - f.limitBehind->input;
    if (!o.mechanism->rangeGiven) motion.range = stroke;
    if (!o.mechanism->stepGiven) motion.step = motion.range / 36;
  }
  return motion;
}

}  // namespace

bool isSixBar(const MechanismOptions& o) {
  return o.kind == "watt-ii" || o.kind == "stephenson-iii" || o.kind == "slider-six-bar";
}

namespace {

// Picks the builder by kind. The dimensions are indexed unchecked, so the caller must have ensured
// two for a slider-crank and three for the inverted one, which is also where any unrecognised kind
// ends up.
mechanism::Built built(const MechanismOptions& o) {
  const std::vector<double>& d = o.dimensions;
  const mechanism::Vec a0{o.a0.x, o.a0.y};
  if (isSixBar(o)) {
    const mechanism::SixBarKind kind = o.kind == "watt-ii" ? mechanism::SixBarKind::WattII
                                       : o.kind == "stephenson-iii"
                                           ? mechanism::SixBarKind::StephensonIII
                                           : mechanism::SixBarKind::Slider;
    return mechanism::sixBar(
        {kind, a0, vec(o.a1), vec(o.b1), vec(o.b0), vec(o.c1), vec(o.d1), vec(o.d0), o.slideAngle});
  }
  if (o.kind == "slider-crank") {
    // The offset is optional: dimensions 40,120 build with offset 0, and 40,120,10 with offset 10.
    return mechanism::sliderCrank(
        {d[0], d[1], d.size() > 2 ? d[2] : 0, o.crankAngle, o.slideAngle, a0, o.bySlider, false});
  }
  return mechanism::invertedSliderCrank({d[0], d[1], d[2], o.crankAngle, o.groundAngle, a0});
}

}  // namespace

// A six-bar is given by points, so its lengths are measured between the joints of the built
// mechanism, one for each link. The other kinds return the dimensions as given.
std::vector<std::pair<std::string, double>> mechanismDimensions(const MechanismOptions& o,
                                                                const Mechanism& m) {
  const std::vector<double>& d = o.dimensions;
  if (isSixBar(o)) {
    std::vector<std::pair<std::string, double>> lengths;
    for (const mechanism::Link& k : m.links) {
      lengths.push_back({k.name + "_length", norm(m.joints[k.to].at - m.joints[k.from].at)});
    }
    return lengths;
  }
  if (o.kind == "slider-crank")
    return {{"crank", d[0]}, {"rod", d[1]}, {"offset", d.size() > 2 ? d[2] : 0}};
  return {{"crank", d[0]}, {"ground", d[1]}, {"slot", d[2]}};
}

// Fields are written unquoted, so none may hold a comma or a line break. A fact without a unit
// keeps its last comma, as in "input,crank,".
std::string mechanismFactsCsv(const std::vector<MechanismFact>& facts) {
  std::string text = "name,value,unit\n";
  for (const MechanismFact& f : facts) text += f.name + "," + f.value + "," + f.unit + "\n";
  return text;
}

// Needs o.mechanism to be set. The facts come before the motion because a slider's default range
// is taken from its limits. Throws code 65 when the mechanism cannot be assembled and 64 when the
// motion is refused.
MechanismSetup setUpMechanism(const AnalyseOptions& o) {
  mechanism::Built b = built(*o.mechanism);
  if (!b.mechanism) throw MechanismSetupError{65, "cannot be assembled: " + b.problem};
  MechanismSetup setup;
  setup.mechanism = std::move(*b.mechanism);
  // Refers to the copy held in setup, since b.mechanism has been moved from.
  const Mechanism& m = setup.mechanism;
  setup.facts = mechanism::mechanismFacts(m);
  setup.motion = motionOf(o, m, setup.facts);
  const mechanism::Motion& motion = setup.motion;
  // Must precede positionCount, which is then not called with a zero step. The quotient test also
  // stops NaN and steps so small that the division overflows, such as 360 / 1e-310.
  if (!(motion.step != 0) || !std::isfinite(motion.range / motion.step)) {
    throw MechanismSetupError{64, "--step must not be zero"};
  }
  if (const auto problem = positionCountProblem(motion.step, mechanism::positionCount(motion))) {
    throw MechanismSetupError{64, *problem};
  }
  setup.inputUnit = mechanism::slidingInput(m) ? unitText(Unit::Length, o.input.unit) : "deg";
  setup.factList = factsOf(*o.mechanism, m, setup.facts, o.input.unit);
  return setup;
}

}  // namespace torvek::options
