// The binder of torvek.Linkage (a linkage in its first position, its file and its motion) and
// of torvek.load.
#include <pybind11/pybind11.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "conversions.h"
#include "keywords.h"
#include "linkage.h"
#include "options/option_values.h"
#include "reports/linkage_file.h"
#include "reports/linkage_input.h"
#include "result.h"

namespace torvek::python {

using options::AnalyseArguments;
using options::checkOptionNumbers;
using options::checkOptionValue;
using options::OptionDescription;
using options::OptionRow;
using reports::AnalysisReport;
using reports::CouplerPointForm;
using reports::LinkageDocument;
using reports::writeLinkageDocument;

using namespace torvek::analysis;
using namespace pybind11::literals;

namespace {

// Each function given a method's keywords reads them all, in the command's words for its
// options (--a0, --lengths, ...), and nothing else reads them.

// Linkage(a0, a1, b0, b1, p1).
PyLinkage makeLinkage(const py::object& a0, const py::object& a1, const py::object& b0,
                      const py::object& b1, const py::object& p1) {
  // Ties each keyword to the row of the command option it stands for. The converters below take
  // the row with the value, so the class name "Linkage" and the keyword are all that has to be
  // spelled here.
  const auto row = [](const char* keyword) -> const OptionDescription& {
    return keywordRow("Linkage", keyword);
  };
  LinkageDocument d;
  // The braces evaluate from left to right, so when several points are bad, a0 is met first, then
  // a1, b0 and b1, and the error is about the first of them.
  d.points = {pointFrom(row("a0"), a0), pointFrom(row("a1"), a1), pointFrom(row("b0"), b0),
              pointFrom(row("b1"), b1)};
  // None leaves couplerPoint at its default, which stands for no given point. A given p1 is stored
  // in the Fixed form, as coordinates in the plane of the pivots.
  if (!p1.is_none()) d.couplerPoint = {CouplerPointForm::Fixed, pointFrom(row("p1"), p1)};
  // The document is handed over whole and d must not be read after this. from_lengths and load end
  // in resolve too, so the three ways of making a linkage meet there.
  return resolve(std::move(d));
}

// Linkage.from_lengths(...), as --lengths, --crank-angle, --assembly, --coupler-point, --p1,
// --a0 and --ground-angle.
PyLinkage linkageFromLengthsGiven(const py::object& ground, const py::object& crank,
                                  const py::object& coupler, const py::object& rocker,
                                  const py::object& crankAngle, const std::string& assembly,
                                  const py::object& couplerPoint, const py::object& p1,
                                  const py::object& a0, const py::object& groundAngle) {
  // The same lookup as in makeLinkage, but under the name of this method, since both have keywords
  // a0 and p1.
  const auto row = [](const char* keyword) -> const OptionDescription& {
    return keywordRow("Linkage.from_lengths", keyword);
  };
  LinkageDocument d;
  // Marks the first position as given by lengths and angles. This function fills d.lengths and
  // leaves d.points as it is, so the flag is what tells the two forms apart.
  d.byLengths = true;
  // The four lengths are the one value of --lengths, GROUND,CRANK,COUPLER,ROCKER.
  const OptionDescription& lengthsRow = row("ground");
  // The order must stay that of --lengths, because the values are told apart by position alone
  // from here on.
  const py::object given[] = {ground, crank, coupler, rocker};
  std::vector<double> lengths;
  std::string text;
  // Two parallel forms are built: the numbers for the check and their text as the caller wrote
  // them. Lengths 4, 1, 3.5 and 3 give the text "4,1,3.5,3". Each number is converted before its
  // text is taken, so a value that is refused never reaches the text.
  for (const py::object& length : given) {
    lengths.push_back(finiteNumberFrom(lengthsRow.name, length));
    text += (text.empty() ? "" : ",") + py::str(length).cast<std::string>();
  }
  // The four lengths are checked together as one option value, with the joined text beside them,
  // and just the lengths are taken from the result.
  d.lengths.lengths = checkOptionNumbers(lengthsRow.value, lengthsRow.name, lengths, text).lengths;
  d.lengths.crankAngle = numberFrom(row("crank_angle"), crankAngle);
  // The return value is dropped, since what is stored comes from parseAssembly on the next line.
  // Keep this call first, so that the word passes through the keyword's own row before it is
  // parsed.
  wordFrom(row("assembly"), assembly);
  d.lengths.assembly = torvek::options::parseAssembly(row("assembly").name, assembly);
  d.lengths.a0 = pointFrom(row("a0"), a0);
  d.lengths.groundAngle = numberFrom(row("ground_angle"), groundAngle);
  // Refused before either point is converted, so giving both is reported as such even when one of
  // them is malformed. The lengths, angles and a0 have been read by now, so a fault in those comes
  // first.
  if (!p1.is_none() && !couplerPoint.is_none()) {
    throw InputError{torvek::options::kTwoCouplerPoints};
  }
  // After the check above at most one of these two branches runs. They differ in the form: Fixed
  // holds x and y in the fixed plane, Frame holds u and v in the coupler's own frame. With
  // neither, couplerPoint keeps its default.
  if (!p1.is_none()) d.couplerPoint = {CouplerPointForm::Fixed, pointFrom(row("p1"), p1)};
  if (!couplerPoint.is_none()) {
    d.couplerPoint = {CouplerPointForm::Frame, pointFrom(row("coupler_point"), couplerPoint)};
  }
  return resolve(std::move(d));
}

// torvek.load(path).
PyLinkage loadLinkage(const py::object& path) {
  // Converted once, so that the probe and the reader below open the same name.
  const std::string name = pathText(path);
  {
    // A file that cannot be opened at all is Python's own OSError (FileNotFoundError, ...).
    std::ifstream probe(name, std::ios::binary);
    // The Python error is made from errno, so no other call may come between the failed open and
    // this branch, or it could overwrite the reason. Python picks the subclass from that number,
    // and error_already_set then carries the error out through pybind11. The enclosing block
    // closes the probe before the file is read.
    if (!probe) {
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, name.c_str());
      throw py::error_already_set();
    }
  }
  // Faults in the file's content arrive as LinkageInputError and leave as InputError with the
  // message unchanged. Other exceptions, including those resolve may throw for a linkage that does
  // not assemble, pass through as they are.
  try {
    return resolve(torvek::reports::readLinkageFile(name));
  } catch (const torvek::reports::LinkageInputError& e) {
    throw InputError{e.message};
  }
}

// Measures the resolved points instead of returning stored lengths, so it works the same for a
// linkage given by points or by lengths. With a0 at (0, 0) and a1 at (3, 4) the crank is 5. For a
// linkage made from lengths, rounding can leave a result a last digit away from what was given.
py::dict lengthsOf(const PyLinkage& l) {
  const Linkage k = l.points();
  auto distance = [](Point p, Point q) { return std::hypot(q.x - p.x, q.y - p.y); };
  py::dict d;
  d["ground"] = distance(k.a0, k.b0);
  d["crank"] = distance(k.a0, k.a1);
  d["coupler"] = distance(k.a1, k.b1);
  d["rocker"] = distance(k.b0, k.b1);
  return d;
}

// The unit checked by its row's setter; "" is no unit.
void setUnit(PyLinkage& l, std::string v) {
  // An empty string skips the check, which is how a unit is removed again.
  if (!v.empty()) {
    const OptionRow<AnalyseArguments>& row = analyseRow("Linkage.unit", "unit");
    // A scratch target: the row's setter writes into an AnalyseArguments, and here it is run just
    // so that it can refuse the value. The object is dropped afterwards.
    AnalyseArguments checked;
    row.set(checked, checkOptionValue(row.description.value, row.description.name, v));
  }
  // Comes last on purpose. If the check throws, the linkage still has its former unit.
  l.document.unit = std::move(v);
}

// Linkage.facts(...), with the keywords of analyse().
py::dict factsGiven(const PyLinkage& l, const std::string& driver, const py::object& range,
                    double step, double speed, double acceleration, bool throughLimits) {
  // The request is built from the keywords alone, so the motion kept in the linkage's document
  // does not supply defaults here, unlike in save.
  const MotionRequest request = motionFrom(driver, range, step, speed, acceleration, throughLimits);
  // prepareReport needs somewhere to put a count; the facts do not use it.
  std::int64_t count = 0;
  const AnalysisReport report = prepareReport(l, request, count);
  return factsOf(report);
}

// Linkage.save(path, ...), with the keywords of analyse() over the kept motion.
void saveGiven(const PyLinkage& l, const py::object& path, const py::object& driver,
               const py::object& range, const py::object& step, const py::object& speed,
               const py::object& acceleration, const py::object& throughLimits) {
  // The kept motion, with what is given here over it (checked as analyse() checks).
  LinkageDocument d = l.document;
  // None means "not given" for these keywords, which is why save defaults to None where analyse
  // has numbers: step=1.0 given here must replace a kept step of 5, while leaving step out must
  // keep the 5. The work is done on the copy d, so saving does not change the linkage itself.
  const MotionRequest r =
      keptMotionWith(d, driver, range, step, speed, acceleration, throughLimits);
  d.motion = r.motion;
  d.rangeGiven = r.rangeGiven;
  // Without a given range the field goes back to the value of a fresh Motion, whatever the merge
  // left in it. Otherwise a number nobody asked for could end up in the saved document.
  if (!d.rangeGiven) d.motion.rangeDegrees = Motion{}.rangeDegrees;
  // The whole text is made before the output is opened, so a failure while composing it leaves the
  // target file untouched.
  const std::string text = writeLinkageDocument(d);
  writeOutput(pathText(path), torvek::OutputKind::WholeFile,
              [&](torvek::OutputFile& file) { file.write(text); });
}

// The keys are the keyword names of analyse, so the dict can be passed on as
// analyse(**linkage.motion). A new key here must therefore also be a keyword there.
py::dict motionOf(const PyLinkage& l) {
  const Motion& m = l.document.motion;
  py::dict d;
  d["driver"] = driverName(m.driver);
  // None says that no range was given, which is different from a given 360: with through_limits
  // the first means the whole circuit. Both branches are made py::object because the conditional
  // needs one common type.
  d["range"] = l.document.rangeGiven ? py::object(py::float_(m.rangeDegrees)) : py::none();
  d["step"] = m.stepDegrees;
  d["speed"] = m.speed;
  d["acceleration"] = m.acceleration;
  d["through_limits"] = m.throughLimits;
  return d;
}

// Written from the resolved points, so a linkage made from lengths also shows as its four pivots.
// Name, notes, unit and motion are left out.
std::string reprOf(const PyLinkage& l) {
  const Linkage k = l.points();
  auto p = [](Point q) { return "(" + givenText(q.x) + ", " + givenText(q.y) + ")"; };
  std::string s =
      "torvek.Linkage(a0=" + p(k.a0) + ", a1=" + p(k.a1) + ", b0=" + p(k.b0) + ", b1=" + p(k.b1);
  // Shown just when a point was given, so the default middle of A1B1 is not turned into an
  // explicit p1 when the text is evaluated again.
  if (l.couplerPointGiven()) s += ", p1=" + p(k.p1);
  return s + ")";
}

}  // namespace

