// The studio's WebAssembly module: the analysis core and its writers behind a few C functions
// that the page calls directly (no Asyncify, no file system). The page writes the linkage and
// the motion into an input block, solves, and reads the positions and facts as doubles from
// the module's memory; the writers' texts (the facts as the command words them, CSV, JSON,
// the plot) are made from the same stored positions, so that they are the command's bytes.
#include <emscripten/emscripten.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "reports/formats.h"
#include "reports/linkage_file.h"
#include "reports/report_writers.h"

namespace {

using namespace torvek::analysis;
using torvek::reports::AnalysisReport;
using torvek::reports::AnalysisWriter;
using torvek::reports::cannotAssembleMessage;
using torvek::reports::CouplerPointForm;
using torvek::reports::defaultColumns;
using torvek::reports::FirstPosition;
using torvek::reports::firstPositionOf;
using torvek::reports::isUsableUnitName;
using torvek::reports::LinkageDocument;
using torvek::reports::LinkageFileError;
using torvek::reports::makeTableWriter;
using torvek::reports::parseLinkageDocument;
using torvek::reports::stopSentence;
using torvek::reports::writeLinkageDocument;

// The input block, in this order.
enum Input {
  kA0x,
  kA0y,
  kA1x,
  kA1y,
  kB0x,
  kB0y,
  kB1x,
  kB1y,
  kP1x,
  kP1y,
  kStep,
  kRange,
  kSpeed,
  kAcceleration,
  kInputs
};

// The flags of a solve.
constexpr int kDriverMask = 3;  // 0 coupler, 1 crank, 2 rocker
constexpr int kThroughLimits = 1 << 2;
constexpr int kRangeGiven = 1 << 3;    // else, through limits, the whole circuit
constexpr int kCouplerPoint = 1 << 4;  // P1 given (else it is the middle of A1B1)
constexpr int kFromLengths = 1 << 5;   // the first position was given by the lengths

// The fields of one position, in this order.
enum Field {
  fTravel,
  fDriver,
  fBranch,
  fCrank,
  fCoupler,
  fRocker,
  fAx,
  fAy,
  fBx,
  fBy,
  fPx,
  fPy,
  fCentre,
  fCx,
  fCy,
  fMx,
  fMy,
  fTransmission,
  fCrankVelocity,
  fCouplerVelocity,
  fRockerVelocity,
  fCrankAcceleration,
  fCouplerAcceleration,
  fRockerAcceleration,
  fPvx,
  fPvy,
  fPSpeed,
  fPax,
  fPay,
  fPAcceleration,
  kFields
};

// The view's motion is bounded far below the command's: it is drawn at every pointer move.
constexpr std::int64_t kMaxStudioPositions = 2'000'000;

struct State {
  double input[kInputs] = {};
  AnalysisReport report;
  Summary summary;
  std::vector<Position> positions;
  std::vector<double> fields;
  std::vector<double> facts;
  std::string text;
  std::string unit;
  bool solved = false;
  LinkageDocument opened;  // the linkage file last opened
} state;

using json = nlohmann::json;

json pointJson(Point p) {
  return json::array({p.x, p.y});
}

Point jsonPoint(const json& value) {
  return {value.at(0).get<double>(), value.at(1).get<double>()};
}

const char* answer(const json& value) {
  state.text = value.dump();
  return state.text.c_str();
}

void pushLimit(std::vector<double>& out, const std::optional<Limit>& limit) {
  out.push_back(limit ? 1 : 0);
  const Limit l = limit.value_or(Limit{});
  for (double v : {l.driverAngle, l.absoluteAngle, l.stretched ? 1.0 : 0.0, l.a.x, l.a.y, l.b.x,
                   l.b.y, l.p.x, l.p.y}) {
    out.push_back(v);
  }
}

void replay(AnalysisWriter& writer) {
  writer.begin(state.report);
  for (const Position& p : state.positions) writer.position(p);
  writer.end(state.summary);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE double* studio_input() {
  return state.input;
}
EMSCRIPTEN_KEEPALIVE int studio_fields() {
  return kFields;
}

// Solves the linkage of the input block with the motion of the flags. Returns the number of
// positions, -1 when the first position cannot be assembled, -2 when a number is out of range
// or the motion has too many positions (the reason is studio_text("reason")).
EMSCRIPTEN_KEEPALIVE int studio_solve(int flags) {
  const double* in = state.input;
  Linkage linkage{{in[kA0x], in[kA0y]},
                  {in[kA1x], in[kA1y]},
                  {in[kB0x], in[kB0y]},
                  {in[kB1x], in[kB1y]},
                  {in[kP1x], in[kP1y]}};
  const bool pointGiven = (flags & kCouplerPoint) != 0;
  if (!pointGiven)
    linkage.p1 = {(linkage.a1.x + linkage.b1.x) / 2, (linkage.a1.y + linkage.b1.y) / 2};
  Motion motion;
  const int driver = flags & kDriverMask;
  motion.driver = driver == 1 ? Driver::Crank : driver == 2 ? Driver::Rocker : Driver::Coupler;
  motion.stepDegrees = in[kStep];
  motion.rangeDegrees = in[kRange];
  motion.speed = in[kSpeed];
  motion.acceleration = in[kAcceleration];
  motion.throughLimits = (flags & kThroughLimits) != 0;
  motion.wholeCircuit = motion.throughLimits && (flags & kRangeGiven) == 0;
  state.solved = false;
  state.positions.clear();
  state.fields.clear();
  state.facts.clear();
  for (double v : state.input) {
    if (!std::isfinite(v)) {
      state.text = "every number must be finite";
      return -2;
    }
  }
  if (motion.stepDegrees == 0) {
    state.text = "the step must not be zero";
    return -2;
  }
  // Out of range is said as the command says it, before the assembly is asked.
  if (const auto problem = outOfRange(linkage, motion)) {
    state.text = *problem;
    return -2;
  }
  if (const auto problem = assemblyProblem(linkage, motion.driver)) {
    state.text = cannotAssembleMessage(*problem);
    return -1;
  }
  state.report = AnalysisReport{linkage, motion, linkageFacts(linkage, motion), {}, false};
  state.report.facts.couplerPointGiven = pointGiven;
  state.report.lengthUnit = state.unit;
  state.report.firstPositionFromLengths = (flags & kFromLengths) != 0;
  const std::int64_t count = positionCount(state.report.facts, motion);
  if (count > kMaxStudioPositions) {
    state.text = "the step makes " + std::to_string(count) + " positions, more than " +
                 std::to_string(kMaxStudioPositions);
    return -2;
  }
  state.positions.reserve(static_cast<std::size_t>(count));
  state.fields.reserve(static_cast<std::size_t>(count) * kFields);
  state.summary = analyseMotion(linkage, state.report.facts, motion, [&](const Position& p) {
    state.positions.push_back(p);
    const Point m = p.centreExists ? seenFromCoupler(linkage, p, p.centre) : Point{NAN, NAN};
    const Point c = p.centreExists ? p.centre : Point{NAN, NAN};
    for (double v : {p.travel,
                     p.driverAngle,
                     double(p.branch),
                     p.crankAngle,
                     p.couplerAngle,
                     p.rockerAngle,
                     p.a.x,
                     p.a.y,
                     p.b.x,
                     p.b.y,
                     p.p.x,
                     p.p.y,
                     p.centreExists ? 1.0 : 0.0,
                     c.x,
                     c.y,
                     m.x,
                     m.y,
                     p.transmissionAngle,
                     p.crankVelocity,
                     p.couplerVelocity,
                     p.rockerVelocity,
                     p.crankAcceleration,
                     p.couplerAcceleration,
                     p.rockerAcceleration,
                     p.pVelocity.x,
                     p.pVelocity.y,
                     p.pSpeed,
                     p.pAcceleration.x,
                     p.pAcceleration.y,
                     p.pAccelerationMagnitude}) {
      state.fields.push_back(v);
    }
  });
  const Facts& f = state.report.facts;
  const Summary& s = state.summary;
  auto& out = state.facts;
  for (double v :
       {f.lengths.ground, f.lengths.crank, f.lengths.coupler, f.lengths.rocker,
        double(f.classification.condition), f.driverTurnsFully ? 1.0 : 0.0, f.circuitDegrees}) {
    out.push_back(v);
  }
  pushLimit(out, f.forwardLimit);
  pushLimit(out, f.backwardLimit);
  for (double v : {double(s.positions), s.stop ? 1.0 : 0.0, s.stop ? double(s.stop->step) : 0.0,
                   s.stop ? s.stop->stepAngle : 0.0, s.stop ? s.stop->limitAngle : 0.0,
                   s.smallestTransmission.angle, s.smallestTransmission.travel,
                   s.smallestTransmission.driverAngle, s.largestTransmission.angle,
                   s.largestTransmission.travel, s.largestTransmission.driverAngle}) {
    out.push_back(v);
  }
  state.solved = true;
  return static_cast<int>(state.positions.size());
}

EMSCRIPTEN_KEEPALIVE const double* studio_positions() {
  return state.fields.data();
}
EMSCRIPTEN_KEEPALIVE const double* studio_facts() {
  return state.facts.data();
}

// A text of the last solve by its name: a format of the registry of writers ("csv", "json",
// "plot", "facts", "charts", "dxf", ... as `torvek analyse` writes them), or the studio's own:
// "reason" why it failed, "table-facts" the table's facts and summary (the table without its
// rows), "stop" the stop at a limit as the command says it (empty when the motion ran to its
// end). An unknown name gives an empty text.
EMSCRIPTEN_KEEPALIVE const char* studio_text(const char* name) {
  const std::string_view which = name;
  if (which == "reason" || !state.solved) return which == "reason" ? state.text.c_str() : "";
  std::ostringstream out;
  if (which == "table-facts") {
    auto writer = makeTableWriter(out);
    writer->begin(state.report);
    writer->end(state.summary);
  } else if (which == "stop") {
    if (state.summary.stop) out << stopSentence(state.report, *state.summary.stop);
  } else if (const torvek::reports::Format* format = torvek::reports::formatNamed(
                 which, torvek::reports::kPositions | torvek::reports::kFacts)) {
    replay(*format->analysis(out, defaultColumns()));
  }
  state.text = out.str();
  return state.text.c_str();
}

// The length unit's name for the writers ("" for none).
EMSCRIPTEN_KEEPALIVE void studio_unit(const char* unit) {
  state.unit = unit;
}

// A linkage file's text read: {"ok":true, "name", "notes", "unit", "points":{"a0":[x,y], ...},
// "p1":[x,y], "p1Given", "byLengths", "motion":{...}, "file": the document as written back}, or
// {"ok":false, "error": "LINE: FIELD: what is wrong"}.
EMSCRIPTEN_KEEPALIVE const char* studio_open(const char* text) {
  LinkageDocument d;
  try {
    d = parseLinkageDocument(text);
  } catch (const LinkageFileError& e) {
    return answer({{"ok", false}, {"error", e.describe("the linkage file")}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"error", std::string("the linkage file: ") + e.what()}});
  }
  const FirstPosition first = firstPositionOf(d);
  if (!first.linkage) return answer({{"ok", false}, {"error", first.problem}});
  const Linkage& l = *first.linkage;
  state.opened = d;
  const Motion& m = d.motion;
  json motion = {{"driver", driverName(m.driver)},
                 {"step", m.stepDegrees},
                 {"range", d.rangeGiven ? json(m.rangeDegrees) : json(nullptr)},
                 {"speed", m.speed},
                 {"acceleration", m.acceleration},
                 {"throughLimits", m.throughLimits}};
  return answer({{"ok", true},
                 {"name", d.name},
                 {"notes", d.notes},
                 {"unit", d.unit},
                 {"points",
                  {{"a0", pointJson(l.a0)},
                   {"a1", pointJson(l.a1)},
                   {"b0", pointJson(l.b0)},
                   {"b1", pointJson(l.b1)}}},
                 {"p1", pointJson(l.p1)},
                 {"p1Given", d.couplerPoint.form != CouplerPointForm::Middle},
                 {"byLengths", d.byLengths},
                 {"motion", motion},
                 {"file", writeLinkageDocument(d)}});
}

// The page's linkage as a linkage file's text: {"ok":true,"text"} or {"ok":false,"error"}. The
// page sends {"keep": true} while the linkage is the one opened (its form is kept: lengths, a
// coupler point in the coupler's frame), with its name, notes and unit; else the points.
EMSCRIPTEN_KEEPALIVE const char* studio_write(const char* pageJson) {
  try {
    const json page = json::parse(pageJson);
    LinkageDocument d;
    if (page.value("keep", false)) {
      d = state.opened;
    } else {
      const json& p = page.at("points");
      d.points = {jsonPoint(p.at("a0")), jsonPoint(p.at("a1")), jsonPoint(p.at("b0")),
                  jsonPoint(p.at("b1"))};
      if (page.contains("p1") && !page.at("p1").is_null()) {
        d.couplerPoint = {CouplerPointForm::Fixed, jsonPoint(page.at("p1"))};
      }
      const json& m = page.at("motion");
      const std::string driver = m.at("driver").get<std::string>();
      d.motion.driver = driver == "crank"    ? Driver::Crank
                        : driver == "rocker" ? Driver::Rocker
                                             : Driver::Coupler;
      d.motion.stepDegrees = m.at("step").get<double>();
      d.rangeGiven = !m.at("range").is_null();
      if (d.rangeGiven) d.motion.rangeDegrees = m.at("range").get<double>();
      d.motion.speed = m.value("speed", 1.0);
      d.motion.acceleration = m.value("acceleration", 0.0);
      d.motion.throughLimits = m.at("throughLimits").get<bool>();
      d.motion.wholeCircuit = d.motion.throughLimits && !d.rangeGiven;
    }
    d.name = page.value("name", std::string());
    d.notes = page.value("notes", std::string());
    d.unit = page.value("unit", std::string());
    if (!d.unit.empty() && !isUsableUnitName(d.unit)) {
      return answer({{"ok", false},
                     {"error",
                      "the unit wants a short name (1 to 16 characters, none of , \" "
                      "\\ < > &)"}});
    }
    // The page's task (the file's "task" part, or null) in place of the one opened, read as the
    // file's own part is read; what is written must read back: a file the studio saves opens
    // again.
    d.taskPoses.clear();
    d.taskPoints.clear();
    d.taskPairs.clear();
    d.taskFunction.reset();
    d.taskClosed = false;
    d.taskCandidate = 0;
    std::string text = writeLinkageDocument(d);
    const json& task = page.value("task", json(nullptr));
    if (!task.is_null()) {
      text.resize(text.size() - 3);  // the closing "\n}\n"
      text = writeLinkageDocument(
          parseLinkageDocument(text + ",\n  \"task\": " + task.dump() + "\n}\n"));
    }
    parseLinkageDocument(text);
    return answer({{"ok", true}, {"text", text}});
  } catch (const LinkageFileError& e) {
    return answer({{"ok", false}, {"error", e.describe("the linkage")}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"error", e.what()}});
  }
}

