// A mechanism of the mechanism core analysed by `torvek analyse`: built from its dimensions,
// its facts found, every output checked before the run, then each position written as a row.
#include "app/mechanism_analyse.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/mechanism_plot.h"
#include "base/message_text.h"
#include "mechanism/kinds.h"
#include "options/mechanism_setup.h"
#include "platform/output_files.h"
#include "platform/stop_signals.h"
#include "reports/json_text.h"
#include "reports/linkage_file.h"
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

// Runs a mechanism through its motion and writes each position as a CSV line or a JSON object.
// Setup and the opening of outputs come first, so a bad option or a refused file ends the command
// before any position is computed. The facts and the saved linkage are written next, then the rows
// from a callback that runMotion calls per position, which also feeds the plot's trace. The JSON
// document is built in three pieces, head, rows and tail, which are valid only together and in
// that order.
constexpr int kOk = 0;

// Hands the status back unchanged, so a caller can print and leave in one `return fail(...)`.
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek analyse: %s\n", messageLine(message).c_str());
  return status;
}

// Appends the member without a comma on either side; the caller places those.
void appendFactsJson(std::string& text, const std::vector<options::MechanismFact>& facts) {
  text += "\"facts\":{";
  for (const options::MechanismFact& fact : facts) {
    // Compares addresses to find the first element, so the loop variable has to stay a reference;
    // a copy would never match and would put a comma before the first fact.
    if (&fact != &facts.front()) text += ',';
    appendJsonString(text, fact.name);
    text += ':';
    // Numbers and the words true and false go in bare, as JSON's own types, so a fact marked as a
    // number must already hold valid JSON number text. A value true gives "name":true, while any
    // other word is quoted.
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
                     const std::vector<Quantity>& columns,
                     const std::vector<options::MechanismFact>& facts,
                     const mechanism::Motion& motion, const std::string& inputUnit) {
  // Dereferenced unchecked: the options must name a mechanism before this is called.
  const MechanismOptions& k = *o.mechanism;
  std::string t = "{\n\"mechanism\":{\"kind\":";
  appendJsonString(t, k.kind);
  t += ",\"input\":";
  appendJsonString(t, mechanism::slidingInput(m) ? "slider" : "crank");
  t += ",\"dimensions\":{";
  for (const auto& [name, value] : options::mechanismDimensions(k, m)) {
    // The text's last character tells whether a member came before: right after the opening brace
    // no comma is due.
    if (t.back() != '{') t += ',';
    appendJsonString(t, name);
    t += ':';
    appendJsonNumber(t, value);
  }
  // The dimensions object is still open here. Each branch closes it and whatever else it opens, so
  // that the unit can follow at the mechanism's own level.
  if (options::isSixBar(k)) {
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
    // The same angle slot carries a slide angle for a slider-crank and a ground angle for the
    // other kinds; this test and the next line's must agree, or the name and the value part.
    t += k.kind == "slider-crank" ? ",\"slide_angle_deg\":" : ",\"ground_angle_deg\":";
    appendJsonNumber(t, k.kind == "slider-crank" ? k.slideAngle : k.groundAngle);
    t += ",\"a0\":";
    reports::appendJsonPoint(t, k.a0);
  }
  t += ",\"unit\":";
  // A missing unit is written as null, so a reader can tell it from a unit that was named.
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
  // The array is left open on purpose: the rows go into it one by one, and the tail written after
  // the run closes it.
  t += ",\n\"positions\":[\n";
  return t;
}

// Used both for the limit that stopped the run and for each limit passed, so the two have one
// shape in the summary.
std::string limitJson(const mechanism::Limit& limit) {
  std::string t = "{\"input\":";
  appendJsonNumber(t, limit.input);
  t += ",\"travel\":";
  appendJsonNumber(t, limit.travel);
  t += ",\"dyad\":";
  appendJsonString(t, limit.group);
  return t + "}";
}

// Thrown from the row callback to get out of runMotion early; it carries the signal to the
// handler, which flushes the outputs before the process ends.
struct StopRequested {
  int signal = 0;
};

}  // namespace

