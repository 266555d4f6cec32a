// The studio's design module: the synthesis core, loaded into the studio's core module
// (studio_core.cpp) by the page's design worker when a design is first asked for. It carries
// only the synthesis and Eigen; the analysis core, its writers and the C++ library are the core
// module's, which exports what this module needs of them.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "synthesis/synthesis.h"

namespace {

using namespace torvek::analysis;
namespace syn = torvek::synthesis;
using json = nlohmann::json;

json pointJson(Point p) {
  return json::array({p.x, p.y});
}

// The answer's text, kept until the next call.
const char* answer(const json& value) {
  static std::string text;
  text = value.dump();
  return text.c_str();
}

// A task refused before it is worked on: a target out of range, in the command's words.
struct Refused {
  std::string reason;
};

void refuseIf(const std::optional<std::string>& problem) {
  if (problem) throw Refused{*problem};
}

std::optional<double> numberIn(const json& q, const char* key) {
  if (!q.contains(key) || q.at(key).is_null()) return std::nullopt;
  return q.at(key).get<double>();
}

std::optional<Point> pointIn(const json& q, const char* key) {
  if (!q.contains(key) || q.at(key).is_null()) return std::nullopt;
  return Point{q.at(key).at(0).get<double>(), q.at(key).at(1).get<double>()};
}

std::optional<syn::Region> regionIn(const json& q, const char* key) {
  if (!q.contains(key) || q.at(key).is_null()) return std::nullopt;
  const json& r = q.at(key);
  return syn::Region{{r.at(0).get<double>(), r.at(1).get<double>()},
                     {r.at(2).get<double>(), r.at(3).get<double>()}};
}

// A word of the request, "" when it is left out.
std::string wordIn(const json& q, const char* key) {
  return q.contains(key) ? q.at(key).get<std::string>() : std::string();
}

// The constraints every task is held to, as --type, --min-transmission, --length-range,
// --max-ratio, --fixed-region and --coupler-region set them (the page has checked each value by
// its option's row): {"type", "minTransmission", "lengthRange": [min, max], "maxRatio",
// "fixedRegion": [x0, y0, x1, y1], "couplerRegion": [...]}, each one left out when not given.
syn::Constraints constraintsOf(const json& q) {
  syn::Constraints c;
  if (!q.contains("constraints")) return c;
  const json& k = q.at("constraints");
  const std::string type = wordIn(k, "type");
  for (const syn::LinkageKind kind :
       {syn::LinkageKind::Crank, syn::LinkageKind::CrankRocker, syn::LinkageKind::DoubleCrank}) {
    if (type == syn::linkageKindName(kind)) c.kind = kind;  // any other word is any kind
  }
  c.minTransmissionDegrees = numberIn(k, "minTransmission");
  if (k.contains("lengthRange") && !k.at("lengthRange").is_null()) {
    c.minLength = k.at("lengthRange").at(0).get<double>();
    c.maxLength = k.at("lengthRange").at(1).get<double>();
  }
  c.maxRatio = numberIn(k, "maxRatio");
  c.fixedRegion = regionIn(k, "fixedRegion");
  c.couplerRegion = regionIn(k, "couplerRegion");
  return c;
}

// The fixed pivots given (--a0, --b0), refused as the command refuses them out of range.
syn::MotionChoices frameOf(const json& q) {
  syn::MotionChoices choices;
  choices.a0 = pointIn(q, "a0");
  choices.b0 = pointIn(q, "b0");
  refuseIf(syn::choicesOutOfRange(choices));
  return choices;
}

// y(x) of a function task, asked of the worker, which compiled the expression.
EM_JS(double, studio_function_value, (double x), { return Module.functionValue(x); });

// A task's designs, how they were found, and what else the task reports.
struct Found {
  std::vector<syn::Candidate> candidates;
  std::string method;
  long long starts = 0;
  json extra = json::object();
};

Found motion(const json& q) {
  std::vector<syn::Pose> poses;
  for (const json& p : q.at("poses")) {
    poses.push_back({{p.at(0).get<double>(), p.at(1).get<double>()}, p.at(2).get<double>()});
  }
  refuseIf(syn::posesOutOfRange(poses, "--pose"));
  syn::MotionChoices choices = frameOf(q);
  choices.constraints = constraintsOf(q);
  syn::MotionResult r = syn::synthesiseMotion(poses, choices);
  return {std::move(r.candidates), r.method};
}

// Pairs, or y(x) over [x0, x1] mapped onto the ranges at `points` precision points, as the
// command's --function takes it; with y(x), the structural error over the range too.
Found function(const json& q) {
  syn::FunctionTask task;
  if (q.contains("pairs")) {
    for (const json& p : q.at("pairs")) {
      task.pairs.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
    }
  } else {
    task.function = [](double x) { return studio_function_value(x); };
    task.x0 = q.at("x0").get<double>();
    task.x1 = q.at("x1").get<double>();
    task.points = q.at("points").get<int>();
    task.inputStart = numberIn(q, "inputStart");  // searched for when not given
    task.inputRange = q.at("inputRange").get<double>();
    task.outputStart = numberIn(q, "outputStart");
    task.outputRange = q.at("outputRange").get<double>();
  }
  task.groundLength = q.value("ground", 1.0);
  task.fit =
      wordIn(q, "fit") == "minimax" ? syn::FunctionFit::Minimax : syn::FunctionFit::LeastSquares;
  task.a0 = frameOf(q).a0.value_or(task.a0);
  task.groundAngleDegrees = numberIn(q, "groundAngle").value_or(task.groundAngleDegrees);
  task.constraints = constraintsOf(q);
  refuseIf(syn::functionOutOfRange(task));
  syn::FunctionResult r = syn::synthesiseFunction(task);
  Found found{std::move(r.candidates), r.method};
  if (!r.structuralError.empty()) {
    json samples = json::array();
    for (const auto& e : r.structuralError) samples.push_back(json::array({e.x, e.errorDegrees}));
    found.extra["structural"] = {{"largest", r.largestStructuralError}, {"samples", samples}};
    found.extra["found"] = {{"inputStart", r.inputStart}, {"outputStart", r.outputStart}};
  }
  return found;
}

// Points of the path, each x,y or x,y and the crank's rotation from the first point (timed).
Found path(const json& q) {
  syn::PathTask task;
  for (const json& p : q.at("points")) {
    std::optional<double> timing;
    if (p.size() > 2) timing = p.at(2).get<double>();
    task.points.push_back({{p.at(0).get<double>(), p.at(1).get<double>()}, timing});
  }
  refuseIf(syn::pathOutOfRange(task.points, "--point"));
  task.closed = q.value("closed", false);
  const syn::MotionChoices frame = frameOf(q);
  task.a0 = frame.a0;
  task.b0 = frame.b0;
  task.groundAngleDegrees = numberIn(q, "groundAngle");
  task.absoluteCrankAngles = wordIn(q, "crankAngles") == "absolute";
  task.constraints = constraintsOf(q);
  task.seconds = q.value("seconds", 0.25);
  task.seed = q.value("seed", 1u);
  task.threads = 1;  // no threads in the module: the page's worker runs it in slices
  task.keep = q.value("keep", 10);
  syn::PathResult r = syn::synthesisePath(task);
  return {std::move(r.candidates), r.method, r.starts};
}

json candidateJson(const syn::Candidate& c) {
  const Linkage& k = c.linkage;
  return {{"linkage",
           {{"a0", pointJson(k.a0)},
            {"a1", pointJson(k.a1)},
            {"b0", pointJson(k.b0)},
            {"b1", pointJson(k.b1)},
            {"p1", pointJson(k.p1)}}},
          {"driver", driverName(c.driver)},
          {"grashof", c.grashof},
          {"turnsFully", c.driverTurnsFully},
          {"transmission", c.smallestTransmission},
          {"error", c.error},
          {"defect", c.defect},
          {"origin", c.origin}};
}

}  // namespace

