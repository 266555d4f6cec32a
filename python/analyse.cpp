// Linkage.analyse and Linkage.positions: the motion solved on every core, each run of positions
// written straight into the arrays' memory by the thread that solved it.
#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/worker_pool.h"
#include "base/available_cores.h"
#include "conversions.h"
#include "every_core.h"
#include "result.h"

namespace torvek::python {

using reports::Column;
using reports::ColumnKind;

using namespace torvek::analysis;

namespace {

// NaN holds the place of a value that does not exist, so a row is never dropped and the columns of
// one motion stay equally long.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Copies one column out of a run of positions.
using Fill = void (*)(const Position* positions, std::size_t count, void* out);

// The getter is a template argument, so each column becomes a plain function that fits the Fill
// pointer and is called once per run, not once per position. The caller must give room for count
// doubles at out.
template <auto value>
void fillNumbers(const Position* positions, std::size_t count, void* out) {
  auto* numbers = static_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) numbers[i] = value(positions[i]);
}

template <auto value>
void fillIntegers(const Position* positions, std::size_t count, void* out) {
  // These elements are 8 bytes wide like the doubles of the other fills, and analyse() counts on
  // that when it turns a row number into a byte offset.
  auto* integers = static_cast<std::int64_t*>(out);
  for (std::size_t i = 0; i < count; ++i) integers[i] = value(positions[i]);
}

// A rate, or NaN where the driver's rates do not fix it (as the column table has it).
template <auto value>
void fillRate(const Position* positions, std::size_t count, void* out) {
  auto* numbers = static_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    // The flag is read for each position, so one column can hold both numbers and NaN.
    numbers[i] = positions[i].ratesKnown ? value(positions[i]) : kMissing;
  }
}

template <auto value>
void fillCentre(const Position* positions, std::size_t count, void* out) {
  auto* numbers = static_cast<double*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    // cx and cy test the same flag, so a row has both coordinates of the centre or NaN in both,
    // whether or not its rates are known.
    numbers[i] = positions[i].centreExists ? value(positions[i]) : kMissing;
  }
}

// Each column's copy, by the names of the column table (reports/columns.cpp), and whether it
// needs the rates. The tests hold every array to the command's CSV.
struct ColumnFill {
  std::string_view name;
  Fill fill;
  // One chosen column with this set makes analyse() ask the solver for rates, so a column filled
  // by fillRate must set it.
  bool rate = false;
};

using P = const Position&;
const ColumnFill kFills[] = {
    {"step", fillIntegers<[](P p) { return p.step; }>},
    {"travel_deg", fillNumbers<[](P p) { return p.travel; }>},
    {"driver_deg", fillNumbers<[](P p) { return p.driverAngle; }>},
    {"branch", fillIntegers<[](P p) { return static_cast<std::int64_t>(p.branch); }>},
    {"crank_deg", fillNumbers<[](P p) { return p.crankAngle; }>},
    {"coupler_deg", fillNumbers<[](P p) { return p.couplerAngle; }>},
    {"rocker_deg", fillNumbers<[](P p) { return p.rockerAngle; }>},
    {"ax", fillNumbers<[](P p) { return p.a.x; }>},
    {"ay", fillNumbers<[](P p) { return p.a.y; }>},
    {"bx", fillNumbers<[](P p) { return p.b.x; }>},
    {"by", fillNumbers<[](P p) { return p.b.y; }>},
    {"px", fillNumbers<[](P p) { return p.p.x; }>},
    {"py", fillNumbers<[](P p) { return p.p.y; }>},
    {"cx", fillCentre<[](P p) { return p.centre.x; }>},
    {"cy", fillCentre<[](P p) { return p.centre.y; }>},
    {"transmission_deg", fillNumbers<[](P p) { return p.transmissionAngle; }>},
    {"crank_w", fillRate<[](P p) { return p.crankVelocity; }>, true},
    {"coupler_w", fillRate<[](P p) { return p.couplerVelocity; }>, true},
    {"rocker_w", fillRate<[](P p) { return p.rockerVelocity; }>, true},
    {"crank_e", fillRate<[](P p) { return p.crankAcceleration; }>, true},
    {"coupler_e", fillRate<[](P p) { return p.couplerAcceleration; }>, true},
    {"rocker_e", fillRate<[](P p) { return p.rockerAcceleration; }>, true},
    {"pvx", fillRate<[](P p) { return p.pVelocity.x; }>, true},
    {"pvy", fillRate<[](P p) { return p.pVelocity.y; }>, true},
    {"pv", fillRate<[](P p) { return p.pSpeed; }>, true},
    {"pax", fillRate<[](P p) { return p.pAcceleration.x; }>, true},
    {"pay", fillRate<[](P p) { return p.pAcceleration.y; }>, true},
    {"pa", fillRate<[](P p) { return p.pAccelerationMagnitude; }>, true},
};

