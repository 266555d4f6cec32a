// torvek.facts_many: the facts of many linkages given by their lengths, for a parameter study,
// in one call over every core. The facts that hold whatever the motion's range (the Grashof
// type, the limits, a crank-rocker's extremes, swing and time ratio, the transmission angle
// round the circuit) as NumPy arrays, one number a linkage, under the names of Linkage.facts
// and to its digits.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bindings.h"
#include "conversions.h"
#include "every_core.h"
#include "keywords.h"
#include "linkage.h"
#include "reports/fact_words.h"

namespace torvek::python {

using namespace torvek::analysis;
using namespace pybind11::literals;

namespace {

// Marks a fact that a linkage does not have. The rounding in factsRow passes over it, since it is
// not finite.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The number columns, in the order they are filled, under Linkage.facts's names.
constexpr const char* kNumbers[] = {"ground",
                                    "crank",
                                    "coupler",
                                    "rocker",
                                    "s_plus_l",
                                    "p_plus_q",
                                    "limit_counter_clockwise",
                                    "limit_clockwise",
                                    "circuit",
                                    "driver_range",
                                    "rocker_extreme_1_crank",
                                    "rocker_extreme_1_crank_travel",
                                    "rocker_extreme_1_rocker",
                                    "rocker_extreme_1_coupler",
                                    "rocker_extreme_2_crank",
                                    "rocker_extreme_2_crank_travel",
                                    "rocker_extreme_2_rocker",
                                    "rocker_extreme_2_coupler",
                                    "rocker_swing",
                                    "time_ratio",
                                    "faster_stroke_crank_travel",
                                    "slower_stroke_crank_travel",
                                    "circuit_transmission_smallest",
                                    "circuit_transmission_smallest_at_driver",
                                    "circuit_transmission_largest",
                                    "circuit_transmission_largest_at_driver",
                                    "circuit_transmission_worst_deviation"};
// The 27 names fall into blocks of 6, 4, 12 and 5, which factsRow fills by position. A name added
// or moved here needs the same change there, or every later column holds its neighbour's number.
constexpr std::size_t kNumberCount = std::size(kNumbers);
// The word columns.
constexpr const char* kWords[] = {"condition", "type", "barker", "shortest", "longest"};
constexpr std::size_t kWordCount = std::size(kWords);
constexpr std::size_t kWordWidth = 40;  // characters, more than the longest type

// The result of one linkage in plain C++ values, so that it can be filled without the GIL. The
// flags start false and the words empty, which is what a linkage that does not assemble keeps.
struct Row {
  double numbers[kNumberCount];
  std::string words[kWordCount];
  bool assembles = false, turnsFully = false;
};

// One linkage's facts; a row that does not close (or assemble with this driver) keeps NaN.
void factsRow(const LengthsInput& input, const Motion& motion, Row& row) {
  // Filled before anything can return, so that an early return or a skipped block leaves NaN and
  // not uninitialised numbers.
  std::fill(std::begin(row.numbers), std::end(row.numbers), kNone);
  const LinkageFromLengths made = linkageFromLengths(input);
  // The first test guards the other two, which dereference the linkage.
  if (!made.linkage || outOfRange(*made.linkage, motion) ||
      assemblyProblem(*made.linkage, motion.driver)) {
    return;
  }
  const Facts f = linkageFacts(*made.linkage, motion);
  const CircuitSummary circuit = circuitSummary(*made.linkage, f, motion);
  const Classification& c = f.classification;
  // Points to the start of the next block of columns. Each block must move it on by its full
  // width, even when it has nothing to write.
  double* n = row.numbers;
  const double lengths[] = {f.lengths.ground, f.lengths.crank,        f.lengths.coupler,
                            f.lengths.rocker, c.shortest + c.longest, c.others};
  n = std::copy(std::begin(lengths), std::end(lengths), n);
  // The test on the forward limit stands for both, so the two limits have to be set together. Here
  // n is at column 6: the limits go to columns 6 and 7 and the driver's range to 9, while the
  // circuit in column 8 is written with or without limits.
  if (f.forwardLimit) {
    n[0] = f.forwardLimit->driverAngle;
    n[1] = f.backwardLimit->driverAngle;
    n[3] = f.driverRangeDegrees;
  }
  n[2] = f.circuitDegrees;
  n += 4;
  if (f.crankRocker) {
    const CrankRockerFacts& k = *f.crankRocker;
    // Four numbers for each toggle. With two toggles that makes 8, and the 4 strokes below bring
    // the block to the 12 columns that the other branch skips.
    for (const RockerToggle& t : k.toggles) {
      const double toggle[] = {t.crankAngle, t.crankTravel, t.rockerAngle, t.couplerAngle};
      n = std::copy(std::begin(toggle), std::end(toggle), n);
    }
    // The strokes are indexed 0 and 1, so 1 - fasterStroke is the other one.
    const double strokes[] = {k.swingDegrees, k.timeRatio, k.strokeCrankTravel[k.fasterStroke],
                              k.strokeCrankTravel[1 - k.fasterStroke]};
    n = std::copy(std::begin(strokes), std::end(strokes), n);
  } else {
    // Steps over the crank-rocker's columns, from 10 to 22, so that the transmission angles land
    // in the last five columns either way.
    n += 12;
  }
  const double transmission[] = {
      circuit.smallestTransmission.angle, circuit.smallestTransmission.driverAngle,
      circuit.largestTransmission.angle, circuit.largestTransmission.driverAngle,
      circuit.worstTransmissionDeviation};
  std::copy(std::begin(transmission), std::end(transmission), n);
  // As Linkage.facts gives them: the 15 significant digits of the facts file, read back.
  for (double& v : row.numbers) {
    if (std::isfinite(v)) v = std::strtod(reports::numberText(v).c_str(), nullptr);
  }
  // In the order of kWords, since wordArray picks a word by its index.
  const std::string words[] = {reports::conditionName(c.condition), c.type, c.barker,
                               c.shortestLink, c.longestLink};
  std::copy(std::begin(words), std::end(words), row.words);
  row.assembles = true;
  row.turnsFully = f.driverTurnsFully;
}

// Builds a NumPy array of fixed-width text, which holds each character as a four-byte code point:
// an entry takes 40 * 4 = 160 bytes, and the word of row 2 starts at out[80]. Each byte of a word
// becomes one character, so the words have to be plain ASCII, and whatever passes kWordWidth is
// cut.
py::array wordArray(const std::vector<Row>& rows, std::size_t word) {
  const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows.size())};
  py::array a(py::dtype("<U" + std::to_string(kWordWidth)), shape);
  auto* out = static_cast<std::uint32_t*>(a.mutable_data());
  // NumPy takes trailing zeros as padding, so a word shorter than the width ends where its letters
  // do.
  std::memset(out, 0, rows.size() * kWordWidth * 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& w = rows[i].words[word];
    for (std::size_t k = 0; k < w.size() && k < kWordWidth; ++k) {
      // Through unsigned char, since a negative char would widen to a huge code point.
      out[i * kWordWidth + k] = static_cast<unsigned char>(w[k]);
    }
  }
  return a;
}

