// The writers of `torvek synthesise`.
#include "reports/synthesis_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/shortest_text.h"
#include "reports/csv_text.h"
#include "reports/json_text.h"

namespace torvek::reports {

namespace {

// std::hypot scales its work, so very large or very small coordinates do not overflow or vanish
// when squared.
double dist(Point p, Point q) {
  return std::hypot(p.x - q.x, p.y - q.y);
}

// Text for the table, where columns matter more than exactness: 2.5 becomes "2.5000". Values that
// are not finite are spelt here because the C library's own spelling of them differs between
// platforms.
std::string fixed(double v, int digits = 4) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// Three significant digits instead of fixed decimals, so that a small error stays visible:
// 0.0000123 becomes "1.23e-05", where fixed would show "0.0000".
std::string general(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  char text[64];
  std::snprintf(text, sizeof text, "%.3g", v);
  return text;
}

std::string pointText(Point p) {
  return "(" + fixed(p.x) + ", " + fixed(p.y) + ")";
}

const char* taskName(Task t) {
  return t == Task::Motion ? "motion" : t == Task::Function ? "function" : "path";
}

// The driver as the link that turns, named by its two joints as the table's headings name them.
// The CSV and JSON say "crank" or "rocker" for the same choice.
const char* driverLink(const Candidate& c) {
  return c.driver == analysis::Driver::Crank ? "A0A1" : "B0B1";
}

// The writers' own CSV field and JSON text (reports/csv_text.h, reports/json_text.h), in the
// designs' digits: the shortest that reads back.

std::string jsonString(const std::string& text) {
  std::string out;
  reports::appendJsonString(out, text);
  return out;
}

std::string jsonNumber(double v) {
  std::string out;
  reports::appendJsonNumber(out, v, JsonDigits::Shortest);
  return out;
}

std::string jsonPoint(Point p) {
  std::string out;
  reports::appendJsonPoint(out, p, JsonDigits::Shortest);
  return out;
}

// The field order matters: lengthsOf fills the struct by position, so swapping two fields here
// would silently swap two lengths in every format.
struct Lengths {
  double ground, crank, coupler, rocker;
};
// Lengths come from the joints of the first position. With A0 (0, 0), B0 (4, 0), A1 (0, 1) and B1
// (4, 4), the ground is 4, the crank 1, the coupler hypot(4, 3) = 5 and the rocker 4.
Lengths lengthsOf(const Linkage& k) {
  return {dist(k.a0, k.b0), dist(k.a0, k.a1), dist(k.a1, k.b1), dist(k.b0, k.b1)};
}

// The separator goes between values only, so an empty list gives empty text and {30.5, 60.5} with
// ";" gives "30.5;60.5".
std::string joined(const std::vector<double>& values, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += separator;
    out += shortNumber(values[i]);
  }
  return out;
}

// Freudenstein's constants as this program names them: crank a, coupler b, follower c, ground d.
constexpr const char* kFreudenstein =
    "cos(IN - OUT) = -K1 cos IN + K2 cos OUT + K3, with K1 = d/c, K2 = d/a, K3 = (a^2 - b^2 + "
    "c^2 + d^2) / (2ac) for crank a, coupler b, follower c and ground d";

// States the unit in which Candidate::error is to be read, since it differs by task. For a motion,
// the size turns an angle into a length that can be compared with a distance: with a size of 10,
// 0.01 radians counts as 0.1.
const char* errorMeasure(Task t) {
  return t == Task::Function ? "the follower's angle, degrees"
         : t == Task::Motion ? "the larger of the point's distance and the size times the "
                               "line's angle (radians)"
                             : "the point's distance";
}

}  // namespace

std::string shortNumber(double value) {
  return shortestText(value);
}

