// The linkage file's optional "task" part: what a design was made for. One kind of target:
// the coupler's poses (motion), a path's points (each with the crank's rotation from the first
// when the path is timed, and whether it closes), a function's precision pairs, or y(x) with its
// range and angles; and the rank of the candidate chosen for it.
#include <cmath>
#include <string>

#include "reports/linkage_file_reader.h"

namespace torvek::reports::linkage_file {

namespace {

// Serves as the whole message when no target is given, and as the tail after "has more than one
// kind of target: " when several are.
const char* const kTargets = "give one of \"poses\", \"points\", \"pairs\" or \"function\"";

// A list of one or more entries at task.KEY, each read by `entry` with its path.
template <typename Entry>
void readList(const Reader& r, const json& list, const std::string& path, Entry entry) {
  // Refusing an empty list here is what lets readTask call front() on the points, and lets
  // taskText tell the kind of target by which list has entries.
  if (!list.is_array() || list.empty()) {
    r.fail(path, "wants a list of one or more, not " + Reader::typeName(list));
  }
  // Indices count from 0, so the third entry's path is task.points[2]; Reader::lineOf cuts such a
  // path back at its last "." or "[" until it finds a known line.
  for (std::size_t n = 0; n < list.size(); ++n)
    entry(list[n], path + "[" + std::to_string(n) + "]");
}

TaskFunction readFunction(const Reader& r, const json& value) {
  Fields f(r, value, "task.function");
  const char* hint = ": y(x) is its expression, x, points, input and output";
  TaskFunction t;
  t.expression = r.text(f.required("expression", hint), f.pathOf("expression"));
  if (t.expression.empty()) r.fail(f.pathOf("expression"), "is empty");
  t.x = r.point(f.required("x", hint), f.pathOf("x"));
  const json& points = f.required("points", hint);
  // The type is tested before the value, so 3.0 is refused although 3 passes. The range is checked
  // as long long, before the narrowing to int below could change an oversized number.
  if (!points.is_number_integer() || points.get<long long>() < 3 ||
      points.get<long long>() > 1000) {
    r.fail(f.pathOf("points"), "wants a whole number from 3 to 1000");
  }
  t.points = points.get<int>();
  t.input = r.point(f.required("input", hint), f.pathOf("input"));
  t.output = r.point(f.required("output", hint), f.pathOf("output"));
  // Has to follow every required() call, since any key not yet taken by then is reported as
  // unknown.
  f.refuseUnknown();
  return t;
}

}  // namespace

// Fills the document as it goes: a failure throws out of the middle and leaves in it the entries
// already read.
void readTask(const Reader& r, const json& value, LinkageDocument& d) {
  Fields f(r, value, "task");
  // has() looks without taking, so the fields are still marked by optional() below. The bools add
  // up as integers: "poses" with "pairs" gives 2 and is refused, and exactly 1 means a single
  // target branch below runs.
  const int targets = f.has("poses") + f.has("points") + f.has("pairs") + f.has("function");
  if (targets != 1)
    r.fail("task",
           targets ? "has more than one kind of target: " + std::string(kTargets) : kTargets);
  if (const json* poses = f.optional("poses")) {
    readList(r, *poses, "task.poses", [&](const json& v, const std::string& path) {
      Fields p(r, v, path);
      TaskPose pose;
      pose.point =
          r.point(p.required("point", ": a pose is a point and an angle"), p.pathOf("point"));
      pose.angleDegrees =
          r.number(p.required("angle", ": a pose is a point and an angle"), p.pathOf("angle"));
      p.refuseUnknown();
      d.taskPoses.push_back(pose);
    });
  }
  if (const json* points = f.optional("points")) {
    readList(r, *points, "task.points", [&](const json& v, const std::string& path) {
      Fields p(r, v, path);
      TaskPoint point;
      point.point =
          r.point(p.required("point", ": a path's point is its place"), p.pathOf("point"));
      if (const json* crank = p.optional("crank"))
        point.crankDegrees = r.number(*crank, p.pathOf("crank"));
      p.refuseUnknown();
      d.taskPoints.push_back(point);
    });
    // The first point settles whether the path is timed. With a crank on points 1 and 3 only, the
    // second point differs from the first and the list as a whole is refused.
    const bool timed = d.taskPoints.front().crankDegrees.has_value();
    for (const TaskPoint& p : d.taskPoints) {
      if (p.crankDegrees.has_value() != timed) {
        r.fail("task.points", "give the crank's rotation with every point or with none");
      }
    }
  }
  // Read after "points" because it relies on the list being filled by then; beside another kind of
  // target even a false is refused.
  if (const json* closed = f.optional("closed")) {
    if (d.taskPoints.empty()) r.fail("task.closed", "is a path's: it wants \"points\"");
    d.taskClosed = r.flag(*closed, "task.closed");
  }
  if (const json* pairs = f.optional("pairs")) {
    readList(r, *pairs, "task.pairs", [&](const json& v, const std::string& path) {
      d.taskPairs.push_back(r.point(v, path));
    });
  }
  if (const json* function = f.optional("function")) d.taskFunction = readFunction(r, *function);
  if (const json* candidate = f.optional("candidate")) {
    // A rank starts at 1 because taskText writes the candidate only when it is above 0; 1000001
    // and up are refused with the same message.
    if (!candidate->is_number_integer() || candidate->get<long long>() < 1 ||
        candidate->get<long long>() > 1000000) {
      r.fail("task.candidate", "wants the chosen candidate's rank, a whole number from 1");
    }
    d.taskCandidate = candidate->get<int>();
  }
  f.refuseUnknown();
}

std::string taskText(const LinkageDocument& d) {
  std::string out;
  // Leaves no line end after the "]", so that "closed" and "candidate" can each add their own
  // leading comma and new line.
  const auto list = [&](const char* key, std::size_t count, auto entry) {
    out += std::string("    \"") + key + "\": [\n";
    for (std::size_t n = 0; n < count; ++n)
      out += "      " + entry(n) + (n + 1 < count ? ",\n" : "\n");
    out += "    ]";
  };
  // The order of these branches decides what is written: if a document held several targets, only
  // the first in this order would appear.
  if (!d.taskPoses.empty()) {
    list("poses", d.taskPoses.size(), [&](std::size_t n) {
      return "{\"point\": " + pointText(d.taskPoses[n].point) +
             ", \"angle\": " + numberText(d.taskPoses[n].angleDegrees) + "}";
    });
  } else if (!d.taskPoints.empty()) {
    list("points", d.taskPoints.size(), [&](std::size_t n) {
      const TaskPoint& p = d.taskPoints[n];
      return "{\"point\": " + pointText(p.point) +
             (p.crankDegrees ? ", \"crank\": " + numberText(*p.crankDegrees) : "") + "}";
    });
    // Only a true is written, so a file that said "closed": false comes back without the field.
    if (d.taskClosed) out += ",\n    \"closed\": true";
  } else if (!d.taskPairs.empty()) {
    list("pairs", d.taskPairs.size(), [&](std::size_t n) { return pointText(d.taskPairs[n]); });
  } else if (d.taskFunction) {
    const TaskFunction& t = *d.taskFunction;
    out += "    \"function\": {\"expression\": " + quoted(t.expression) +
           ", \"x\": " + pointText(t.x) + ", \"points\": " + std::to_string(t.points) +
           ", \"input\": " + pointText(t.input) + ", \"output\": " + pointText(t.output) + "}";
  } else {
    // Without a target nothing is written, not even a candidate's rank, as readTask would refuse a
    // task holding only that.
    return "";
  }
  if (d.taskCandidate > 0) out += ",\n    \"candidate\": " + std::to_string(d.taskCandidate);
  return ",\n  \"task\": {\n" + out + "\n  }";
}

}  // namespace torvek::reports::linkage_file
