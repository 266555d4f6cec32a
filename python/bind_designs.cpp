// The binders of torvek.Candidate and torvek.Designs: the synthesis's designs with what the
// analysis found each does, and the command's writers of them.
#if TORVEK_HAVE_SYNTHESIS
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "conversions.h"
#include "designs.h"

namespace torvek::python {

using reports::LinkageDocument;

using namespace torvek::analysis;
using namespace pybind11::literals;
using synthesis::Candidate;

namespace {

// The rank counts from 1 and goes into the design's document. The report is only read, but shown()
// must have settled its counts and its list of candidates before calling this.
PyCandidate candidateOf(const Candidate& c, std::size_t rank, const reports::DesignReport& report) {
  // The command's own document of the design (src/reports/synthesis_writers.h).
  LinkageDocument d = reports::designDocument(c, rank, report);
  PyCandidate out;
  // Only the Linkage part of the object is assigned here, from the resolved document; the
  // synthesis's own data is added next. Both describe the same design, so they have to be set
  // together.
  static_cast<PyLinkage&>(out) = resolve(std::move(d));
  out.candidate = c;
  return out;
}

// Runs one of the command's writers into memory. to_csv, to and plot_svg go through it, so the
// text returned and the text written to a file come from the same call.
std::string reportText(const reports::DesignReport& report,
                       void (*write)(std::ostream&, const reports::DesignReport&)) {
  std::ostringstream out;
  write(out, report);
  return std::move(out).str();
}

// A column of numbers as a NumPy array.
template <typename Item, typename Get>
py::array_t<double> column(const std::vector<Item>& items, Get get) {
  py::array_t<double> a(static_cast<py::ssize_t>(items.size()));
  // This view checks no bounds. That holds because the array was made with the length of the
  // vector the loop runs over.
  auto out = a.mutable_unchecked<1>();
  for (std::size_t i = 0; i < items.size(); ++i) out(static_cast<py::ssize_t>(i)) = get(items[i]);
  return a;
}

// What --curves writes, as NumPy arrays under the names of its CSV header: a function's
// structural error, the Burmester points of 5 poses or the Burmester curves of 4; None for a
// task that has none.
py::object curvesOf(const Designs& d) {
  const reports::DesignReport& r = d.report;
  py::dict out;
  // A function's result is looked at first and returns at once, so the Burmester part below is
  // reached only without one.
  if (r.function) {
    using Sample = synthesis::FunctionResult::Sample;
    const std::vector<Sample>& s = r.function->structuralError;
    out["x"] = column(s, [](const Sample& e) { return e.x; });
    out["input"] = column(s, [](const Sample& e) { return e.inputDegrees; });
    out["wanted_output"] = column(s, [](const Sample& e) { return e.wantedDegrees; });
    out["actual_output"] = column(s, [](const Sample& e) { return e.actualDegrees; });
    out["error"] = column(s, [](const Sample& e) { return e.errorDegrees; });
    return out;
  }
  // Motion through 2 or 3 poses, for example, ends here with None, as does a task with no motion
  // result. Past this line the number of poses is 4 or 5, so one flag is enough to tell them
  // apart.
  if (!r.motion || (r.poses.size() != 4 && r.poses.size() != 5)) return py::none();
  using CurvePoint = synthesis::MotionResult::CurvePoint;
  const bool five = r.poses.size() == 5;
  const std::vector<CurvePoint>& c = five ? r.motion->burmesterPoints : r.motion->curves;
  // The parameter is given as line_angle only for the curves of 4 poses; the points of 5 poses
  // come without that key. The four coordinate arrays have equal lengths in both cases, and index
  // i is the same point in each.
  if (!five) out["line_angle"] = column(c, [](const CurvePoint& p) { return p.parameter; });
  out["circle_x"] = column(c, [](const CurvePoint& p) { return p.circlePoint.x; });
  out["circle_y"] = column(c, [](const CurvePoint& p) { return p.circlePoint.y; });
  out["centre_x"] = column(c, [](const CurvePoint& p) { return p.centrePoint.x; });
  out["centre_y"] = column(c, [](const CurvePoint& p) { return p.centrePoint.y; });
  return out;
}

py::list polesOf(const Designs& d) {
  py::list out;
  // Without a motion result the list stays empty rather than becoming None, so a caller can loop
  // over it for any task.
  if (d.report.motion) {
    for (const Point p : d.report.motion->poles) out.append(tupleOf(p));
  }
  return out;
}

py::list burmesterPointsOf(const Designs& d) {
  py::list out;
  // The number of poses is not tested here, unlike in curvesOf: the list is as long as the
  // result's own list of points, and empty without a motion result.
  if (d.report.motion) {
    for (const auto& b : d.report.motion->burmesterPoints) {
      py::dict point;
      point["circle_point"] = tupleOf(b.circlePoint);
      point["centre_point"] = tupleOf(b.centrePoint);
      out.append(point);
    }
  }
  return out;
}

// A path search's end, as the command's JSON gives it; None for the other tasks.
py::object searchOf(const Designs& d) {
  // The keys are the names the JSON uses and differ from the fields they come from: local_searches
  // is starts, and budget_ran_out is timedOut.
  if (!d.report.path) return py::none();
  const synthesis::PathResult& p = *d.report.path;
  py::dict out;
  out["seconds"] = p.seconds;
  out["local_searches"] = p.starts;
  out["stopped"] = p.stopped;
  out["budget_ran_out"] = p.timedOut;
  return out;
}

// Candidate.facts(...): the facts of the design's own motion (its driver from the first target
// to the last, as its linkage file keeps it), with the keywords of analyse() given over it.
py::dict candidateFacts(const PyCandidate& c, const py::object& driver, const py::object& range,
                        const py::object& step, const py::object& speed,
                        const py::object& acceleration, const py::object& throughLimits) {
  // An argument left as None keeps that part of the motion stored in the candidate's document, so
  // a call without arguments describes the motion from target to target.
  const MotionRequest request =
      keptMotionWith(c.document, driver, range, step, speed, acceleration, throughLimits);
  // prepareReport needs somewhere to put the number of positions; the facts do not use it.
  std::int64_t count = 0;
  return factsOf(prepareReport(c, request, count));
}

}  // namespace

// Counts, filters, cuts and wraps the candidates, keeping their order. With 10 candidates of which
// 3 have a defect, keep at 5 and keepDefective false, 7 pass the filter, 5 are shown, tried is 10
// and defective is 3. The report is taken by value because its candidates are moved out.
std::shared_ptr<Designs> shown(reports::DesignReport report, int keep, bool keepDefective) {
  auto designs = std::make_shared<Designs>();
  std::vector<Candidate> kept;
  std::size_t defective = 0;
  for (Candidate& c : report.candidates) {
    // The defect is counted before the candidate may be moved away on the next line, since a
    // moved-from string no longer tells whether there was one. Defective designs are counted
    // whether or not they are kept.
    defective += !c.defect.empty();
    if (c.defect.empty() || keepDefective) kept.push_back(std::move(c));
  }
  // Moving candidates out leaves their places in the vector, so its size is still the number
  // checked. It must be read before the list is replaced below.
  report.tried = report.candidates.size();
  report.defective = defective;
  // The cut comes after the filter, so a defective design that was left out does not use up one of
  // the places.
  if (kept.size() > static_cast<std::size_t>(keep)) kept.resize(static_cast<std::size_t>(keep));
  report.candidates = std::move(kept);
  // The report already holds its final list and counts when each document is made from it, and it
  // is moved into the result only after this loop. Moving it earlier would leave candidateOf an
  // emptied report.
  for (std::size_t i = 0; i < report.candidates.size(); ++i) {
    designs->candidates.push_back(candidateOf(report.candidates[i], i + 1, report));
  }
  designs->report = std::move(report);
  return designs;
}

// Candidate names PyLinkage as its base, and pybind11 looks the base up when the class is made, so
// Linkage must be bound before this runs.
void bindDesigns(py::module_& m) {
  py::class_<PyCandidate, PyLinkage>(m, "Candidate", R"(A synthesised design: a Linkage in its
first position at the first target, with P1 the coupler point, and with what the analysis found
it does. Its motion (Linkage.motion) is its driver's from the first target to the last, so
that candidate.analyse(**candidate.motion) runs through the targets.)")
      .def_property_readonly(
          "driver", [](const PyCandidate& c) { return driverName(c.candidate.driver); },
          "The driven link: \"crank\" (A0A1) or \"rocker\" (B0B1).")
      .def_property_readonly(
          "clockwise", [](const PyCandidate& c) { return c.candidate.clockwise; },
          "Whether the driver turns clockwise from target to target.")
      .def_property_readonly(
          "driver_travel", [](const PyCandidate& c) { return listOf(c.candidate.driverTravel); },
          "The driver's travel from the first target to each, degrees.")
      .def_property_readonly(
          "driver_turns_fully", [](const PyCandidate& c) { return c.candidate.driverTurnsFully; },
          "Whether the driver is a crank (turns fully) rather than a rocker.")
      .def_property_readonly(
          "grashof", [](const PyCandidate& c) { return c.candidate.grashof; },
          "The Grashof type, e.g. \"crank-rocker\".")
      .def_property_readonly(
          "smallest_transmission",
          [](const PyCandidate& c) { return c.candidate.smallestTransmission; },
          "The smallest transmission angle over the motion, min(mu, 180 - mu), degrees.")
      .def_property_readonly(
          "errors", [](const PyCandidate& c) { return listOf(c.candidate.errors); },
          "The error at each target, in the task's own measure.")
      .def_property_readonly(
          "error", [](const PyCandidate& c) { return c.candidate.error; },
          "The largest of the errors.")
      .def_property_readonly(
          "defect",
          [](const PyCandidate& c) -> py::object {
            // An empty defect string means none was found. Python gets None for it, so a test such
            // as "candidate.defect is None" picks the designs without one.
            if (c.candidate.defect.empty()) return py::none();
            return py::str(c.candidate.defect);
          },
          "None, or the defect the analysis found (\"order defect\", \"branch defect\", ...).")
      .def_property_readonly(
          "origin", [](const PyCandidate& c) { return c.candidate.origin; },
          "How the design was found, in words.")
      .def("facts", &candidateFacts, "driver"_a = py::none(), "range"_a = py::none(),
           "step"_a = py::none(), "speed"_a = py::none(), "acceleration"_a = py::none(),
           "through_limits"_a = py::none(),
           R"(The design's facts, as Linkage.facts gives them, over the design's own motion: its
driver (which may be the rocker) turning from the first target to the last, as its linkage file
keeps it and `torvek analyse FILE --facts` reads it. A keyword of analyse() that is given
replaces that part of the motion.)")
      .def("__repr__", [](const PyCandidate& c) {
        // The driver's name is made a std::string first so that the pieces after it can be joined.
        // The defect is added, with its comma, only when there is one.
        return "<torvek.Candidate " + std::string(driverName(c.candidate.driver)) + " driven, " +
               c.candidate.grashof + ", error " + torvek::reports::shortNumber(c.candidate.error) +
               (c.candidate.defect.empty() ? "" : ", " + c.candidate.defect) + ">";
      });

  // The holder is a shared_ptr because shown() returns one; Python then shares that object instead
  // of copying the report and its candidates.
  py::class_<Designs, std::shared_ptr<Designs>>(m, "Designs", R"(The candidates of a task, best
first (defect-free ones first, then by error, then by transmission angle), as the command
shows them: a sequence of Candidate.)")
      .def("__len__", [](const Designs& d) { return d.candidates.size(); })
      .def(
          "__getitem__",
          [](const Designs& d, py::ssize_t i) {
            const auto n = static_cast<py::ssize_t>(d.candidates.size());
            // Negative indices count from the end, as in a Python list: with 3 candidates, -1
            // becomes 2, while -4 becomes -1 and is refused below.
            if (i < 0) i += n;
            if (i < 0 || i >= n) throw py::index_error("candidate index out of range");
            // The candidate is returned by value, so Python holds a copy that outlives the
            // sequence, and indexing twice gives two separate objects.
            return d.candidates[static_cast<std::size_t>(i)];
          },
          "i"_a)
      .def(
          "__iter__",
          [](const Designs& d) {
            // The iterator points into the vector of candidates, so the keep_alive below ties the
            // sequence's life to it. Without that, looping over a temporary Designs would read
            // freed memory.
            return py::make_iterator(d.candidates.begin(), d.candidates.end());
          },
          py::keep_alive<0, 1>())
      .def_property_readonly(
          "method", [](const Designs& d) { return d.report.method; }, "What was done, in words.")
      .def_property_readonly(
          "tried", [](const Designs& d) { return d.report.tried; },
          "How many designs the analysis checked.")
      .def_property_readonly(
          "defective", [](const Designs& d) { return d.report.defective; },
          "How many of them had a defect.")
      .def_property_readonly("curves", &curvesOf,
                             R"(What --curves writes, as a dict of NumPy arrays under the names of
its CSV header: for a function the structural error over the range (x, input, wanted_output,
actual_output, error; degrees), for 5 poses the Burmester points (circle_x, circle_y, centre_x,
centre_y), for 4 poses the Burmester curves (line_angle and the same four); None otherwise.)")
      .def_property_readonly("poles", &polesOf,
                             "The poles P12, P13, ... of the poses, (x, y) each (4 and 5 poses; "
                             "else empty).")
      .def_property_readonly(
          "burmester_points", &burmesterPointsOf,
          "The Burmester points of 5 poses, each a dict of its circle_point (a moving pivot in "
          "pose 1) and its centre_point (the fixed pivot), as the JSON gives them; else empty.")
      .def_property_readonly(
          "pairs",
          [](const Designs& d) -> py::object {
            // None means the task was not a function; a function without pairs would give an empty
            // list instead.
            if (!d.report.function) return py::none();
            py::list out;
            for (const auto& p : d.report.function->pairs) {
              out.append(py::make_tuple(p.inputDegrees, p.outputDegrees));
            }
            return out;
          },
          "A function's precision pairs (input, output), degrees from the ground line; None "
          "for the other tasks.")
      .def_property_readonly(
          "freudenstein",
          [](const Designs& d) -> py::object {
            if (!d.report.function) return py::none();
            const synthesis::FunctionResult& f = *d.report.function;
            return py::make_tuple(f.k1, f.k2, f.k3);
          },
          "A function's Freudenstein constants (K1, K2, K3) as the table and the JSON give them; "
          "None for the other tasks.")
      .def_property_readonly(
          "largest_structural_error",
          [](const Designs& d) -> py::object {
            // The function result is tested before it is dereferenced. A function with no error
            // samples also gives None, so that a stored number which measures nothing is not shown
            // as an error.
            if (!d.report.function || d.report.function->structuralError.empty()) {
              return py::none();
            }
            return py::float_(d.report.function->largestStructuralError);
          },
          "A function's largest structural error over the range, degrees; None without one (the "
          "pairs given directly) and for the other tasks.")
      .def_property_readonly("search", &searchOf,
                             "A path search's end as the JSON gives it (seconds, local_searches, "
                             "stopped, budget_ran_out); None for the other tasks.")
      .def(
          "to_csv",
          [](const Designs& d, const py::object& path) -> py::object {
            // The text is complete before the path is looked at, so a writer that throws does so
            // before writeOutput is called.
            const std::string text = reportText(d.report, &torvek::reports::writeCsv);
            if (path.is_none()) return py::str(text);
            writeOutput(pathText(path), torvek::OutputKind::File,
                        [&](torvek::OutputFile& file) { file.write(text); });
            return py::none();
          },
          "path"_a = py::none(),
          "The candidates as `torvek synthesise ... --format csv` writes them, as text or to a "
          "file.")
      .def(
          "to",
          [](const Designs& d, const std::string& format, const py::object& path) -> py::object {
            // The two flags joined let through formats that write designs, curves or both; whether
            // this task has curves is checked next.
            const reports::Format& f = formatFor(format, reports::kDesigns | reports::kCurves);
            const reports::DesignReport& r = d.report;
            // A format that writes curves and no designs needs the data curvesOf needs: a function
            // result, or motion through 4 or 5 poses. A format that also writes designs passes for
            // any task. For motion through 3 poses, "curves" is therefore refused and "table" is
            // not.
            if (f.writes(reports::kCurves) && !f.writes(reports::kDesigns) && !r.function &&
                !(r.motion && (r.poses.size() == 4 || r.poses.size() == 5))) {
              throw InputError{"\"" + format +
                               "\" is for motion through 4 or 5 poses (the "
                               "Burmester curves or points) and function (the structural error)"};
            }
            const std::string text = reportText(r, reports::designWriter(f));
            if (path.is_none()) return py::str(text);
            // The format itself says whether its file is opened as WholeFile or as File; the text
            // handed over is the same as the one returned without a path.
            writeOutput(pathText(path),
                        f.whole ? torvek::OutputKind::WholeFile : torvek::OutputKind::File,
                        [&](torvek::OutputFile& file) { file.write(text); });
            return py::none();
          },
          "format"_a, "path"_a = py::none(),
          R"(The candidates in a format by its name, as `torvek synthesise` writes them: "table",
"csv" or "json" (as --format), "plot" (--plot), "plot-all" (--plot-all), "curves" (--curves:
the Burmester curves of 4 poses, the points of 5, or a function's structural error), "dxf"
(--dxf: the best design's drawing; RuntimeError for one the analysis cannot run), and every
other format of the command. Written to the file at path, or returned as text without
one. Raises ValueError for a name that is no format of designs.)")
      .def(
          "plot_svg",
          [](const Designs& d) { return reportText(d.report, &torvek::reports::writeSvg); },
          "The best candidate with its targets, as `torvek synthesise ... --plot` draws it.")
      .def("__repr__", [](const Designs& d) {
        // The number is that of the candidates shown, after the filter and the cut, and can be
        // smaller than tried.
        return "<torvek.Designs: " + std::to_string(d.candidates.size()) + " candidates, " +
               d.report.method + ">";
      });
}

}  // namespace torvek::python
#endif