// Each task takes its count from its own part of the report. The line heads the table, describes
// the JSON and opens a saved design's notes, so a change of wording shows in all three.
std::string taskLine(const DesignReport& r) {
  switch (r.task) {
    case Task::Motion:
      return "motion through " + std::to_string(r.poses.size()) + " poses";
    case Task::Function:
      // A function task may reach here without its result; it is then described as having 0 pairs
      // instead of reading an empty optional.
      return "function through " +
             std::to_string(r.function ? r.function->pairs.size() : std::size_t{0}) +
             " precision pairs";
    case Task::Path:
      // The first point alone decides whether rotations are mentioned, and the test for an empty
      // list has to come before points[0] is read.
      return std::string("path through ") + std::to_string(r.points.size()) + " points" +
             (r.points.empty() || !r.points[0].crankDegrees ? "" : " with the crank's rotations");
  }
  // Reached only by a value outside the three tasks. The switch has no default, which lets a
  // compiler warn when a task is added without a case.
  return "";
}

LinkageDocument designDocument(const Candidate& c, std::size_t rank, const DesignReport& r) {
  LinkageDocument d;
  d.name = "synthesised design " + std::to_string(rank);
  // The notes keep what the document has no field for here, as in "motion through 3 poses; no
  // defect; error 0.25; found by ...", ending with the candidate's origin.
  d.notes = taskLine(r) + "; " + (c.defect.empty() ? "no defect" : c.defect) + "; error " +
            shortNumber(c.error) + "; found by " + c.origin;
  d.points = {c.linkage.a0, c.linkage.a1, c.linkage.b0, c.linkage.b1};
  d.couplerPoint.form = CouplerPointForm::Fixed;
  d.couplerPoint.value = c.linkage.p1;
  d.motion.driver = c.driver;
  // Travel is listed per target, so its last entry is taken as the whole range. Without entries
  // the range is 0 and the block below is skipped.
  const double last = c.driverTravel.empty() ? 0 : c.driverTravel.back();
  // NaN fails the first test and infinity the second. In those cases the motion keeps the
  // document's default range and step, and rangeGiven is not set here.
  if (last > 0 && std::isfinite(last)) {
    d.motion.rangeDegrees = last;
    // The range stays positive and the step's sign carries the direction. The range is cut into 36
    // steps: 90 degrees clockwise gives a step of -2.5.
    d.motion.stepDegrees = (c.clockwise ? -1 : 1) * last / 36;
    d.rangeGiven = true;
  }
  for (const Pose& p : r.poses) d.taskPoses.push_back({p.point, p.angleDegrees});
  return d;
}

