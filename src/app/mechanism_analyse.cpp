// A mechanism of the mechanism core analysed by `torvek analyse`: built from its dimensions,
// its facts found, every output checked before the run, then each position written as a row.
#include "app/mechanism_analyse.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "mechanism/kinds.h"
#include "mechanism/tolerances.h"
#include "platform/output_files.h"
#include "platform/stop_signals.h"
#include "reports/json_text.h"
#include "reports/number_text.h"

namespace torvek::app {

using mechanism::Facts;
using mechanism::Mechanism;
using mechanism::Quantity;
using mechanism::Unit;
using mechanism::unitText;
using options::AnalyseOptions;
using options::MechanismOptions;
using reports::appendJsonNumber;
using reports::appendJsonString;
using reports::appendNumber;

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 64;
constexpr int kCannotAssemble = 65;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek analyse: %s\n", messageLine(message).c_str());
  return status;
}

bool isSixBar(const MechanismOptions& o) {
  return o.kind == "watt-ii" || o.kind == "stephenson-iii" || o.kind == "slider-six-bar";
}

mechanism::Vec vec(analysis::Point p) {
  return {p.x, p.y};
}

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
    return mechanism::sliderCrank(
        {d[0], d[1], d.size() > 2 ? d[2] : 0, o.crankAngle, o.slideAngle, a0, o.bySlider, false});
  }
  return mechanism::invertedSliderCrank({d[0], d[1], d[2], o.crankAngle, o.groundAngle, a0});
}