// Searches by name and returns a reference into the static table, which stays valid. A column
// without an entry throws while analyse() is still setting up, before a position is solved.
const ColumnFill& fillOf(const Column& c) {
  for (const ColumnFill& f : kFills) {
    if (f.name == c.name) return f;
  }
  throw std::logic_error(std::string("no copy for the column ") + c.name);
}

// Motions shorter than this are solved on the calling thread alone: starting the helpers would
// cost more than they save.
constexpr std::int64_t kParallelPositions = 1 << 15;

// A pool of helpers for a motion of `count` positions, or none.
std::unique_ptr<WorkerPool> poolFor(std::int64_t count) {
  // 32767 positions give no pool and 32768 give one. One core is left out of the count for the
  // calling thread: 8 cores ask for 7 helpers.
  if (count < kParallelPositions) return nullptr;
  return WorkerPool::start(availableCores() - 1);
}

}  // namespace

// Converts the arguments while the GIL is held, sizes one buffer per column for the announced
// count, then lets the solver hand over runs of positions that are copied straight to their rows.
// The buffers are cut at the end if the motion gave fewer rows.
std::shared_ptr<Result> analyse(const PyLinkage& l, const std::string& driver,
                                const py::object& range, double step, double speed,
                                double acceleration, bool throughLimits,
                                const py::object& columns) {
  const MotionRequest request = motionFrom(driver, range, step, speed, acceleration, throughLimits);
  auto result = std::make_shared<Result>();
  Result& r = *result;
  r.columns = columnsFrom(columns);
  std::int64_t count = 0;
  r.report = prepareReport(l, request, count);
  {
    // Other Python threads may run while this block solves, so nothing in it may touch a Python
    // object without taking the GIL back. The guard takes it back at the end of the block, also
    // when an exception leaves it.
    py::gil_scoped_release free;
    r.pending.reserve(r.columns.size());
    std::vector<Fill> fills;
    bool rates = false;
    for (const Column* c : r.columns) {
      r.pending.emplace_back(c, count);
      fills.push_back(fillOf(*c).fill);
      // The columns step and ax leave this false; adding pv makes it true for the whole motion.
      rates = rates || fillOf(*c).rate;
    }
    MotionParts parts;
    parts.withRates = rates;
    parts.part = [&](const Position* positions, std::size_t n) {
      // The step of a run's first position is its row in the arrays. Runs can therefore arrive in
      // any order or from several threads without sharing a row, provided the steps within a run
      // follow one another.
      const auto first = static_cast<std::size_t>(positions[0].step);
      for (std::size_t c = 0; c < fills.size(); ++c) {
        // Each element takes 8 bytes, so a run that begins at step 16384 is written from byte
        // 131072 of each column.
        fills[c](positions, n, static_cast<char*>(r.pending[c].buffer()) + 8 * first);
      }
    };
    std::int64_t blocks = 0;
    parts.between = [&] {
      // Signals are looked at on the second, fourth, sixth call and so on, which lets a long solve
      // notice Ctrl+C at half the cost of looking every time.
      if (++blocks % 2 == 0) checkSignals();
    };
    const std::unique_ptr<WorkerPool> pool = poolFor(count);
    ParallelFor parallel;
    // Without a pool the function object stays empty, and that is how the solver is told to work
    // on this thread alone.
    if (pool) {
      parallel = [&](std::size_t tasks, const WorkerPool::Task& task) { pool->run(tasks, task); };
    }
    r.summary =
        analyseMotionInParts(r.report.linkage, r.report.facts, request.motion, parts, parallel);
    // A motion can end before its announced count: with 361 announced and 200 solved, the buffers
    // are cut to 200 rows. The minimum keeps the row count within what was allocated.
    r.rows = std::min(r.summary.positions, count);
    if (r.rows < count) {
      for (ColumnData& d : r.pending) d.shrink(r.rows);
    }
  }
  return result;
}