// The candidates are gone through twice: first one aligned row each, then one long line each with
// what has no column. Both passes number from 1 in the report's order, so a row and its details
// share a number.
void writeTable(std::ostream& out, const DesignReport& r) {
  out << taskLine(r) << "\n";
  out << "method: " << r.method << "\n";
  out << r.tried << " design" << (r.tried == 1 ? "" : "s") << " checked by the analysis, "
      << r.defective << " with a defect; " << r.candidates.size()
      << " shown, ranked by error, then transmission angle\n";
  out << "error: " << errorMeasure(r.task) << "\n";
  if (r.motion && !r.motion->poles.empty()) {
    out << "poles:";
    for (Point p : r.motion->poles) out << " " << pointText(p);
    out << "\n";
  }
  // Decided by the number of poses and not by whether points were found, so five poses without a
  // solution still print "0 Burmester points".
  if (r.motion && r.poses.size() == 5) {
    out << r.motion->burmesterPoints.size() << " Burmester points (circle point -> centre point):";
    for (const auto& b : r.motion->burmesterPoints) {
      out << " " << pointText(b.circlePoint) << " -> " << pointText(b.centrePoint);
    }
    out << "\n";
  }
  if (r.function) {
    out << "Freudenstein: K1 " << fixed(r.function->k1, 6) << ", K2 " << fixed(r.function->k2, 6)
        << ", K3 " << fixed(r.function->k3, 6);
    // The largest error is a figure over the samples, so it is left out when there are none.
    if (!r.function->structuralError.empty()) {
      out << "; largest structural error over the range "
          << general(r.function->largestStructuralError) << " degrees";
    }
    out << "\n  (" << kFreudenstein << ")\n";
  }
  // One reason at most is given for an early end: being stopped by the user wins over a spent
  // budget when both flags are set.
  if (r.path) {
    out << r.path->starts << " local searches in " << fixed(r.path->seconds, 2) << " s"
        << (r.path->stopped    ? ", stopped by Ctrl+C"
            : r.path->timedOut ? ", the budget ran out"
                               : "")
        << "\n";
  }
  out << "\n";
  char line[512];
  // The widths here and in the row format below must stay equal, or the headings drift from their
  // columns. They pad but do not cut: "(123.4567, -123.4567)" has 21 characters and fits in 22,
  // while a longer point pushes the rest of its row to the right.
  std::snprintf(line, sizeof line, "%3s  %-22s %-22s %-22s %-22s %-6s %-6s %-16s %7s %9s  %s\n",
                "#", "A0", "B0", "A1", "B1", "driver", "turns", "Grashof type", "min TA", "error",
                "defect");
  out << line;
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    // The temporary strings behind c_str() live until the end of this whole statement, which is
    // just long enough for snprintf to read them. Storing one of these pointers for later use
    // would leave it dangling.
    std::snprintf(line, sizeof line, "%3zu  %-22s %-22s %-22s %-22s %-6s %-6s %-16s %7s %9s  %s\n",
                  i + 1, pointText(c.linkage.a0).c_str(), pointText(c.linkage.b0).c_str(),
                  pointText(c.linkage.a1).c_str(), pointText(c.linkage.b1).c_str(), driverLink(c),
                  c.driverTurnsFully ? "fully" : "rocks", c.grashof.c_str(),
                  fixed(c.smallestTransmission, 1).c_str(), general(c.error).c_str(),
                  c.defect.empty() ? "-" : c.defect.c_str());
    out << line;
  }
  out << "\n";
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    const Lengths l = lengthsOf(c.linkage);
    out << std::to_string(i + 1) << ": lengths ground " << fixed(l.ground) << ", crank "
        << fixed(l.crank) << ", coupler " << fixed(l.coupler) << ", rocker " << fixed(l.rocker)
        << "; coupler point " << pointText(c.linkage.p1) << "; the driver turns "
        << (c.clockwise ? "clockwise" : "counter-clockwise") << " by";
    for (double t : c.driverTravel) out << " " << fixed(t, 2);
    out << " degrees; errors";
    for (double e : c.errors) out << " " << general(e);
    out << "; " << c.origin << "\n";
  }
}

// Unlike the table, numbers are written in full by shortNumber, so a reader gets back the same
// doubles. Text from the candidate goes through csvField, since a comma in it would otherwise
// shift the columns.
void writeCsv(std::ostream& out, const DesignReport& r) {
  // The 25 names must stay in the order in which the row is put together below; nothing ties the
  // two but their order.
  out << "rank,a0x,a0y,a1x,a1y,b0x,b0y,b1x,b1y,p1x,p1y,ground,crank,coupler,rocker,driver,"
         "direction,turns_fully,grashof,smallest_transmission,error,defect,travel,errors,origin\n";
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    const Lengths l = lengthsOf(c.linkage);
    std::string row = std::to_string(i + 1);
    // Joints go out as A0, A1, B0, B1 here, while the table shows A0, B0, A1, B1.
    for (Point p : {c.linkage.a0, c.linkage.a1, c.linkage.b0, c.linkage.b1, c.linkage.p1}) {
      row += "," + shortNumber(p.x) + "," + shortNumber(p.y);
    }
    for (double v : {l.ground, l.crank, l.coupler, l.rocker}) row += "," + shortNumber(v);
    row += std::string(",") + (c.driver == analysis::Driver::Crank ? "crank" : "rocker");
    row += std::string(",") + (c.clockwise ? "clockwise" : "counter-clockwise");
    row += std::string(",") + (c.driverTurnsFully ? "yes" : "no");
    // Travel and errors vary in length, so each list is one field with semicolons inside it. An
    // empty defect stays an empty field.
    row += "," + csvField(c.grashof) + "," + shortNumber(c.smallestTransmission) + "," +
           shortNumber(c.error) + "," + csvField(c.defect) + "," + joined(c.driverTravel, ";") +
           "," + joined(c.errors, ";") + "," + csvField(c.origin) + "\n";
    out << row;
  }
}

