// The binder of torvek.Mechanism and torvek.MechanismResult: the mechanisms of the mechanism
// core (the slider-cranks and the six-bars) as `torvek analyse` runs them. A mechanism keeps the
// command line its keywords stand for and is read by the command's own table of options, so
// that the module takes and refuses what the command does, in its words, and gives its numbers.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bindings.h"
#include "conversions.h"
#include "mechanism/mechanism.h"
#include "options/analyse_options.h"
#include "options/mechanism_setup.h"

namespace torvek::python {

using namespace pybind11::literals;

namespace {

// A number as the command line gives it: a whole number as it is, any other as Python's
// shortest repr of the float ("2.5", "inf").
std::string numberText(const py::handle& value) {
  // In Python bool is a subclass of int, so it is ruled out here; True goes on to the float branch
  // and becomes "1.0".
  if (py::isinstance<py::int_>(value) && !py::isinstance<py::bool_>(value)) {
    // Python's own str keeps each digit of a large integer, where a detour through a double would
    // round it beyond 2^53.
    return py::str(value).cast<std::string>();
  }
  // A handle owns no reference, so one is borrowed into an object that can be passed to the Python
  // conversions below.
  const py::object number = py::reinterpret_borrow<py::object>(value);
  // NumPy integers are not Python ints and would miss the first test. The dtype kind "i" marks
  // signed ones, so numpy.int64(3) gives "3" and not "3.0".
  if (py::hasattr(number, "dtype") &&
      py::str(number.attr("dtype").attr("kind")).cast<std::string>() == "i") {
    return py::str(py::int_(number)).cast<std::string>();
  }
  // The float conversion raises a Python error for something that is no number, and optionText
  // relies on that to word its message.
  return py::repr(py::float_(number)).cast<std::string>();
}

// A keyword's value as its option's text: a word as it is, a number, or numbers joined by
// commas.
std::string optionText(const std::string& option, const py::handle& value) {
  // Must come before the sequence test: a Python string is a sequence too, and "slider" would be
  // taken apart into letters. Words are not checked here, since the option parser judges them
  // later.
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  try {
    // The test for a length lets in containers that do not count as sequences. Anything else is
    // treated as a single number.
    if (py::isinstance<py::sequence>(value) || py::hasattr(value, "__len__")) {
      std::string text;
      for (const py::object& item : itemsOf(value)) {
        // The comma depends on the text so far, so (1, 2.5) becomes "1,2.5" and an empty list
        // becomes an empty text, which is left to the option parser.
        if (!text.empty()) text += ',';
        text += numberText(item);
      }
      return text;
    }
    return numberText(value);
  } catch (const py::error_already_set&) {
    // Replaces whatever Python error the conversion raised with one that names the option and
    // shows the whole value, even if just one item of a list was at fault.
    throw InputError{option + " wants a number or numbers, not " +
                     py::repr(value).cast<std::string>()};
  }
}

// Holds text and no solved state: each use parses the arguments again through setUp. That keeps
// copies cheap and independent, and lets analyse add options to a copy.
struct PyMechanism {
  std::string kind;
  std::vector<std::string> arguments;  // the command line after "analyse"