namespace {

// The points that positions() can give, by the names of the linkage's points.
enum class Moving { A, B, P };

// The object is turned into text first, then compared exactly, so "A1" is refused. The enum's
// value serves positions() as the index of the point's output slot.
Moving movingPoint(const py::handle& name) {
  const std::string text = py::str(name).cast<std::string>();
  if (text == "a1") return Moving::A;
  if (text == "b1") return Moving::B;
  if (text == "p1") return Moving::P;
  throw InputError{"positions: no point \"" + text + "\"; the points are a1,b1,p1"};
}

}  // namespace

// Only the places of the points are wanted, so memory goes to the points asked for and
// motionPoints fills it directly, without whole positions in between. Speed and acceleration are
// not arguments here; fixed values fill their places in the request.
py::tuple positions(const PyLinkage& l, const std::string& driver, const py::object& range,
                    double step, bool throughLimits, const py::object& points) {
  const MotionRequest request = motionFrom(driver, range, step, 1, 0, throughLimits);
  std::int64_t count = 0;
  const reports::AnalysisReport report = prepareReport(l, request, count);
  const MotionSteps steps = motionSteps(report.facts, request.motion);
  const auto rows = static_cast<py::ssize_t>(std::min(steps.count, count));
  // A Python string is itself a sequence of characters, so a lone name is wrapped as one item
  // instead of being taken apart.
  const std::vector<py::object> names =
      py::isinstance<py::str>(points) ? std::vector<py::object>{points} : itemsOf(points);
  if (names.empty()) throw InputError{"positions: no point asked; the points are a1,b1,p1"};
  std::vector<py::array_t<double>> arrays;
  std::array<Point*, 3> out{nullptr, nullptr, nullptr};
  for (const py::object& name : names) {
    py::array_t<double> a({rows, py::ssize_t{2}});
    Point*& slot = out[static_cast<std::size_t>(movingPoint(name))];
    // The first array asked for a point becomes the one that is solved into; a repeat leaves the
    // slot alone. The cast needs Point to be exactly two doubles, x then y, to match a row of the
    // array.
    if (!slot) slot = reinterpret_cast<Point*>(a.mutable_data());
    // This copies the handle, not the data, so the pointer kept in the slot stays valid.
    arrays.push_back(a);
  }
  {
    py::gil_scoped_release free;
    constexpr std::int64_t kRun = 1 << 14;
    // Rounds up so that a last, shorter run is counted: 40000 rows make 3 runs, the third covering
    // rows 32768 to 39999.
    const auto runs = static_cast<std::size_t>((rows + kRun - 1) / kRun);
    const Linkage& k = report.linkage;
    const auto solveRun = [&](std::size_t run) {
      const std::int64_t from = static_cast<std::int64_t>(run) * kRun;
      const std::int64_t to = std::min<std::int64_t>(from + kRun, rows);
      // A point that was not asked for stays null; for the others the pointer is moved to the
      // run's first row, so no two runs write the same memory.
      const auto at = [&](Point* p) { return p ? p + from : nullptr; };
      motionPoints(k, report.facts, request.motion, from, to, at(out[0]), at(out[1]), at(out[2]));
    };
    if (rows < kParallelPositions) {
      for (std::size_t run = 0; run < runs; ++run) solveRun(run);
    } else {
      onEveryCore(runs, 1, solveRun);
    }
  }
  // A point asked twice is copied from the first, solved now.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const Point* solved = out[static_cast<std::size_t>(movingPoint(names[i]))];
    // The first array of a point is the solved memory itself and is skipped; only a repeat has
    // other memory and needs the copy.
    if (reinterpret_cast<const Point*>(arrays[i].data()) != solved) {
      std::memcpy(arrays[i].mutable_data(), solved, static_cast<std::size_t>(rows) * sizeof(Point));
    }
  }
  py::tuple tuple(arrays.size());
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    // The arrays are locked only now, because mutable_data() above refuses an array that is not
    // writeable.
    arrays[i].attr("setflags")(py::arg("write") = false);
    tuple[i] = arrays[i];
  }
  return tuple;
}

}  // namespace torvek::python