// The first position of four lengths, as the command's --lengths: {"lengths":{...},
// "crankAngle" (from the ground line), "assembly" ("open"/"crossed"), "a0":[x,y],
// "groundAngle", "couplerFrame":[u,v] or null} in; {"ok":true,"points":{...},"p1":[x,y]} or
// {"ok":false,"error"} out.
EMSCRIPTEN_KEEPALIVE const char* studio_lengths(const char* request) {
  try {
    const json q = json::parse(request);
    LengthsInput in;
    const json& l = q.at("lengths");
    in.lengths = {l.at("ground").get<double>(), l.at("crank").get<double>(),
                  l.at("coupler").get<double>(), l.at("rocker").get<double>()};
    in.crankAngle = q.at("crankAngle").get<double>();
    in.assembly =
        q.at("assembly").get<std::string>() == "crossed" ? Assembly::Crossed : Assembly::Open;
    in.a0 = jsonPoint(q.at("a0"));
    in.groundAngle = q.at("groundAngle").get<double>();
    if (!q.at("couplerFrame").is_null()) {
      in.couplerPointAs = CouplerPointAs::CouplerFrame;
      in.couplerPoint = jsonPoint(q.at("couplerFrame"));
    }
    const LinkageFromLengths closed = linkageFromLengths(in);
    if (!closed.linkage) return answer({{"ok", false}, {"error", closed.problem}});
    const Linkage& k = *closed.linkage;
    return answer({{"ok", true},
                   {"points",
                    {{"a0", pointJson(k.a0)},
                     {"a1", pointJson(k.a1)},
                     {"b0", pointJson(k.b0)},
                     {"b1", pointJson(k.b1)}}},
                   {"p1", pointJson(k.p1)}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"error", e.what()}});
  }
}

// P of the first position in the coupler's frame (u along A1B1 from A1, v to its left).
EMSCRIPTEN_KEEPALIVE const char* studio_coupler_frame(const char* request) {
  const json q = json::parse(request);
  Linkage k;
  k.a0 = jsonPoint(q.at("a0"));
  k.a1 = jsonPoint(q.at("a1"));
  k.b0 = jsonPoint(q.at("b0"));
  k.b1 = jsonPoint(q.at("b1"));
  return answer(pointJson(couplerFrameOf(k, jsonPoint(q.at("p1")))));
}

}  // extern "C"