// Default values are converted to Python objects once, when this runs at import, and are shared by
// later calls, which suits the tuples and None used here. The setters of name and notes store what
// they get, while unit goes through setUnit and can refuse. Defaults of facts, analyse and
// positions are repeated in each binding and have to be kept in step by hand.
void bindLinkage(py::module_& m) {
  py::class_<PyLinkage>(m, "Linkage", R"(A planar four-bar linkage in its first position.

The fixed pivots A0 and B0, the moving pivots A1 and B1 and, optionally, the coupler point P1
(without it, the middle of A1B1), each as a pair (x, y). The link lengths are those of this
position: ground A0B0, crank A0A1, coupler A1B1, rocker B0B1.)")
      .def(py::init(&makeLinkage), "a0"_a, "a1"_a, "b0"_a, "b1"_a, "p1"_a = py::none(),
           "A linkage from its pivots in the first position, each a pair (x, y).")
      .def_static("from_lengths", &linkageFromLengthsGiven, "ground"_a, "crank"_a, "coupler"_a,
                  "rocker"_a, "crank_angle"_a, "assembly"_a = "open",
                  "coupler_point"_a = py::none(), "p1"_a = py::none(),
                  "a0"_a = py::make_tuple(0.0, 0.0), "ground_angle"_a = 0.0,
                  R"(A linkage as a textbook gives it: four lengths and the crank's angle.

A0 is at a0 (the origin), B0 at the ground's length from it in the direction ground_angle
(degrees; 0: along +x), the crank A0A1 at crank_angle degrees counter-clockwise from A0->B0.
B1 is where the coupler from A1 meets the rocker from B0: assembly "open" puts it to the left
of the line A1->B0 (the quadrilateral A0 B0 B1 A1 does not cross itself), "crossed" mirrors it
in that line. coupler_point=(u, v) is the coupler point in the coupler's own frame (origin
A1, u along A1->B1, v to its left); p1=(x, y) gives it in the fixed plane instead; without
either it is the middle of A1B1. As `torvek analyse --lengths ... --crank-angle ...`.

Raises CannotAssemble when the lengths do not close at that crank angle (the message says
for which angles they do).)")
      .def_property_readonly(
          "a0", [](const PyLinkage& l) { return tupleOf(l.points().a0); }, "The fixed pivot A0.")
      .def_property_readonly(
          "a1", [](const PyLinkage& l) { return tupleOf(l.points().a1); },
          "The moving pivot A1 (the crank's end) in the first position.")
      .def_property_readonly(
          "b0", [](const PyLinkage& l) { return tupleOf(l.points().b0); }, "The fixed pivot B0.")
      .def_property_readonly(
          "b1", [](const PyLinkage& l) { return tupleOf(l.points().b1); },
          "The moving pivot B1 (the rocker's end) in the first position.")
      .def_property_readonly(
          "p1", [](const PyLinkage& l) { return tupleOf(l.points().p1); },
          "The coupler point in the first position (the middle of A1B1 when none was given).")
      .def_property_readonly("coupler_point_given", &PyLinkage::couplerPointGiven,
                             "Whether a coupler point was given (else P1 is the middle of A1B1).")
      .def_property(
          "name", [](const PyLinkage& l) { return l.document.name; },
          [](PyLinkage& l, std::string v) { l.document.name = std::move(v); },
          "The linkage's name in its file (\"\" when it has none).")
      .def_property(
          "notes", [](const PyLinkage& l) { return l.document.notes; },
          [](PyLinkage& l, std::string v) { l.document.notes = std::move(v); },
          "Notes kept with the linkage in its file.")
      .def_property(
          "unit", [](const PyLinkage& l) { return l.document.unit; }, &setUnit,
          "The name of the length unit (\"\" when not given), shown in tables and plots.")
      .def("lengths", &lengthsOf,
           "The link lengths: ground A0B0, crank A0A1, coupler A1B1, rocker B0B1.")
      .def("facts", &factsGiven, "driver"_a = "crank", "range"_a = py::none(), "step"_a = 1.0,
           "speed"_a = 1.0, "acceleration"_a = 0.0, "through_limits"_a = false,
           R"(The linkage's facts with this driver and motion (the keywords of analyse()), as a
dict of the rows of the command's facts file (`torvek analyse --facts`), under its names:
the lengths, the Grashof condition (s + l against p + q), the type and Barker's class, the
shortest and longest links, whether the driver turns fully, its limits, the rocker's swing
and the time ratio of a crank-rocker, the singular positions, the transmission angle's
extremes over the motion and over the whole circuit, and where the motion stopped. Numbers
with a unit are floats (degrees, lengths), counts are ints, yes and no are booleans.

Raises CannotAssemble when the linkage does not assemble in its first position.)")
      .def("analyse", &analyse, "driver"_a = "crank", "range"_a = py::none(), "step"_a = 1.0,
           "speed"_a = 1.0, "acceleration"_a = 0.0, "through_limits"_a = false,
           "columns"_a = py::none(),
           R"(Turns the driver through the range and returns a Result.

driver: "crank" (A0A1 about A0), "rocker" (B0B1 about B0) or "coupler" (its absolute
    rotation, as in the interactive table).
range: the driver's travel in degrees (its sign plays no part); 360 by default, and with
    through_limits the whole circuit.
step: degrees between positions; its sign is the direction of turning.
speed, acceleration: the driver's angular velocity (rad/s) and acceleration (rad/s^2) along
    the motion.
through_limits: at a limit of the driver go on along the other assembly with the driver
    turning back, tracing the whole circuit; otherwise the motion stops before the first step
    past a limit (Result.stop says where).

columns: the columns to compute, as --columns takes them (a list of names, or
    "NAME,NAME,..."); every one by default. Only those are kept, and the rates are computed
    only when one of them is a rate.

The same positions as `torvek analyse` with the same options. Raises ValueError for bad input
and CannotAssemble for a linkage that cannot be assembled, with the command's messages. The
positions are solved on every core this process may use, with the GIL released; Ctrl+C
interrupts it (KeyboardInterrupt).)")
      .def("positions", &positions, "driver"_a = "crank", "range"_a = py::none(), "step"_a = 1.0,
           "through_limits"_a = false, "points"_a = py::make_tuple("a1", "b1", "p1"),
           R"(The positions alone of the motion that analyse() runs with the same keywords: for
each name in points ("a1", "b1", "p1", or one of them as a string), the moving pivot A, B or
the coupler point P at every step as an (n, 2) array of x and y, in a tuple in the order of
points. The same numbers as analyse()'s ax, ay, bx, by, px and py, bit for bit, and the same
stop before a limit, without the rates, angles and summary; on every core, with the GIL
released.)")
      .def("save", &saveGiven, "path"_a, py::kw_only(), "driver"_a = py::none(),
           "range"_a = py::none(), "step"_a = py::none(), "speed"_a = py::none(),
           "acceleration"_a = py::none(), "through_limits"_a = py::none(),
           R"(Writes the linkage file (JSON) that `torvek analyse FILE` and torvek.load read: the
first position as it was given (points, or lengths with the points they came out as), the
coupler point, name, notes, unit and the motion. The motion is the one kept with the linkage
(the file's, or the command's defaults), with the keywords given here (those of analyse())
over it. The file is written whole or not at all.)")
      .def_property_readonly(
          "motion", &motionOf,
          "The motion kept in the linkage file, as keyword arguments of analyse().")
      .def("__repr__", &reprOf);

  // Registered after the class, so that pybind11 can write the return type in the generated
  // signature as Linkage instead of a C++ name.
  m.def("load", &loadLinkage, "path"_a,
        R"(Reads a linkage file (JSON, as Linkage.save and `torvek analyse --save` write it).

Raises ValueError naming the file, line and field when the file is wrong, OSError when it
cannot be read.)");
}

}  // namespace torvek::python