// Reads and checks all the arguments first, then computes the rows with the GIL released, and
// makes the Python arrays once it is held again. One motion and one assembly serve all the
// linkages; only the lengths and, if given as an array, the crank angles differ.
py::dict factsMany(const py::object& lengths, const py::object& crankAngle,
                   const std::string& assembly, const std::string& driver, double step) {
  const auto row = [](const char* keyword) -> const options::OptionDescription& {
    return keywordRow("Linkage.from_lengths", keyword);
  };
  const MotionRequest request = motionFrom(driver, py::none(), step, 1, 0, false);
  // Called only for its refusal of an unknown word; the index it returns is not used.
  wordFrom(row("assembly"), assembly);
  const Assembly form = torvek::options::parseAssembly(row("assembly").name, assembly);
  const auto table =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(lengths);
  // ensure returns an empty handle instead of raising when the value does not convert, so that is
  // tested before the shape is read.
  if (!table || table.ndim() != 2 || table.shape(1) != 4) {
    throw InputError{"facts_many: lengths must be an array of rows GROUND,CRANK,COUPLER,ROCKER"};
  }
  const auto count = static_cast<std::size_t>(table.shape(0));
  const auto angles =
      py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(crankAngle);
  // A single number becomes an array of no dimensions. A list of one angle has one dimension, so
  // it is accepted only when there is exactly one row of lengths.
  if (!angles || !(angles.ndim() == 0 ||
                   (angles.ndim() == 1 && static_cast<std::size_t>(angles.shape(0)) == count))) {
    throw InputError{"facts_many: crank_angle must be a number or one for each row of lengths"};
  }
  // Plain pointers, taken while the GIL is held, for the threads to read. The arrays own the
  // memory and stay in scope until the work is done; being contiguous in C order, they have row i
  // at l[4 * i].
  const double* l = table.data();
  const double* a = angles.data();
  const bool oneAngle = angles.ndim() == 0;
  // Given its full size before the threads start, so that each item writes its own element and no
  // lock is needed.
  std::vector<Row> rows(count);
  {
    py::gil_scoped_release free;
    // The work is shared out 256 rows at a time: 1000 rows make 4 chunks, the last of 232, and so
    // at most 3 threads beside the calling one. The lambda runs without the GIL and must not touch
    // a Python object.
    onEveryCore(count, 256, [&](std::size_t i) {
      LengthsInput input;
      input.lengths = {l[4 * i], l[4 * i + 1], l[4 * i + 2], l[4 * i + 3]};
      input.crankAngle = oneAngle ? a[0] : a[i];
      input.assembly = form;
      factsRow(input, request.motion, rows[i]);
    });
  }
  py::dict out;
  py::array_t<bool> assembles(static_cast<py::ssize_t>(count));
  py::array_t<bool> turns(static_cast<py::ssize_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    assembles.mutable_data()[i] = rows[i].assembles;
    turns.mutable_data()[i] = rows[i].turnsFully;
  }
  out["assembles"] = assembles;
  out["driver_turns_fully"] = turns;
  // Turns the rows into columns, one new array for each name.
  for (std::size_t c = 0; c < kNumberCount; ++c) {
    py::array_t<double> column(static_cast<py::ssize_t>(count));
    for (std::size_t i = 0; i < count; ++i) column.mutable_data()[i] = rows[i].numbers[c];
    out[kNumbers[c]] = column;
  }
  for (std::size_t w = 0; w < kWordCount; ++w) out[kWords[w]] = wordArray(rows, w);
  return out;
}

}  // namespace

// The defaults for the angle, the assembly, the driver and the step pass through the same checks
// as values given in the call.
void bindFactsMany(py::module_& m) {
  m.def("facts_many", &factsMany, "lengths"_a, "crank_angle"_a = 0.0, "assembly"_a = "open",
        "driver"_a = "crank", "step"_a = 1.0,
        R"(The facts of many linkages at once, for a parameter study: lengths is an array of
rows (ground, crank, coupler, rocker), each closed as Linkage.from_lengths closes it at
crank_angle (one number, or one per row) in the given assembly, and driven by `driver`
(the sign of `step` is the direction of turning, which orders a crank-rocker's extremes).

Returns a dict of NumPy arrays, one entry a linkage, under the names of Linkage.facts: the
facts that hold whatever the motion's range (lengths, Grashof's condition and type, Barker's
class, the limits, the circuit, a crank-rocker's rocker extremes, swing, time ratio and
strokes, the transmission angle's extremes round the circuit), to the 15 digits of facts(), NaN
where a linkage has no such fact; "assembles" is False for the rows whose lengths do not close there (all NaN). Runs on
every core with the GIL released.)");
}

}  // namespace torvek::python