  void add(const std::string& option, const py::object& value) {
    // None adds nothing, so the command's own default applies and no default has to be repeated
    // here.
    if (value.is_none()) return;
    // Option and value form one argument, for example "--a0=0,0". This way a negative value such
    // as -30 stays attached to its option instead of standing alone with a leading minus.
    arguments.push_back(option + "=" + optionText(option, value));
  }
};

// The options parsed as the command parses them, and the mechanism set up as it sets it up.
options::MechanismSetup setUp(const std::vector<std::string>& arguments,
                              options::AnalyseOptions& parsed) {
  // Handed back through the reference because analyse also needs the parsed input, for its unit.
  // Parsing stands outside the try block, so its errors leave unchanged.
  parsed = options::parseAnalyseOptions(arguments);
  try {
    return options::setUpMechanism(parsed);
  } catch (const options::MechanismSetupError& e) {
    // Status 65 becomes AssemblyError; other statuses become InputError. The message is the same
    // text either way.
    if (e.status == 65) throw AssemblyError{e.message};
    throw InputError{e.message};
  }
}

// The order of the tests matters: "true" and "false" become bools first, then facts flagged as
// numbers become floats, and the rest stays text. A flagged fact must hold text that std::stod can
// read, or it throws.
py::object factValue(const options::MechanismFact& f) {
  if (f.value == "true" || f.value == "false") return py::bool_(f.value == "true");
  if (f.number) return py::float_(std::stod(f.value));
  return py::str(f.value);
}

// The names give the column order, and the three dicts are keyed by those same names, so a column
// has to be entered in all four. The members are Python objects, so an instance may be created,
// copied and destroyed just while the GIL is held.
struct PyMechanismResult {
  std::vector<std::string> names;
  py::dict arrays, units, descriptions;
  py::object stop = py::none();
  py::list limitsPassed;
  std::vector<options::MechanismFact> facts;
  std::int64_t rows = 0;
};

// The same three keys serve for the stop and for the limits passed; the limit's group appears in
// Python as "dyad".
py::dict limitDict(const mechanism::Limit& limit) {
  return py::dict("input"_a = limit.input, "travel"_a = limit.travel, "dyad"_a = limit.group);
}

std::shared_ptr<PyMechanismResult> analyse(const PyMechanism& m, const py::object& range,
                                           const py::object& step, const py::object& speed,
                                           const py::object& acceleration, bool throughLimits) {
  // The motion options go onto a copy, so one run leaves no trace in the mechanism and the next
  // starts from its own arguments again.
  PyMechanism run = m;
  run.add("--range", range);
  run.add("--step", step);
  run.add("--speed", speed);
  run.add("--acceleration", acceleration);
  // A flag without a value, so it is pushed directly and not through add.
  if (throughLimits) run.arguments.push_back("--through-limits");
  options::AnalyseOptions parsed;
  const options::MechanismSetup setup = setUp(run.arguments, parsed);
  const std::vector<mechanism::Quantity> quantities = mechanism::quantities(setup.mechanism);
  const std::int64_t count = mechanism::positionCount(setup.motion);
  std::vector<std::int64_t> steps;
  // One column more than there are quantities: columns[0] is the travel and quantity q is in
  // columns[q + 1]. The step numbers are kept apart because they are integers.
  std::vector<std::vector<double>> columns(quantities.size() + 1);
  // Room for the full motion is set aside up front. A motion that stops at a limit fills less of
  // it, so the arrays below take their size from what was pushed and not from count.
  steps.reserve(static_cast<std::size_t>(count));
  for (auto& c : columns) c.reserve(static_cast<std::size_t>(count));
  const mechanism::Summary summary =
      mechanism::runMotion(setup.mechanism, setup.motion, [&](const mechanism::Row& row) {
        // The GIL stays held during the run, so Python can act on Ctrl+C just when asked here.
        // With the + 1, step 0 does not trigger a check; the first falls on step kSignalCheckRows
        // - 1. A nonzero return means that a Python error is set, and the throw ends the motion
        // with it.
        if ((row.step + 1) % kSignalCheckRows == 0 && PyErr_CheckSignals() != 0) {
          throw py::error_already_set();
        }
        steps.push_back(row.step);
        columns[0].push_back(row.travel);
        // Each row adds one value to each column, so all columns and steps keep equal length and
        // the same index means the same position.
        for (std::size_t q = 0; q < quantities.size(); ++q) {
          columns[q + 1].push_back(mechanism::valueOf(quantities[q], row.input, *row.state));
        }
      });
  auto result = std::make_shared<PyMechanismResult>();
  result->rows = summary.positions;
  // A reference into parsed, which therefore has to live until the last unit text is made below.
  const std::string& unit = parsed.input.unit;
  result->names = {"step", "travel"};
  // Given a size and a pointer without an owner, array_t copies the data, so the local vectors can
  // go when the function returns.
  result->arrays["step"] = py::array_t<std::int64_t>(py::ssize_t(steps.size()), steps.data());
  result->units["step"] = "";
  result->descriptions["step"] = "the position's number, from 0";
  result->arrays["travel"] = py::array_t<double>(py::ssize_t(columns[0].size()), columns[0].data());
  result->units["travel"] = setup.inputUnit;
  result->descriptions["travel"] = "the input's travel from the first position";
  for (std::size_t q = 0; q < quantities.size(); ++q) {
    const std::string& name = quantities[q].name;
    result->names.push_back(name);
    const std::vector<double>& c = columns[q + 1];
    result->arrays[name.c_str()] = py::array_t<double>(py::ssize_t(c.size()), c.data());
    // The quantity's kind of unit is combined with the length unit from the options, so the text
    // can differ between two runs of the same quantity.
    result->units[name.c_str()] = mechanism::unitText(quantities[q].unit, unit);
    result->descriptions[name.c_str()] = quantities[q].description;
  }
  // Stays None when the motion ran its full range. The limits passed are appended in the order of
  // the summary.
  if (summary.stop) result->stop = limitDict(*summary.stop);
  for (const mechanism::Limit& l : summary.passed) result->limitsPassed.append(limitDict(l));
  result->facts = setup.factList;
  return result;
}

// Python dicts keep insertion order, so the facts appear in the order of the list. If a name
// occurred twice, the later value would win.
py::dict factsDict(const std::vector<options::MechanismFact>& facts) {
  py::dict out;
  for (const options::MechanismFact& f : facts) out[f.name.c_str()] = factValue(f);
  return out;
}

// Uses the same names as factsDict, so a fact's value and its unit are found under one key.
py::dict factUnits(const std::vector<options::MechanismFact>& facts) {
  py::dict out;
  for (const options::MechanismFact& f : facts) out[f.name.c_str()] = f.unit;
  return out;
}

// A mechanism checked as the command checks it before it runs.
PyMechanism made(PyMechanism m) {
  options::AnalyseOptions parsed;
  // The setup is thrown away; the call matters for what it throws. Bad lengths are thus reported
  // when the mechanism is created, not at its first analyse.
  setUp(m.arguments, parsed);
  return m;
}

PyMechanism sliderCrank(const py::object& crank, const py::object& rod, const py::object& offset,
                        const py::object& crankAngle, const py::object& slideAngle,
                        const py::object& a0, const py::object& input, const py::object& unit) {
  PyMechanism m{"slider-crank", {}};
  // Each length is turned into text separately, and an error names --slider-crank whichever of
  // them is wrong. Crank 2 and rod 5.5 give "2,5.5"; offset 1 makes it "2,5.5,1".
  std::string lengths =
      optionText("--slider-crank", crank) + "," + optionText("--slider-crank", rod);
  // Without an offset the option has two numbers and the command supplies the third. Passing
  // "None" on as text would be refused.
  if (!offset.is_none()) lengths += "," + optionText("--slider-crank", offset);
  m.arguments.push_back("--slider-crank=" + lengths);
  m.add("--crank-angle", crankAngle);
  m.add("--slide-angle", slideAngle);
  m.add("--a0", a0);
  m.add("--input", input);
  m.add("--unit", unit);
  return made(m);
}

PyMechanism invertedSliderCrank(const py::object& crank, const py::object& ground,
                                const py::object& slot, const py::object& crankAngle,
                                const py::object& groundAngle, const py::object& a0,
                                const py::object& unit) {
  const std::string o = "--inverted-slider-crank";
  PyMechanism m{"inverted-slider-crank", {}};
  // The slot is a required argument, so there are three numbers each time: crank 1, ground 2 and
  // slot 4 give "--inverted-slider-crank=1,2,4".
  m.arguments.push_back(o + "=" + optionText(o, crank) + "," + optionText(o, ground) + "," +
                        optionText(o, slot));
  m.add("--crank-angle", crankAngle);
  m.add("--ground-angle", groundAngle);
  m.add("--a0", a0);
  m.add("--unit", unit);
  return made(m);
}

PyMechanism sixBar(const py::object& kind, const py::object& a0, const py::object& a1,
                   const py::object& b0, const py::object& b1, const py::object& d1,
                   const py::object& c1, const py::object& p1, const py::object& d0,
                   const py::object& slideAngle, const py::object& unit) {
  // The kind is provisional and is replaced at the end by the one the parser settles on.
  PyMechanism m{"six-bar", {}};
  // Pointers are used so that the list does not copy the Python objects; they point at the
  // parameters, which outlive the loop. The first pair spells out the type that the bare braces
  // after it take. The order here is the order seen in arguments and in the repr.
  for (const auto& [option, value] : {std::pair<const char*, const py::object*>{"--six-bar", &kind},
                                      {"--a0", &a0},
                                      {"--a1", &a1},
                                      {"--b0", &b0},
                                      {"--b1", &b1},
                                      {"--c1", &c1},
                                      {"--p1", &p1},
                                      {"--d1", &d1},
                                      {"--d0", &d0},
                                      {"--slide-angle", &slideAngle},
                                      {"--unit", &unit}}) {
    m.add(option, *value);
  }
  // Checks before the kind is read, so the parse below works on arguments that have already been
  // accepted.
  m = made(m);
  options::AnalyseOptions parsed = options::parseAnalyseOptions(m.arguments);
  // Taken from the parser because its name can differ from the caller's word: "slider" is reported
  // as "slider-six-bar". made drops its parsed options, hence the second parse.
  m.kind = parsed.mechanism->kind;
  return m;
}

}  // namespace

// MechanismResult is registered before Mechanism, so that the signature of Mechanism.analyse can
// name it. Its holder is shared_ptr because analyse returns one.
void bindMechanism(py::module_& m) {
  py::class_<PyMechanismResult, std::shared_ptr<PyMechanismResult>>(
      m, "MechanismResult",
      "One analysed motion of a Mechanism: a NumPy array per column of the command's CSV, named "
      "as in its header, with each column's unit.")
      .def("__getitem__",
           [](const PyMechanismResult& r, const std::string& name) {
             // Tested first so that a missing column raises KeyError with this wording.
             if (!r.arrays.contains(name.c_str())) {
               throw py::key_error("no column \"" + name + "\"");
             }
             // Hands out the stored array and not a copy, so values changed through it also show
             // at the next lookup.
             return r.arrays[name.c_str()];
           })
      .def("__contains__", [](const PyMechanismResult& r,
                              const std::string& name) { return r.arrays.contains(name.c_str()); })
      .def("__len__", [](const PyMechanismResult& r) { return r.rows; })
      .def("__iter__", [](const PyMechanismResult& r) { return py::iter(py::cast(r.names)); })
      .def_property_readonly(
          "columns", [](const PyMechanismResult& r) { return r.names; },
          "The columns' names in the order of the command's CSV header.")
      .def_property_readonly(
          "units", [](const PyMechanismResult& r) { return r.units; },
          "Each column's unit: deg, rad/s, rad/s2, the length unit (\"length\" when none is "
          "named), its /s and /s2, or \"\" for step.")
      .def_property_readonly(
          "descriptions", [](const PyMechanismResult& r) { return r.descriptions; },
          "What each column holds, in words.")
      .def_property_readonly(
          "stop", [](const PyMechanismResult& r) { return r.stop; },
          "Where the motion stopped at a limit (input, travel, dyad), or None.")
      .def_property_readonly(
          "limits_passed", [](const PyMechanismResult& r) { return r.limitsPassed; },
          "The limits the motion went through with through_limits, in order.")
      .def_property_readonly(
          "facts", [](const PyMechanismResult& r) { return factsDict(r.facts); },
          "The mechanism's facts, as `torvek analyse --facts` names them (see Mechanism.facts).")
      .def_property_readonly(
          "fact_units", [](const PyMechanismResult& r) { return factUnits(r.facts); },
          "Each fact's unit, as the facts file gives it.")
      .def(
          "facts_csv",
          [](const PyMechanismResult& r) { return options::mechanismFactsCsv(r.facts); },
          "The facts file as `torvek analyse --facts FILE.csv` writes it, byte for byte.");

  // There is no constructor here, so Python code gets a Mechanism through the three static
  // methods, each of which checks it first. Their optional keywords default to None and so leave
  // the choice to the command's defaults.
  py::class_<PyMechanism>(m, "Mechanism",
                          "A mechanism of the mechanism core, as `torvek analyse` takes it: an "
                          "offset slider-crank, an inverted slider-crank or a six-bar. Made by "
                          "Mechanism.slider_crank, .inverted_slider_crank and .six_bar.")
      .def_static("slider_crank", &sliderCrank, "crank"_a, "rod"_a, "offset"_a = py::none(),
                  py::kw_only(), "crank_angle"_a = py::none(), "slide_angle"_a = py::none(),
                  "a0"_a = py::none(), "input"_a = py::none(), "unit"_a = py::none(),
                  R"(The offset slider-crank of `torvek analyse --slider-crank CRANK,ROD[,OFFSET]`:
the crank A0A about A0 (a0, default the origin), the rod AB, the slider B on a line at offset to
the left of A0 in the direction slide_angle (degrees from +x); crank_angle is the crank's first
direction from the slide's; input "crank" (default) or "slider". Raises ValueError and
CannotAssemble with the command's messages.)")
      .def_static("inverted_slider_crank", &invertedSliderCrank, "crank"_a, "ground"_a, "slot"_a,
                  py::kw_only(), "crank_angle"_a = py::none(), "ground_angle"_a = py::none(),
                  "a0"_a = py::none(), "unit"_a = py::none(),
                  R"(The quick return of `torvek analyse --inverted-slider-crank CRANK,GROUND,SLOT`:
the crank O2A about O2 (a0), the slot turning about O4, ground from O2 in the direction
ground_angle, sliding through a block on A; crank_angle from O2->O4.)")
      .def_static("six_bar", &sixBar, "kind"_a, py::kw_only(), "a0"_a, "a1"_a, "b0"_a, "b1"_a,
                  "d1"_a, "c1"_a = py::none(), "p1"_a = py::none(), "d0"_a = py::none(),
                  "slide_angle"_a = py::none(), "unit"_a = py::none(),
                  R"(A six-bar of `torvek analyse --six-bar KIND` by its first position's points:
the four-bar a0 a1 b1 b0 driven by its crank, and a second dyad to D (d1): kind "watt-ii" hangs
it on c1, a point of the rocker (default b1), to the fixed pivot d0; "stephenson-iii" on p1, the
coupler point (default the middle of a1 b1), to d0; "slider" on p1, D sliding along the line
through d1 at slide_angle.)")
      .def_property_readonly(
          "kind", [](const PyMechanism& p) { return p.kind; },
          "\"slider-crank\", \"inverted-slider-crank\", \"watt-ii\", \"stephenson-iii\" or "
          "\"slider-six-bar\".")
      .def_property_readonly(
          "arguments", [](const PyMechanism& p) { return p.arguments; },
          "The options of `torvek analyse` that give this mechanism.")
      .def("analyse", &analyse, "range"_a = py::none(), "step"_a = py::none(),
           "speed"_a = py::none(), "acceleration"_a = py::none(), "through_limits"_a = false,
           R"(Moves the input through the range and returns a MechanismResult: the rows of
`torvek analyse` with these options, a column each. range and step are degrees of a crank, or
lengths of a slider (by default its stroke in 36 steps); speed and acceleration the input's along
the motion. Raises ValueError and CannotAssemble with the command's messages.)")
      .def(
          "facts",
          [](const PyMechanism& p) {
            // setUp needs a place for the parsed options, though just the facts are used. They are
            // worked out anew at each call, without running a motion.
            options::AnalyseOptions parsed;
            return factsDict(setUp(p.arguments, parsed).factList);
          },
          "The facts of `torvek analyse --facts` by name: numbers as floats, true and false as "
          "bools, words as text.")
      .def(
          "facts_csv",
          [](const PyMechanism& p) {
            options::AnalyseOptions parsed;
            return options::mechanismFactsCsv(setUp(p.arguments, parsed).factList);
          },
          "The facts file as `torvek analyse --facts FILE.csv` writes it, byte for byte.")
      .def("__repr__", [](const PyMechanism& p) {
        std::string text = "torvek.Mechanism(";
        for (const std::string& a : p.arguments) {
          // The text still ends in the opening parenthesis before the first argument, so a space
          // goes between arguments but not in front of them: torvek.Mechanism(--slider-crank=2,5
          // --crank-angle=30).
          if (text.back() != '(') text += ' ';
          text += a;
        }
        return text + ")";
      });
}

}  // namespace torvek::python