extern "C" {

// A design task solved by the synthesis core (in the page's worker): {"kind":"motion",
// "poses":[[x,y,deg],...]}; {"kind":"function","pairs":[[in,out],...],"ground":G} or
// {"kind":"function","x0","x1","points","inputStart","inputRange","outputStart","outputRange",
// "ground"} with y(x) answered by Module.functionValue; or {"kind":"path","points":[[x,y] or
// [x,y,deg],...],"closed":bool,"seconds":S,"seed":N,"crankAngles":"relative"|"absolute"}. Every
// task may carry "constraints" (see constraintsOf) and the fixed frame as the command's --a0,
// --b0 and --ground-angle set it: "a0":[x,y] (every task), "b0":[x,y] (motion, path),
// "groundAngle":deg (function, path); a function "fit":"least-squares"|"minimax", and its
// "inputStart" and "outputStart" left out to have them searched for. Answers
// {"ok":true,"method","candidates":
// [{"linkage":{a0,a1,b0,b1,p1},"driver","grashof","turnsFully","transmission","error","defect",
// "origin"}],"starts"} (and for y(x) "structural":{"largest","samples":[[x,deg],...]} and
// "found":{"inputStart","outputStart"}, the starts used, given or searched for) or
// {"ok":false,"error"}; "leftOut" is the refusal of the task had no design been in range (the
// first design left out), or "". A target out of range is refused in the command's words.
EMSCRIPTEN_KEEPALIVE const char* studio_design(const char* request) {
  try {
    const json q = json::parse(request);
    const std::string kind = q.at("kind").get<std::string>();
    Found found;
    if (kind == "motion") {
      found = motion(q);
    } else if (kind == "function") {
      found = function(q);
    } else if (kind == "path") {
      found = path(q);
    } else {
      return answer({{"ok", false}, {"error", "no design task \"" + kind + "\""}});
    }
    // As the command: the designs the analysis cannot open are left out, and a task whose
    // every design is such is refused (a path search says so once its slices are done).
    const std::optional<std::string> leftOut = syn::leaveOutDesignsOutOfRange(found.candidates);
    if (found.candidates.empty() && leftOut && kind != "path") {
      return answer({{"ok", false}, {"error", syn::noDesignInRange(*leftOut)}});
    }
    json list = json::array();
    for (const syn::Candidate& c : found.candidates) list.push_back(candidateJson(c));
    json out = {{"ok", true},
                {"method", found.method},
                {"candidates", list},
                {"starts", found.starts},
                {"leftOut", leftOut ? syn::noDesignInRange(*leftOut) : ""}};
    out.update(found.extra);
    return answer(out);
  } catch (const Refused& e) {
    return answer({{"ok", false}, {"error", e.reason}});
  } catch (const torvek::synthesis::TaskError& e) {
    return answer({{"ok", false}, {"error", e.message}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"error", e.what()}});
  }
}

// The core's ranking of candidates gathered from several searches of one path task (the
// worker's slices): {"points":[[x,y],...],"candidates":[{"defect","error","transmission"},...]}.
// Answers {"ok":true,"order":[i,...]}, the candidates' places in the list as the command ranks
// them: defect-free first, then by error, ties within 1e-9 of the task's size going to the
// larger transmission angle.
EMSCRIPTEN_KEEPALIVE const char* studio_design_rank(const char* request) {
  try {
    const json q = json::parse(request);
    std::vector<Point> points;
    for (const json& p : q.at("points"))
      points.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
    std::vector<syn::Candidate> candidates;
    for (const json& c : q.at("candidates")) {
      syn::Candidate k;
      k.defect = c.at("defect").get<std::string>();
      k.error = c.at("error").get<double>();
      k.smallestTransmission = c.at("transmission").get<double>();
      k.origin = std::to_string(candidates.size());  // its place, carried through the sort
      candidates.push_back(std::move(k));
    }
    syn::rankCandidates(candidates, syn::taskSize(points));
    json order = json::array();
    for (const syn::Candidate& c : candidates) order.push_back(std::stoul(c.origin));
    return answer({{"ok", true}, {"order", order}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"error", e.what()}});
  }
}

}  // extern "C"
