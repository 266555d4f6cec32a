// The binder of torvek.synthesise: the three tasks (motion, function, path), each read as the
// command reads its options and run by the synthesis core.
#if TORVEK_HAVE_SYNTHESIS
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bindings.h"
#include "conversions.h"
#include "designs.h"
#include "keywords.h"
#include "options/option_values.h"
#include "options/synthesise_options.h"
#include "synthesis/expression.h"

namespace torvek::python {

using options::OptionDescription;

using namespace torvek::analysis;
using namespace pybind11::literals;

namespace {

// Each task reads all its keywords, in the command's words for its options, and nothing else
// reads them.

// The constraints every task takes (coupler_region: the path's only), as keywords.
struct ConstraintKeywords {
  // A default-made py::object is a null handle, which differs from None. Tasks without a coupler
  // region leave couplerRegion null, and constraintsFrom tells the two apart.
  py::object type, minTransmission, lengthRange, maxRatio, fixedRegion, couplerRegion;
};

// A constraint's keyword read by its row and set by the row's own setter, as the command line
// sets it.
void setByRow(options::SynthesiseOptions& o, const char* call, const char* keyword,
              const py::object& value) {
  // None means the keyword was not given, so the options keep the value they had.
  if (value.is_none()) return;
  // This must stay a reference to the description inside the option table: the loop at the end
  // finds the row by comparing addresses, and a copy would match none.
  const OptionDescription& d = keywordRow(call, keyword);
  options::OptionValue v;
  switch (d.value.kind) {
    case options::ValueKind::Word:
      // Without this test the cast would fail with pybind11's own error, which names neither the
      // option nor the value given.
      if (!py::isinstance<py::str>(value)) {
        throw InputError{d.name + " wants a word, not " + py::repr(value).cast<std::string>()};
      }
      v = options::checkOptionValue(d.value, d.name, value.cast<std::string>());
      break;
    case options::ValueKind::Number:
      v = options::checkOptionNumber(d.value, d.name, finiteNumberFrom(d.name, value),
                                     py::str(value));
      break;
    default: {
      // The setter quotes the text itself.
      std::string text = givenSequence(value);
      // A sequence given as quoted text loses its outer quotes, so "1,5" with its quotes becomes
      // 1,5 and is not quoted twice. The length test keeps a lone quote character, which is both
      // front and back, from being cut.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
      }
      v = options::checkOptionNumbers(d.value, d.name, numbersFrom(d, value), text);
      break;
    }
  }
  // Finds the setter that belongs to the description. Table rows are compared by identity, so two
  // options with similar wording cannot be confused.
  for (const auto& row : options::synthesiseOptionTable()) {
    if (&row.description == &d) return row.set(o, v);
  }
  // Reached when the keyword has a description outside the synthesise table. That is a mistake in
  // the binding and not in the user's input, hence logic_error and not InputError.
  throw std::logic_error(std::string(call) + "'s " + keyword + " is not an option of synthesise");
}

// Collects the constraints in a fresh set of command options, because the row setters write there,
// and returns only that part. Keywords left at None therefore end up with the command's defaults.
synthesis::Constraints constraintsFrom(const char* call, const ConstraintKeywords& k) {
  options::SynthesiseOptions o;
  setByRow(o, call, "type", k.type);
  setByRow(o, call, "min_transmission", k.minTransmission);
  setByRow(o, call, "length_range", k.lengthRange);
  setByRow(o, call, "max_ratio", k.maxRatio);
  setByRow(o, call, "fixed_region", k.fixedRegion);
  // Tests for a null handle, not for None. Motion and function pass an empty object here, so the
  // keyword is not even looked up for a call that does not take it.
  if (k.couplerRegion) setByRow(o, call, "coupler_region", k.couplerRegion);
  return o.constraints;
}

// synthesise.motion(poses, ...), as `synthesise motion --pose ... --a1 ... --keep ...`.
std::shared_ptr<Designs> synthesiseMotionGiven(
    const py::object& poses, const py::object& a1, const py::object& b1, const py::object& a0,
    const py::object& b0, const py::object& keep, bool keepDefective, const py::object& type,
    const py::object& minTransmission, const py::object& lengthRange, const py::object& maxRatio,
    const py::object& fixedRegion) {
  // Binds the call's name once, so that each keyword below is looked up as one of
  // synthesise.motion.
  const auto row = [](const char* keyword) -> const OptionDescription& {
    return keywordRow("synthesise.motion", keyword);
  };
  std::vector<synthesis::Pose> list;
  for (const py::object& pose : itemsOf(poses)) {
    // The reading by the row has to settle that there are three numbers, as they are indexed
    // directly. A pose (10, 20, 30) becomes the point (10, 20) with the direction 30.
    const auto v = numbersFrom(row("poses"), pose);
    list.push_back({{v[0], v[1]}, v[2]});
  }
  synthesis::MotionChoices choices;
  choices.a1 = optionalPoint(row("a1"), a1);
  choices.b1 = optionalPoint(row("b1"), b1);
  choices.a0 = optionalPoint(row("a0"), a0);
  choices.b0 = optionalPoint(row("b0"), b0);
  choices.constraints = constraintsFrom(
      "synthesise.motion", {type, minTransmission, lengthRange, maxRatio, fixedRegion, {}});
  // Read before the synthesis starts, so a bad value is reported without waiting for the
  // computation.
  const int most = countFrom(row("keep"), keep);
  reports::DesignReport report;
  report.task = synthesis::Task::Motion;
  {
    // The poses and choices are plain C++ values by now, so the computation needs no Python object
    // and other Python threads can run meanwhile.
    py::gil_scoped_release free;
    synthesis::MotionResult r = synthesis::synthesiseMotion(list, choices);
    // The method and candidates are taken out before the whole result is moved into the report;
    // after that move, r may no longer be read. The result kept in report.motion is thus without
    // its candidates, which live in the report itself.
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    report.motion = std::move(r);
    report.poses = list;
  }
  // Outside the block above, so the GIL is held again when the Python-facing Designs are made.
  return shown(std::move(report), most, keepDefective);
}

// synthesise.function(pairs, ...), as `synthesise function --pair ... | --function ...`.
std::shared_ptr<Designs> synthesiseFunctionGiven(
    const py::object& pairs, const py::object& function, const py::object& x,
    const py::object& inputRange, const py::object& outputRange, const py::object& inputStart,
    const py::object& outputStart, const py::object& points, const py::object& fit,
    const py::object& groundLength, const py::object& a0, const py::object& groundAngle,
    const py::object& keep, bool keepDefective, const py::object& type,
    const py::object& minTransmission, const py::object& lengthRange, const py::object& maxRatio,
    const py::object& fixedRegion) {
  const auto row = [](const char* keyword) -> const OptionDescription& {
    return keywordRow("synthesise.function", keyword);
  };
  synthesis::FunctionTask task;
  task.constraints = constraintsFrom(
      "synthesise.function", {type, minTransmission, lengthRange, maxRatio, fixedRegion, {}});
  // One of these four keywords is enough to choose the function form; the check further down then
  // demands the other three. Giving only x, for example, leads to an error naming the option for
  // function.
  const bool byFunction =
      !function.is_none() || !x.is_none() || !inputRange.is_none() || !outputRange.is_none();
  if (!pairs.is_none()) {
    for (const py::object& pair : itemsOf(pairs)) {
      const auto v = numbersFrom(row("pairs"), pair);
      task.pairs.push_back({v[0], v[1]});
    }
  }
  // Tests the pairs that were read and not the keyword, so an empty list beside a function is
  // accepted as no pairs.
  if (byFunction && !task.pairs.empty()) {
    throw InputError{torvek::options::kPairsOrFunction};
  }
  if (byFunction) {
    // Pointers to the arguments spare copies of the Python handles. The order of this table
    // decides which missing option is named first.
    const std::pair<const char*, const py::object*> needed[] = {{"function", &function},
                                                                {"x", &x},
                                                                {"input_range", &inputRange},
                                                                {"output_range", &outputRange}};
    for (const auto& [keyword, value] : needed) {
      if (value->is_none()) throw InputError{torvek::options::functionNeeds(row(keyword).name)};
    }
    const auto range = numbersFrom(row("x"), x);
    task.x0 = range[0];
    task.x1 = range[1];
    task.inputRange = numberFrom(row("input_range"), inputRange);
    task.outputRange = numberFrom(row("output_range"), outputRange);
  } else if (!points.is_none() || !inputStart.is_none() || !outputStart.is_none()) {
    throw InputError{torvek::options::kOnlyWithFunction};
  }
  // From here on a keyword left at None is skipped, and the task keeps the default of its own
  // field.
  if (!inputStart.is_none()) task.inputStart = numberFrom(row("input_start"), inputStart);
  if (!outputStart.is_none()) task.outputStart = numberFrom(row("output_start"), outputStart);
  if (!points.is_none()) task.points = countFrom(row("points"), points);
  if (!groundLength.is_none()) task.groundLength = numberFrom(row("ground_length"), groundLength);
  if (!fit.is_none()) {
    // The word comes back as its index among the row's choices, so this depends on their order:
    // index 1 selects Minimax, and another index gives LeastSquares. Reordering the words in the
    // option table would change the meaning here.
    task.fit = wordFrom(row("fit"), py::str(fit).cast<std::string>()) == 1
                   ? synthesis::FunctionFit::Minimax
                   : synthesis::FunctionFit::LeastSquares;
  }
  if (!a0.is_none()) task.a0 = pointFrom(row("a0"), a0);
  if (!groundAngle.is_none())
    task.groundAngleDegrees = numberFrom(row("ground_angle"), groundAngle);
  const int most = countFrom(row("keep"), keep);
  if (byFunction) {
    if (py::isinstance<py::str>(function)) {
      // An expression in x, as the command's --function takes it.
      task.batch = synthesis::compileExpression(function.cast<std::string>());
    } else if (PyCallable_Check(function.ptr())) {
      // A Python function of x, called with the GIL held.
      task.function = [function](double value) {
        py::gil_scoped_acquire hold;
        return function(value).cast<double>();
      };
    } else {
      throw InputError{"the function must be an expression in x (text) or a callable, not " +
                       py::repr(function).cast<std::string>()};
    }
  }
  reports::DesignReport report;
  report.task = synthesis::Task::Function;
  {
    // Released for the whole synthesis, though a Python callable takes it back for each value it
    // computes.
    py::gil_scoped_release free;
    synthesis::FunctionResult r = synthesis::synthesiseFunction(task);
    // As in the motion task, the parts are taken out before r is moved as a whole.
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    report.function = std::move(r);
  }
  return shown(std::move(report), most, keepDefective);
}

// synthesise.path(points, ...), as `synthesise path --point ... --time ...`.
std::shared_ptr<Designs> synthesisePathGiven(
    const py::object& points, bool closed, const py::object& a0, const py::object& b0,
    const py::object& groundAngle, const py::object& crankAngles, const py::object& time,
    const py::object& threads, const py::object& seed, const py::object& keep, bool keepDefective,
    const py::object& type, const py::object& minTransmission, const py::object& lengthRange,
    const py::object& maxRatio, const py::object& fixedRegion, const py::object& couplerRegion) {
  const auto row = [](const char* keyword) -> const OptionDescription& {
    return keywordRow("synthesise.path", keyword);
  };
  synthesis::PathTask task;
  task.constraints = constraintsFrom("synthesise.path", {type, minTransmission, lengthRange,
                                                         maxRatio, fixedRegion, couplerRegion});
  for (const py::object& point : itemsOf(points)) {
    const auto v = numbersFrom(row("points"), point);
    synthesis::PathPoint p{{v[0], v[1]}, std::nullopt};
    // The third number is optional for each point: (1, 2) leaves the crank angle unset, and (1, 2,
    // 90) sets it to 90 degrees.
    if (v.size() == 3) p.crankDegrees = v[2];
    task.points.push_back(p);
  }
  task.closed = closed;
  if (!a0.is_none()) task.a0 = pointFrom(row("a0"), a0);
  if (!b0.is_none()) task.b0 = pointFrom(row("b0"), b0);
  if (!groundAngle.is_none()) {
    task.groundAngleDegrees = numberFrom(row("ground_angle"), groundAngle);
  }
  if (!b0.is_none() && !groundAngle.is_none()) {
    throw InputError{"give b0 or ground_angle, not both: B0 sets the ground line's direction"};
  }
  if (!crankAngles.is_none()) {
    // Again the index of the word in the row: 1 stands for absolute crank angles. With None the
    // task's own default holds.
    task.absoluteCrankAngles =
        wordFrom(row("crank_angles"), py::str(crankAngles).cast<std::string>()) == 1;
  }
  task.seconds = numberFrom(row("time"), time);
  // Unlike time, seed and keep, which have defaults in the binding, threads is skipped when None
  // so that the task's own default applies.
  if (!threads.is_none()) task.threads = countFrom(row("threads"), threads);
  task.seed = static_cast<unsigned>(countFrom(row("seed"), seed));
  task.keep = countFrom(row("keep"), keep);
  // The task holds a plain pointer to this flag, which lives on this function's stack. That is
  // valid because the search thread is joined before the function returns or rethrows.
  std::atomic<bool> stop{false};
  task.stop = &stop;
  reports::DesignReport report;
  report.task = synthesis::Task::Path;
  {
    // The search runs beside this thread, which looks for Ctrl+C (signals reach only the main
    // thread) and stops the search when one comes.
    py::gil_scoped_release free;
    synthesis::PathResult r;
    // Carries an exception from the search thread to the caller; one that escaped the thread's
    // function would end the process through std::terminate.
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread search([&] {
      try {
        r = synthesis::synthesisePath(task);
      } catch (...) {
        failure = std::current_exception();
      }
      // Set last, on success and on failure alike, since the waiting loop ends only on this flag.
      // Leaving it out on the failure path would make the loop wait forever.
      done = true;
    });
    std::optional<py::error_already_set> interrupted;
    // Polls every 10 milliseconds, which bounds the delay in noticing Ctrl+C or the end of the
    // search without keeping a core busy. The GIL is held only for the short signal check.
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // After the first interrupt the signals are no longer checked, and the loop just waits for
      // the search to see the stop flag and finish.
      if (!interrupted) {
        py::gil_scoped_acquire hold;
        if (PyErr_CheckSignals() != 0) {
          // A nonzero result means a Python exception is set. Building error_already_set fetches
          // it from the interpreter, which needs the GIL, and keeps it until the thread has ended.
          interrupted.emplace();
          stop = true;
        }
      }
    }
    // Has to come before each throw below, because destroying a thread that is still joinable ends
    // the process. It also makes r and failure complete before they are read.
    search.join();
    // An interrupt wins over both a failure and a result: whatever the stopped search found is
    // dropped and the KeyboardInterrupt goes on to the caller.
    if (interrupted) throw *interrupted;
    if (failure) std::rethrow_exception(failure);
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    // The points are copied, since the task is still needed for its keep count after this block.
    report.points = task.points;
    report.path = std::move(r);
  }
  return shown(std::move(report), task.keep, keepDefective);
}

}  // namespace

