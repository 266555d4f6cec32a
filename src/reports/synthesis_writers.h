// The writers of `torvek synthesise`: the candidates as a table, CSV or JSON, the plots (SVG) and
// the curves (CSV), all from one report, each to a stream. The registry of writers
// (reports/formats.h) names them; designWriter gives a format's.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "reports/formats.h"
#include "reports/linkage_file.h"
#include "reports/synthesis_records.h"

namespace torvek::reports {

// What the designs' writers are given: the task, its result and the designs shown.
struct DesignReport {
  Task task = Task::Motion;
  std::string method;
  std::vector<Candidate> candidates;  // shown, best first
  std::size_t tried = 0, defective = 0;
  std::vector<Pose> poses;        // motion
  std::vector<PathPoint> points;  // path
  std::optional<MotionResult> motion;
  std::optional<FunctionResult> function;
  std::optional<PathResult> path;
};

// The shortest text that reads back as the same double.
std::string shortNumber(double value);

// What the task was, in one line ("motion through 3 poses").
std::string taskLine(const DesignReport& report);

// A design as a linkage file's document, as --save-dir writes it (rank 1 the best): its first
// position, its coupler point, the motion of its driver from the first target to the last, and
// the task's poses.
LinkageDocument designDocument(const Candidate& candidate, std::size_t rank,
                               const DesignReport& report);

// A writer of designs or curves: the whole report, to a stream.
using DesignWriter = void (*)(std::ostream& out, const DesignReport& report);

// The writer of designs or curves of a format of the registry, or nullptr when it writes
// neither.
DesignWriter designWriter(const Format& format);

void writeTable(std::ostream& out, const DesignReport& report);
void writeCsv(std::ostream& out, const DesignReport& report);
void writeJson(std::ostream& out, const DesignReport& report);
// The plot (synthesis_plot.cpp): the best design alone, in its first position and at the other
// targets, with its coupler curve, the targets (poses as arrows, path points), axes, a legend and
// a scale bar; for a function, the structural error chart under it.
void writeSvg(std::ostream& out, const DesignReport& report);
// Every design shown, overlaid in its colour (its first position and coupler curve), each named
// in the legend by its rank and type; the Burmester curves and poles (4 poses) or points (5).
void writeAllSvg(std::ostream& out, const DesignReport& report);
// The Burmester curves (4 poses), the Burmester points (5), or the structural error (function).
void writeCurvesCsv(std::ostream& out, const DesignReport& report);

}  // namespace torvek::reports