// The JSON is written straight to the stream, without a tree. Each part before the candidates ends
// in its own comma, so any of them can be left out, but "candidates" must always be written, and
// last, to close the object properly.
void writeJson(std::ostream& out, const DesignReport& r) {
  out << "{\n  \"task\": " << jsonString(taskName(r.task)) << ",\n";
  out << "  \"description\": " << jsonString(taskLine(r)) << ",\n";
  out << "  \"method\": " << jsonString(r.method) << ",\n";
  out << "  \"checked\": " << r.tried << ",\n  \"defective\": " << r.defective << ",\n";
  out << "  \"error_measure\": " << jsonString(errorMeasure(r.task)) << ",\n";
  if (r.task == Task::Motion) {
    out << "  \"poses\": [";
    for (std::size_t i = 0; i < r.poses.size(); ++i) {
      out << (i ? ", " : "") << "{\"point\": " << jsonPoint(r.poses[i].point)
          << ", \"angle\": " << jsonNumber(r.poses[i].angleDegrees) << "}";
    }
    out << "],\n";
    // The poses are written for any motion task, but poles and Burmester points only when there is
    // a result. Both lists then appear even if empty.
    if (r.motion) {
      out << "  \"poles\": [";
      for (std::size_t i = 0; i < r.motion->poles.size(); ++i) {
        out << (i ? ", " : "") << jsonPoint(r.motion->poles[i]);
      }
      out << "],\n  \"burmester_points\": [";
      for (std::size_t i = 0; i < r.motion->burmesterPoints.size(); ++i) {
        const auto& b = r.motion->burmesterPoints[i];
        out << (i ? ", " : "") << "{\"circle_point\": " << jsonPoint(b.circlePoint)
            << ", \"centre_point\": " << jsonPoint(b.centrePoint) << "}";
      }
      out << "],\n";
    }
  } else if (r.task == Task::Function && r.function) {
    out << "  \"pairs\": [";
    for (std::size_t i = 0; i < r.function->pairs.size(); ++i) {
      out << (i ? ", " : "") << "[" << jsonNumber(r.function->pairs[i].inputDegrees) << ", "
          << jsonNumber(r.function->pairs[i].outputDegrees) << "]";
    }
    out << "],\n  \"freudenstein\": [" << jsonNumber(r.function->k1) << ", "
        << jsonNumber(r.function->k2) << ", " << jsonNumber(r.function->k3) << "],\n";
    out << "  \"freudenstein_definition\": " << jsonString(kFreudenstein) << ",\n";
    // With no samples the key is missing altogether, so a reader must not count on it.
    if (!r.function->structuralError.empty()) {
      out << "  \"largest_structural_error\": " << jsonNumber(r.function->largestStructuralError)
          << ",\n";
    }
  } else if (r.path) {
    out << "  \"points\": [";
    for (std::size_t i = 0; i < r.points.size(); ++i) {
      out << (i ? ", " : "") << "{\"point\": " << jsonPoint(r.points[i].point);
      // Only points that were given a crank rotation carry the key; the optional is tested for
      // each point.
      if (r.points[i].crankDegrees) out << ", \"crank\": " << jsonNumber(*r.points[i].crankDegrees);
      out << "}";
    }
    out << "],\n  \"search\": {\"seconds\": " << jsonNumber(r.path->seconds)
        << ", \"local_searches\": " << r.path->starts
        << ", \"stopped\": " << (r.path->stopped ? "true" : "false")
        << ", \"budget_ran_out\": " << (r.path->timedOut ? "true" : "false") << "},\n";
  }
  out << "  \"candidates\": [";
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const Candidate& c = r.candidates[i];
    const Lengths l = lengthsOf(c.linkage);
    // The comma precedes every candidate but the first, which avoids a trailing one. The addition
    // in i + 1 binds tighter than <<, so ranks count from 1 without parentheses.
    out << (i ? "," : "") << "\n    {\"rank\": " << i + 1 << ", \"a0\": " << jsonPoint(c.linkage.a0)
        << ", \"a1\": " << jsonPoint(c.linkage.a1) << ", \"b0\": " << jsonPoint(c.linkage.b0)
        << ", \"b1\": " << jsonPoint(c.linkage.b1) << ", \"p1\": " << jsonPoint(c.linkage.p1)
        << ",\n     \"lengths\": {\"ground\": " << jsonNumber(l.ground)
        << ", \"crank\": " << jsonNumber(l.crank) << ", \"coupler\": " << jsonNumber(l.coupler)
        << ", \"rocker\": " << jsonNumber(l.rocker) << "},\n     \"driver\": "
        << jsonString(c.driver == analysis::Driver::Crank ? "crank" : "rocker")
        << ", \"direction\": " << jsonString(c.clockwise ? "clockwise" : "counter-clockwise")
        << ", \"turns_fully\": " << (c.driverTurnsFully ? "true" : "false")
        << ", \"grashof\": " << jsonString(c.grashof)
        << ",\n     \"smallest_transmission\": " << jsonNumber(c.smallestTransmission)
        << ", \"error\": " << jsonNumber(c.error) << ", \"errors\": [";
    for (std::size_t k = 0; k < c.errors.size(); ++k) {
      out << (k ? ", " : "") << jsonNumber(c.errors[k]);
    }
    out << "], \"travel\": [";
    for (std::size_t k = 0; k < c.driverTravel.size(); ++k) {
      out << (k ? ", " : "") << jsonNumber(c.driverTravel[k]);
    }
    // null stands without quotes, so that no defect differs from a defect's text. The table shows
    // "-" for the same case.
    out << "],\n     \"defect\": " << (c.defect.empty() ? "null" : jsonString(c.defect))
        << ", \"origin\": " << jsonString(c.origin) << "}";
  }
  out << "\n  ]\n}\n";
}