// The named arguments are matched to the C++ parameters by position alone. Most of those share the
// type py::object, so two names in the wrong order would still compile and pass each value to the
// wrong parameter. A new keyword therefore needs the same place in the function and here.
void bindSynthesise(py::module_& m) {
  py::module_ synthesise = m.def_submodule(
      "synthesise", "Four-bars designed from their task, every design checked by the analysis.");
  // Everything after poses must be given by name. keep_defective is a plain bool converted by
  // pybind11, while the py::object arguments reach the function unconverted and are read there by
  // their option rows.
  synthesise.def("motion", &synthesiseMotionGiven, "poses"_a, py::kw_only(), "a1"_a = py::none(),
                 "b1"_a = py::none(), "a0"_a = py::none(), "b0"_a = py::none(), "keep"_a = 10,
                 "keep_defective"_a = false, "type"_a = py::none(),
                 "min_transmission"_a = py::none(), "length_range"_a = py::none(),
                 "max_ratio"_a = py::none(), "fixed_region"_a = py::none(),
                 R"(A four-bar whose coupler passes through 2 or more poses, each (x, y, degrees): a
point of the coupler and the direction of a line on it. With 2 or 3 poses the moving pivots a1
and b1 (in the first pose), or the fixed pivots a0 and b0, may be chosen. As
`torvek synthesise motion --pose X,Y,DEG ...`; type, min_transmission, length_range,
max_ratio and fixed_region are the constraints of --type, --min-transmission, ... (every
task); returns Designs.)");
  // Here pairs has a default as well, since a function may stand in its place; which of the two
  // forms was meant is worked out inside the call.
  synthesise.def("function", &synthesiseFunctionGiven, "pairs"_a = py::none(), py::kw_only(),
                 "function"_a = py::none(), "x"_a = py::none(), "input_range"_a = py::none(),
                 "output_range"_a = py::none(), "input_start"_a = py::none(),
                 "output_start"_a = py::none(), "points"_a = py::none(), "fit"_a = py::none(),
                 "ground_length"_a = py::none(), "a0"_a = py::none(), "ground_angle"_a = py::none(),
                 "keep"_a = 10, "keep_defective"_a = false, "type"_a = py::none(),
                 "min_transmission"_a = py::none(), "length_range"_a = py::none(),
                 "max_ratio"_a = py::none(), "fixed_region"_a = py::none(),
                 R"(A four-bar whose follower's angle is a function of the crank's: the precision
pairs (input, output) in degrees from the ground line, or a function of x over x=(x0, x1),
mapped onto the crank's input_range (from input_start) and the follower's output_range (from
output_start; searched when not given) at `points` Chebyshev-spaced precision points, more
than 3 fitted by `fit` ("least-squares" or "minimax"); a0 and ground_angle place the linkage.
The function is an expression in
x as the command takes it, such as log10(x), or a Python callable. As
`torvek synthesise function ...`; returns Designs.)");
  // The only task that binds coupler_region. The defaults for time, seed and keep arrive as Python
  // numbers and pass through the same checks as values from the user.
  synthesise.def("path", &synthesisePathGiven, "points"_a, py::kw_only(), "closed"_a = false,
                 "a0"_a = py::none(), "b0"_a = py::none(), "ground_angle"_a = py::none(),
                 "crank_angles"_a = py::none(), "time"_a = 3.0, "threads"_a = py::none(),
                 "seed"_a = 1, "keep"_a = 10, "keep_defective"_a = false, "type"_a = py::none(),
                 "min_transmission"_a = py::none(), "length_range"_a = py::none(),
                 "max_ratio"_a = py::none(), "fixed_region"_a = py::none(),
                 "coupler_region"_a = py::none(),
                 R"(A four-bar whose coupler point passes through 3 or more points, each (x, y) or
(x, y, crank degrees) for a timed path; closed: the path closes and the crank turns fully;
a0, and b0 or ground_angle, fix the frame; crank_angles ("relative" or "absolute") measures
the points' crank angles from the first point or from the ground line. The
search takes at most `time` seconds on `threads` threads (every core by default) from `seed`,
and ends early once `keep` exact designs are found; Ctrl+C stops it (KeyboardInterrupt). As
`torvek synthesise path --point X,Y ...`; with the constraints of motion and coupler_region,
the coupler point's rectangle in the coupler's frame; returns Designs.)");
}

}  // namespace torvek::python
#endif