int runMechanismAnalyse(const AnalyseOptions& o) {
  options::MechanismSetup setup;
  try {
    setup = options::setUpMechanism(o);
  } catch (const options::MechanismSetupError& e) {
    return fail(e.status, e.message);
  }
  const Mechanism& m = setup.mechanism;
  const mechanism::Motion& motion = setup.motion;
  OutputPlan plan;
  // The rows are always the plan's first output; the run looks them up later through the front
  // entry's option name, whichever of the two it is.
  plan.outputs.push_back(
      o.outputPath.empty()
          ? OutputRequest{"standard output", std::string(kStandardOutput), OutputKind::File}
          : OutputRequest{"--output", o.outputPath, OutputKind::File});
  if (!o.factsPath.empty()) plan.outputs.push_back({"--facts", o.factsPath, OutputKind::File});
  if (!o.plotPath.empty()) plan.outputs.push_back({"--plot", o.plotPath, OutputKind::WholeFile});
  if (!o.savePath.empty()) plan.outputs.push_back({"--save", o.savePath, OutputKind::WholeFile});
  // The linkage file has been read whole already; no output may take its place.
  if (!o.linkagePath.empty()) plan.inputs.push_back({"the linkage file", o.linkagePath});
  Outputs outputs;
  try {
    // Opened before the motion runs, so a path that cannot be written is reported without waiting
    // for the positions.
    outputs = Outputs::open(plan);
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }
  const bool json = o.format && std::string_view(o.format->name) == "json";
  const std::string& inputUnit = setup.inputUnit;
  const std::vector<Quantity> columns = mechanism::quantities(m);
  const std::vector<options::MechanismFact>& factList = setup.factList;
  std::optional<mechanism::Summary> summary;
  try {
    OutputFile& rows = *outputs.file(plan.outputs.front().option);
    if (OutputFile* file = outputs.file("--facts")) {
      file->write(options::mechanismFactsCsv(factList));
    }
    // The mechanism and motion as given, as a linkage file.
    if (OutputFile* save = outputs.file("--save")) {
      save->write(reports::writeLinkageDocument(o.input));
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
    std::optional<MechanismTrace> trace;
    // The trace is made just when a plot was asked for, the same condition that put --plot in the
    // plan, so the file looked up for it at the end is there.
    if (!o.plotPath.empty()) trace.emplace(m, mechanism::positionCount(motion));
    summary = mechanism::runMotion(m, motion, [&](const mechanism::Row& row) {
      // The signal is looked at once in every kStepsBetweenStopChecks rows, before the row is
      // built, so a stop falls between two rows and not inside one.
      if (++written % kStepsBetweenStopChecks == 0) {
        if (const int signal = pendingStopSignal()) throw StopRequested{signal};
      }
      if (trace) trace->take(row);
      // One string serves all rows; clearing it for each avoids building a new one per position.
      line.clear();
      if (json) {
        // The separator goes before each row but step 0. A comma after each row would be left
        // dangling at the end, since a limit can end the run at a row not known beforehand.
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
          // A value that is not finite leaves its field empty, but its comma is already written,
          // so later columns stay in place: 2.5, NaN and 4 give "2.5,,4".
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
    if (trace) outputs.file("--plot")->write(trace->svg(o.input.unit));
    // Closed inside the try, so an OutputError from closing also ends in a message and a failing
    // status.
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
  // Catches a signal that came after the last check in the loop; the outputs are complete and
  // closed by now.
  if (const int signal = pendingStopSignal()) endByStopSignal(signal);
  // Stopping at a limit is a result and not a failure: the rows up to it stand, the note goes to
  // standard error away from them, and the status is still 0.
  if (summary && summary->stop) {
    std::string stopText;
    appendNumber(stopText, summary->stop->input);
    std::fprintf(stderr, "torvek analyse: stopped at a limit: the %s cannot close past %s %s\n",
                 summary->stop->group.c_str(), stopText.c_str(), inputUnit.c_str());
  }
  return kOk;
}

}  // namespace torvek::app
