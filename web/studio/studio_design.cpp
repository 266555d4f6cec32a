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

const char* refused(const std::string& reason) {
  return answer({{"ok", false}, {"error", reason}});
}

}  // namespace

extern "C" {

// A design task solved by the synthesis core (in the page's worker): {"kind":"motion",
// "poses":[[x,y,deg],...]}, {"kind":"function","pairs":[[in,out],...],"ground":G} or
// {"kind":"path","points":[[x,y],...],"closed":bool,"seconds":S,"seed":N}. Answers
// {"ok":true,"method","candidates":[{"linkage":{a0,a1,b0,b1,p1},"driver","grashof",
// "turnsFully","transmission","error","defect","origin"}],"starts","leftOut"} or
// {"ok":false,"error"}; "leftOut" is the refusal of the task had no design been in range (the
// first design left out), or "". A target out of range is refused in the command's words; the
// function's task may carry the angles its pairs were mapped from ("inputStart", ...).
EMSCRIPTEN_KEEPALIVE const char* studio_design(const char* request) {
  try {
    const json q = json::parse(request);
    const std::string kind = q.at("kind").get<std::string>();
    std::vector<syn::Candidate> candidates;
    std::string method;
    long long starts = 0;
    if (kind == "motion") {
      std::vector<syn::Pose> poses;
      for (const json& p : q.at("poses")) {
        poses.push_back({{p.at(0).get<double>(), p.at(1).get<double>()}, p.at(2).get<double>()});
      }
      if (auto problem = syn::posesOutOfRange(poses, "--pose")) return refused(*problem);
      syn::MotionResult r = syn::synthesiseMotion(poses, {});
      candidates = std::move(r.candidates);
      method = r.method;
    } else if (kind == "function") {
      syn::FunctionTask task;
      for (const json& p : q.at("pairs")) {
        task.pairs.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
      }
      task.groundLength = q.value("ground", 1.0);
      if (q.contains("inputStart")) {
        // The pairs were mapped from a function over these angles: checked first, as the
        // command checks the options before it maps the function.
        syn::FunctionTask mapped;
        mapped.inputStart = q.value("inputStart", 0.0);
        mapped.inputRange = q.value("inputRange", 0.0);
        mapped.outputStart = q.value("outputStart", 0.0);
        mapped.outputRange = q.value("outputRange", 0.0);
        mapped.groundLength = task.groundLength;
        if (auto problem = syn::functionOutOfRange(mapped)) return refused(*problem);
      }
      if (auto problem = syn::functionOutOfRange(task)) return refused(*problem);
      syn::FunctionResult r = syn::synthesiseFunction(task);
      candidates = std::move(r.candidates);
      method = r.method;
    } else if (kind == "path") {
      syn::PathTask task;
      for (const json& p : q.at("points")) {
        task.points.push_back({{p.at(0).get<double>(), p.at(1).get<double>()}, std::nullopt});
      }
      if (auto problem = syn::pathOutOfRange(task.points, "--point")) return refused(*problem);
      task.closed = q.value("closed", false);
      task.seconds = q.value("seconds", 0.25);
      task.seed = q.value("seed", 1u);
      task.threads = 1;  // no threads in the module: the page's worker runs it in slices
      task.keep = q.value("keep", 10);
      syn::PathResult r = syn::synthesisePath(task);
      candidates = std::move(r.candidates);
      method = r.method;
      starts = r.starts;
    } else {
      return answer({{"ok", false}, {"error", "no design task \"" + kind + "\""}});
    }
    // As the command: the designs the analysis cannot open are left out, and a task whose
    // every design is such is refused (a path search says so once its slices are done).
    const std::optional<std::string> leftOut = syn::leaveOutDesignsOutOfRange(candidates);
    if (candidates.empty() && leftOut && kind != "path") {
      return refused(syn::noDesignInRange(*leftOut));
    }
    json list = json::array();
    for (const syn::Candidate& c : candidates) {
      const Linkage& k = c.linkage;
      list.push_back({{"linkage",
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
                      {"origin", c.origin}});
    }
    return answer({{"ok", true},
                   {"method", method},
                   {"candidates", list},
                   {"starts", starts},
                   {"leftOut", leftOut ? syn::noDesignInRange(*leftOut) : ""}});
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
