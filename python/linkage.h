// The linkage as the Python module keeps it, and its motion run into the command's writers:
// what the binders of Linkage, Result and Candidate share.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/analysis.h"
#include "reports/linkage_file.h"
#include "reports/report_writers.h"

namespace torvek::python {

namespace py = pybind11;

// A linkage in its first position, kept as the document of its linkage file so that what was
// loaded is saved again whole (name, notes, unit, motion), and as the points it stands for.
struct PyLinkage {
  reports::LinkageDocument document;
  analysis::Linkage resolved;

  const analysis::Linkage& points() const { return resolved; }
  bool couplerPointGiven() const {
    return document.couplerPoint.form != reports::CouplerPointForm::Middle;
  }
};

// The document's first position as points, as the command finds it: a linkage given by its
// lengths is closed by the core (CannotAssemble when it cannot be).
PyLinkage resolve(reports::LinkageDocument document);

struct MotionRequest {
  analysis::Motion motion;
  bool rangeGiven = false;
};

// The keywords of analyse(), checked as the command checks its options.
MotionRequest motionFrom(const std::string& driver, const py::object& range, double step,
                         double speed, double acceleration, bool throughLimits);

// The motion kept with the linkage (its file's, or the command's defaults) with the keywords of
// analyse() that are given (not None) over it, checked as analyse() checks them.
MotionRequest keptMotionWith(const reports::LinkageDocument& document, const py::object& driver,
                             const py::object& range, const py::object& step,
                             const py::object& speed, const py::object& acceleration,
                             const py::object& throughLimits);

// The report of a motion, with the command's checks made in the command's order; `count` is
// the number of positions it will have.
reports::AnalysisReport prepareReport(const PyLinkage& l, const MotionRequest& request,
                                      std::int64_t& count);

// Runs the motion into a writer, as the command feeds it during its run.
analysis::Summary feed(const reports::AnalysisReport& report, reports::AnalysisWriter& writer);

using MakeWriter = std::function<std::unique_ptr<reports::AnalysisWriter>(std::ostream&)>;

// What the writer writes for the motion, as text (with the GIL released while it runs).
std::string writerText(const reports::AnalysisReport& report, MakeWriter make);

// The facts file that the command writes (`--facts`) for the motion, as a dict: the motion run
// for its summary, or with the summary of a motion run already.
py::dict factsOf(const reports::AnalysisReport& report);
py::dict factsOf(const reports::AnalysisReport& report, const analysis::Summary& summary);

}  // namespace torvek::python
