// The linkage's first position and its motion, checked and run as the command does.
#include "linkage.h"

#include <sstream>
#include <utility>

#include "conversions.h"
#include "keywords.h"

namespace torvek::python {

using options::OptionDescription;
using reports::AnalysisReport;
using reports::AnalysisWriter;
using reports::cannotAssembleMessage;
using reports::FirstPosition;
using reports::LinkageDocument;

using namespace torvek::analysis;

// Throws AssemblyError with the core's own message when no first position exists, so a PyLinkage
// returned from here has its points resolved.
PyLinkage resolve(LinkageDocument document) {
  FirstPosition first = firstPositionOf(document);
  if (!first.linkage) throw AssemblyError{first.problem};
  PyLinkage l;
  // Moved only after firstPositionOf has read it; the document is empty of use from here on.
  l.document = std::move(document);
  l.resolved = *first.linkage;
  return l;
}

MotionRequest motionFrom(const std::string& driver, const py::object& range, double step,
                         double speed, double acceleration, bool throughLimits) {
  // The rows are looked up once, on the first call, and kept by reference for later ones.
  static const OptionDescription& driverRow = keywordRow("Linkage.analyse", "driver");
  static const OptionDescription& rangeRow = keywordRow("Linkage.analyse", "range");
  static const OptionDescription& stepRow = keywordRow("Linkage.analyse", "step");
  static const OptionDescription& speedRow = keywordRow("Linkage.analyse", "speed");
  static const OptionDescription& accelerationRow = keywordRow("Linkage.analyse", "acceleration");
  MotionRequest r;
  wordFrom(driverRow, driver);
  r.motion.driver = torvek::options::parseDriver(driverRow.name, driver);
  if (!range.is_none()) {
    r.motion.rangeDegrees = numberFrom(rangeRow, range);
    r.rangeGiven = true;
  }
  r.motion.stepDegrees = numberFrom(stepRow, step);
  r.motion.speed = numberFrom(speedRow, speed);
  r.motion.acceleration = numberFrom(accelerationRow, acceleration);
  r.motion.throughLimits = throughLimits;
  // Without a range, going through the limits means one whole circuit: limits at -30 and 50
  // degrees give 2 * 80 = 160 degrees of travel. A given range wins and leaves this false.
  r.motion.wholeCircuit = throughLimits && !r.rangeGiven;
  return r;
}

MotionRequest keptMotionWith(const reports::LinkageDocument& d, const py::object& driver,
                             const py::object& range, const py::object& step,
                             const py::object& speed, const py::object& acceleration,
                             const py::object& throughLimits) {
  const Motion& m = d.motion;
  // A range the document was not given is passed on as None, not as its stored number; otherwise
  // motionFrom would take it as given and never choose the whole circuit.
  return motionFrom(driver.is_none() ? driverName(m.driver) : driver.cast<std::string>(),
                    !range.is_none() ? range
                    : d.rangeGiven   ? py::object(py::float_(m.rangeDegrees))
                                     : py::object(py::none()),
                    step.is_none() ? m.stepDegrees : step.cast<double>(),
                    speed.is_none() ? m.speed : speed.cast<double>(),
                    acceleration.is_none() ? m.acceleration : acceleration.cast<double>(),
                    throughLimits.is_none() ? m.throughLimits : throughLimits.cast<bool>());
}

namespace {

// The answer depends on the driver: crank and coupler in line stop a rocker-driven linkage here,
// but not a crank-driven one.
void checkAssembles(const Linkage& linkage, Driver driver) {
  if (const auto problem = assemblyProblem(linkage, driver)) {
    throw AssemblyError{cannotAssembleMessage(*problem)};
  }
}

}  // namespace

AnalysisReport prepareReport(const PyLinkage& l, const MotionRequest& request,
                             std::int64_t& count) {
  const Linkage linkage = l.points();
  checkAssembles(linkage, request.motion.driver);
  AnalysisReport report{linkage, request.motion, linkageFacts(linkage, request.motion)};
  report.facts.couplerPointGiven = l.couplerPointGiven();
  report.lengthUnit = l.document.unit;
  // Counts the first position too, so 360 degrees in steps of 1 give 361. It is an upper bound, as
  // a stop at a limit ends the motion earlier.
  count = positionCount(report.facts, request.motion);
  if (auto problem = torvek::options::positionCountProblem(request.motion.stepDegrees, count)) {
    throw InputError{std::move(*problem)};
  }
  return report;
}

// If the motion throws, writer.end is not reached and the output stays incomplete.
Summary feed(const AnalysisReport& report, AnalysisWriter& writer) {
  writer.begin(report);
  std::int64_t n = 0;
  const Summary s =
      analyseMotion(report.linkage, report.facts, report.motion, [&](const Position& p) {
        writer.position(p);
        if (++n % kSignalCheckRows == 0) checkSignals();
      });
  writer.end(s);
  return s;
}

std::string writerText(const AnalysisReport& report, MakeWriter make) {
  std::ostringstream out;
  {
    // The writer is made, run and destroyed without the GIL, so neither it nor `make` may touch
    // Python objects. The GIL is taken back at the brace, also when an exception passes.
    py::gil_scoped_release free;
    auto writer = make(out);
    feed(report, *writer);
  }
  return std::move(out).str();
}

}  // namespace torvek::python