// The report's contents choose one of three layouts, each with its own header. A path task with
// neither a function nor a motion result writes nothing at all, not even a header.
void writeCurvesCsv(std::ostream& out, const DesignReport& r) {
  if (r.function) {
    out << "x,input,wanted_output,actual_output,error\n";
    for (const auto& s : r.function->structuralError) {
      out << shortNumber(s.x) << "," << shortNumber(s.inputDegrees) << ","
          << shortNumber(s.wantedDegrees) << "," << shortNumber(s.actualDegrees) << ","
          << shortNumber(s.errorDegrees) << "\n";
    }
    return;
  }
  if (!r.motion) return;
  // Five poses give separate points with no running parameter; other pose counts take the curves
  // below, whose rows start with the line's angle. If there are no curves, only that header is
  // written.
  if (r.poses.size() == 5) {
    out << "circle_x,circle_y,centre_x,centre_y\n";
    for (const auto& b : r.motion->burmesterPoints) {
      out << shortNumber(b.circlePoint.x) << "," << shortNumber(b.circlePoint.y) << ","
          << shortNumber(b.centrePoint.x) << "," << shortNumber(b.centrePoint.y) << "\n";
    }
    return;
  }
  out << "line_angle,circle_x,circle_y,centre_x,centre_y\n";
  for (const auto& cp : r.motion->curves) {
    out << shortNumber(cp.parameter) << "," << shortNumber(cp.circlePoint.x) << ","
        << shortNumber(cp.circlePoint.y) << "," << shortNumber(cp.centrePoint.x) << ","
        << shortNumber(cp.centrePoint.y) << "\n";
  }
}

}  // namespace torvek::reports