// The dimensions by name, in the kind's order (a six-bar's: its links' lengths).
std::vector<std::pair<std::string, double>> dimensionsOf(const MechanismOptions& o,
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

// A fact: its name, its value as text (a number or a word) and its unit.
struct Fact {
  std::string name, value, unit;
  bool number = true;
};

std::string numberText(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

std::vector<Fact> factsOf(const MechanismOptions& o, const Mechanism& m, const Facts& f,
                          const std::string& unit) {
  const bool sliding = mechanism::slidingInput(m);
  const std::string length = unitText(Unit::Length, unit);
  const std::string inputUnit = sliding ? length : "deg";
  std::vector<Fact> out = {{"mechanism", o.kind, "", false},
                           {"input", sliding ? "slider" : "crank", "", false}};
  for (const auto& [name, value] : dimensionsOf(o, m))
    out.push_back({name, numberText(value), length});
  out.push_back({"input_turns_fully", f.inputTurnsFully ? "true" : "false", "", false});
  if (f.limitAhead) {
    out.push_back({"limit_ahead", numberText(f.limitAhead->input), inputUnit});
    out.push_back({"limit_ahead_dyad", f.limitAhead->group, "", false});
    out.push_back({"limit_behind", numberText(f.limitBehind->input), inputUnit});
    out.push_back({"limit_behind_dyad", f.limitBehind->group, "", false});
  }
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
  if (f.inputTurnsFully) {
    out.push_back({"crank_travel_to_largest", numberText(f.travelToLargest), "deg"});
    out.push_back({"crank_travel_to_smallest", numberText(f.travelToSmallest), "deg"});
    out.push_back({"time_ratio", numberText(f.timeRatio), ""});
  }
  if (isSixBar(o)) {
    // The dwell: the output within a band of kDwellBand of its range for kDwellShortest or more.
    const double band = mechanism::kDwellBand * f.outputRange;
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
  for (const mechanism::TransmissionRange& t : f.transmission) {
    out.push_back({t.group + "_transmission_smallest", numberText(t.smallest.value), "deg"});
    out.push_back({t.group + "_transmission_smallest_at", numberText(t.smallest.input), inputUnit});
    out.push_back({t.group + "_transmission_largest", numberText(t.largest.value), "deg"});
    out.push_back({t.group + "_transmission_largest_at", numberText(t.largest.input), inputUnit});
  }
  return out;
}

void appendFactsJson(std::string& text, const std::vector<Fact>& facts) {
  text += "\"facts\":{";
  for (const Fact& fact : facts) {
    if (&fact != &facts.front()) text += ',';
    appendJsonString(text, fact.name);
    text += ':';
    if (!fact.number && fact.value != "true" && fact.value != "false") {
      appendJsonString(text, fact.value);
    } else {
      text += fact.value;
    }
  }
  text += "}";
}

// The document's head up to its positions, the mechanism and motion as given.
std::string jsonHead(const AnalyseOptions& o, const Mechanism& m,
                     const std::vector<Quantity>& columns, const std::vector<Fact>& facts,
                     const mechanism::Motion& motion, const std::string& inputUnit) {
  const MechanismOptions& k = *o.mechanism;
  std::string t = "{\n\"mechanism\":{\"kind\":";
  appendJsonString(t, k.kind);
  t += ",\"input\":";
  appendJsonString(t, mechanism::slidingInput(m) ? "slider" : "crank");
  t += ",\"dimensions\":{";
  for (const auto& [name, value] : dimensionsOf(k, m)) {
    if (t.back() != '{') t += ',';
    appendJsonString(t, name);
    t += ':';
    appendJsonNumber(t, value);
  }
  if (isSixBar(k)) {
    // The points of the first position, fixed and moving.
    t += "},\"points\":{";
    for (const mechanism::Joint& j : m.joints) {
      if (t.back() != '{') t += ',';
      appendJsonString(t, j.name);
      t += ':';
      reports::appendJsonPoint(t, {j.at.x, j.at.y});
    }
    if (k.kind == "slider-six-bar") {
      t += "},\"slide_angle_deg\":";
      appendJsonNumber(t, k.slideAngle);
    } else {
      t += '}';
    }
  } else {
    t += "},\"crank_angle_deg\":";
    appendJsonNumber(t, k.crankAngle);
    t += k.kind == "slider-crank" ? ",\"slide_angle_deg\":" : ",\"ground_angle_deg\":";
    appendJsonNumber(t, k.kind == "slider-crank" ? k.slideAngle : k.groundAngle);
    t += ",\"a0\":";
    reports::appendJsonPoint(t, k.a0);
  }
  t += ",\"unit\":";
  if (o.input.unit.empty()) {
    t += "null";
  } else {
    appendJsonString(t, o.input.unit);
  }
  t += "},\n\"motion\":{\"range\":";
  appendJsonNumber(t, motion.range);
  t += ",\"step\":";
  appendJsonNumber(t, motion.step);
  t += ",\"input_unit\":";
  appendJsonString(t, inputUnit);
  t += ",\"speed\":";
  appendJsonNumber(t, motion.speed);
  t += ",\"acceleration\":";
  appendJsonNumber(t, motion.acceleration);
  t += ",\"through_limits\":";
  reports::appendJsonBool(t, motion.throughLimits);
  t += "},\n\"columns\":[";
  for (const Quantity& q : columns) {
    if (&q != &columns.front()) t += ',';
    t += "{\"name\":";
    appendJsonString(t, q.name);
    t += ",\"unit\":";
    appendJsonString(t, unitText(q.unit, o.input.unit));
    t += ",\"description\":";
    appendJsonString(t, q.description);
    t += '}';
  }
  t += "],\n";
  appendFactsJson(t, facts);
  t += ",\n\"positions\":[\n";
  return t;
}

std::string limitJson(const mechanism::Limit& limit) {
  std::string t = "{\"input\":";
  appendJsonNumber(t, limit.input);
  t += ",\"travel\":";
  appendJsonNumber(t, limit.travel);
  t += ",\"dyad\":";
  appendJsonString(t, limit.group);
  return t + "}";
}

// The motion as the options give it: a slider's default range is its stroke between its dead
// centres, in 36 steps.
mechanism::Motion motionOf(const AnalyseOptions& o, const Mechanism& m, const Facts& f) {
  mechanism::Motion motion;
  motion.range = o.motion.rangeDegrees;
  motion.step = o.motion.stepDegrees;
  motion.speed = o.motion.speed;
  motion.acceleration = o.motion.acceleration;
  motion.throughLimits = o.motion.throughLimits;
  if (mechanism::slidingInput(m) && f.limitAhead) {
    const double stroke = f.limitAhead->input - f.limitBehind->input;
    if (!o.mechanism->rangeGiven) motion.range = stroke;
    if (!o.mechanism->stepGiven) motion.step = motion.range / 36;
  }
  return motion;
}

struct StopRequested {
  int signal = 0;
};

}  // namespace

int runMechanismAnalyse(const AnalyseOptions& o) {
  const mechanism::Built b = built(*o.mechanism);
  if (!b.mechanism) return fail(kCannotAssemble, "cannot be assembled: " + b.problem);
  const Mechanism& m = *b.mechanism;
  const Facts facts = mechanism::mechanismFacts(m);
  const mechanism::Motion motion = motionOf(o, m, facts);
  if (!(motion.step != 0) || !std::isfinite(motion.range / motion.step)) {
    return fail(kUsage, "--step must not be zero");
  }
  const std::int64_t count = mechanism::positionCount(motion);
  if (const auto problem = options::positionCountProblem(motion.step, count)) {
    return fail(kUsage, *problem);
  }
  OutputPlan plan;
  plan.outputs.push_back(
      o.outputPath.empty()
          ? OutputRequest{"standard output", std::string(kStandardOutput), OutputKind::File}
          : OutputRequest{"--output", o.outputPath, OutputKind::File});
  if (!o.factsPath.empty()) plan.outputs.push_back({"--facts", o.factsPath, OutputKind::File});
  Outputs outputs;
  try {
    outputs = Outputs::open(plan);
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }
  const bool json = o.format && std::string_view(o.format->name) == "json";
  const std::string inputUnit =
      mechanism::slidingInput(m) ? unitText(Unit::Length, o.input.unit) : "deg";
  const std::vector<Quantity> columns = mechanism::quantities(m);
  const std::vector<Fact> factList = factsOf(*o.mechanism, m, facts, o.input.unit);
  std::optional<mechanism::Summary> summary;
  try {
    OutputFile& rows = *outputs.file(plan.outputs.front().option);
    if (OutputFile* file = outputs.file("--facts")) {
      std::string text = "name,value,unit\n";
      for (const Fact& f : factList) text += f.name + "," + f.value + "," + f.unit + "\n";
      file->write(text);
    }
    std::string line;
    if (json) {
      rows.write(jsonHead(o, m, columns, factList, motion, inputUnit));
    } else {
      line = "step,travel";
      for (const Quantity& q : columns) line += "," + q.name;
      rows.write(line + "\n");
    }
    std::int64_t written = 0;
    summary = mechanism::runMotion(m, motion, [&](const mechanism::Row& row) {
      if (++written % kStepsBetweenStopChecks == 0) {
        if (const int signal = pendingStopSignal()) throw StopRequested{signal};
      }
      line.clear();
      if (json) {
        if (row.step > 0) line += ",\n";
        line += "{\"step\":";
        reports::appendInteger(line, row.step);
        line += ",\"travel\":";
        appendJsonNumber(line, row.travel);
        for (const Quantity& q : columns) {
          line += ',';
          appendJsonString(line, q.name);
          line += ':';
          appendJsonNumber(line, mechanism::valueOf(q, row.input, *row.state));
        }
        line += '}';
      } else {
        reports::appendInteger(line, row.step);
        line += ',';
        appendNumber(line, row.travel);
        for (const Quantity& q : columns) {
          line += ',';
          const double value = mechanism::valueOf(q, row.input, *row.state);
          if (std::isfinite(value)) appendNumber(line, value);
        }
        line += '\n';
      }
      rows.write(line);
    });
    if (json) {
      std::string tail = "\n],\n\"summary\":{\"positions\":";
      reports::appendInteger(tail, summary->positions);
      tail += ",\"stop\":" + (summary->stop ? limitJson(*summary->stop) : std::string("null"));
      tail += ",\"limits_passed\":[";
      for (const mechanism::Limit& l : summary->passed) {
        if (tail.back() != '[') tail += ',';
        tail += limitJson(l);
      }
      tail += "]}\n}\n";
      rows.write(tail);
    }
    outputs.close();
  } catch (const OutputError& e) {
    outputs.flushWholeLines();
    return fail(e.status, e.message);
  } catch (const std::bad_alloc&) {
    outputs.flushWholeLines();
    throw;  // "Out of memory" from the command's own handler
  } catch (const StopRequested& stop) {
    // Every output left at its last whole row, then the process ends by the signal.
    outputs.flushWholeLines();
    endByStopSignal(stop.signal);
  }
  if (const int signal = pendingStopSignal()) endByStopSignal(signal);
  if (summary && summary->stop) {
    std::fprintf(stderr, "torvek analyse: stopped at a limit: the %s cannot close past %s %s\n",
                 summary->stop->group.c_str(), numberText(summary->stop->input).c_str(),
                 inputUnit.c_str());
  }
  return kOk;
}

}  // namespace torvek::app
