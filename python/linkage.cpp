// The linkage's first position and its motion, checked and run as the command does.
#include "linkage.h"

#include <sstream>
#include <utility>

#include "conversions.h"

namespace torvek::python {

using namespace torvek::analysis;

PyLinkage resolve(LinkageDocument document) {
  FirstPosition first = firstPositionOf(document);
  if (!first.linkage) throw AssemblyError{first.problem};
  PyLinkage l;
  l.document = std::move(document);
  l.resolved = *first.linkage;
  return l;
}

MotionRequest motionFrom(const std::string& driver, const py::object& range, double step,
                         double speed, double acceleration, bool throughLimits) {
  MotionRequest r;
  r.motion.driver = torvek::parseDriver("--driver", driver);
  if (!range.is_none()) {
    r.motion.rangeDegrees = finite("--range", range.cast<double>());
    r.rangeGiven = true;
  }
  r.motion.stepDegrees = torvek::stepValue("--step", finite("--step", step));
  r.motion.speed = finite("--speed", speed);
  r.motion.acceleration = finite("--acceleration", acceleration);
  r.motion.throughLimits = throughLimits;
  r.motion.wholeCircuit = throughLimits && !r.rangeGiven;
  return r;
}

namespace {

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
  count = positionCount(report.facts, request.motion);
  if (auto problem = torvek::positionCountProblem(request.motion.stepDegrees, count)) {
    throw InputError{std::move(*problem)};
  }
  return report;
}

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
    py::gil_scoped_release free;
    auto writer = make(out);
    feed(report, *writer);
  }
  return std::move(out).str();
}

}  // namespace torvek::python
