// The Python module `torvek`: the analysis core, its writers and the linkage file, for Python.
// Nothing is computed here that the cores do not compute: the arrays are the core's positions,
// the CSV and the plot are the command's writers, the file is the command's linkage file.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "base/shortest_text.h"
#include "options/option_values.h"
#include "platform/output_files.h"
#include "reports/columns.h"
#include "reports/linkage_file.h"
#include "reports/linkage_input.h"
#include "reports/report_writers.h"
#if TORVEK_HAVE_SYNTHESIS
#include <atomic>
#include <chrono>
#include <thread>

#include "reports/synthesis_writers.h"
#include "synthesis/expression.h"
#include "synthesis/synthesis.h"
#endif

namespace py = pybind11;
using namespace pybind11::literals;

namespace torvek::analysis {
namespace {

// Bad input, with the message the command gives for it (a ValueError in Python).
using InputError = torvek::OptionError;
// A linkage that does not assemble in its first position (torvek.CannotAssemble).
struct AssemblyError {
  std::string message;
};

// How often long work looks for Ctrl+C (and any other pending signal): every this many rows.
constexpr std::int64_t kSignalCheckRows = 1 << 15;

// With the GIL released: takes it back for a moment and raises what a signal handler raised.
void checkSignals() {
  py::gil_scoped_acquire hold;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// The items of a sequence, each held for as long as it is read. A sequence may make an item
// only when it is asked for it (a NumPy array makes a new object for each row and number), so
// a borrowed handle to an item would outlive the item.
std::vector<py::object> itemsOf(const py::handle& value) {
  const auto sequence = value.cast<py::sequence>();
  const py::ssize_t count = static_cast<py::ssize_t>(py::len(sequence));
  std::vector<py::object> items;
  items.reserve(static_cast<std::size_t>(count));
  for (py::ssize_t i = 0; i < count; ++i) items.emplace_back(sequence[i]);
  return items;
}

// A sequence of numbers as the command line would give it ("1,2,3"), for messages that quote
// the option's text; anything else as Python shows it.
std::string givenSequence(const py::handle& value) {
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value)) {
    return py::repr(value).cast<std::string>();
  }
  std::string text = "\"";
  bool first = true;
  for (const py::object& item : itemsOf(value)) {
    if (!first) text += ",";
    text += py::str(item).cast<std::string>();
    first = false;
  }
  return text + "\"";
}

// A number as the user gave it, for messages that quote the option's text.
std::string givenText(double value) {
  return py::str(py::float_(value)).cast<std::string>();
}

double finite(const char* option, double value) {
  if (!std::isfinite(value)) {
    throw InputError{std::string(option) + " \"" + givenText(value) + "\" is not a finite number"};
  }
  return value;
}

Point pointFrom(const char* option, const py::handle& value) {
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) ||
      py::len(value) != 2) {
    throw InputError{std::string(option) + " wants two numbers X,Y, not " + givenSequence(value)};
  }
  const std::vector<py::object> xy = itemsOf(value);
  double c[2];
  for (int i = 0; i < 2; ++i) {
    try {
      c[i] = py::float_(xy[i]).cast<double>();
    } catch (const py::error_already_set&) {
      throw InputError{std::string(option) + " wants two numbers X,Y, not " + givenSequence(value)};
    }
    finite(option, c[i]);
  }
  return {c[0], c[1]};
}

py::tuple tupleOf(Point p) {
  return py::make_tuple(p.x, p.y);
}

// ---- the linkage -------------------------------------------------------------------------

// A linkage in its first position, kept as the document of its linkage file so that what was
// loaded is saved again whole (name, notes, unit, motion), and as the points it stands for.
struct PyLinkage {
  LinkageDocument document;
  Linkage resolved;

  const Linkage& points() const { return resolved; }
  bool couplerPointGiven() const { return document.couplerPoint.form != CouplerPointForm::Middle; }
};

// The document's first position as points, as the command finds it: a linkage given by its
// lengths is closed by the core (CannotAssemble when it cannot be).
PyLinkage resolve(LinkageDocument document) {
  FirstPosition first = firstPositionOf(document);
  if (!first.linkage) throw AssemblyError{first.problem};
  PyLinkage l;
  l.document = std::move(document);
  l.resolved = *first.linkage;
  return l;
}

PyLinkage makeLinkage(const py::object& a0, const py::object& a1, const py::object& b0,
                      const py::object& b1, const py::object& p1) {
  LinkageDocument d;
  d.points = {pointFrom("--a0", a0), pointFrom("--a1", a1), pointFrom("--b0", b0),
              pointFrom("--b1", b1)};
  if (!p1.is_none()) d.couplerPoint = {CouplerPointForm::Fixed, pointFrom("--p1", p1)};
  return resolve(std::move(d));
}

double numberFrom(const char* option, const py::handle& value) {
  double v = 0;
  bool number = !py::isinstance<py::str>(value);
  if (number) {
    try {
      v = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    } catch (const py::error_already_set&) {
      number = false;
    }
  }
  if (!number) {
    throw InputError{std::string(option) + " wants a number, not " +
                     py::repr(value).cast<std::string>()};
  }
  if (!std::isfinite(v)) {
    throw InputError{std::string(option) + " \"" + py::str(value).cast<std::string>() +
                     "\" is not a finite number"};
  }
  return v;
}

PyLinkage linkageFromLengthsGiven(const py::object& ground, const py::object& crank,
                                  const py::object& coupler, const py::object& rocker,
                                  const py::object& crankAngle, const std::string& assembly,
                                  const py::object& couplerPoint, const py::object& p1,
                                  const py::object& a0, const py::object& groundAngle) {
  LinkageDocument d;
  d.byLengths = true;
  const py::object given[] = {ground, crank, coupler, rocker};
  std::vector<double> lengths(4);
  std::string text;
  for (int n = 0; n < 4; ++n) {
    lengths[static_cast<std::size_t>(n)] = numberFrom("--lengths", given[n]);
    text += (n ? "," : "") + py::str(given[n]).cast<std::string>();
  }
  d.lengths.lengths = torvek::lengthsValue("--lengths", lengths, text);
  d.lengths.crankAngle = numberFrom("--crank-angle", crankAngle);
  d.lengths.assembly = torvek::parseAssembly("--assembly", assembly);
  d.lengths.a0 = pointFrom("--a0", a0);
  d.lengths.groundAngle = numberFrom("--ground-angle", groundAngle);
  if (!p1.is_none() && !couplerPoint.is_none()) {
    throw InputError{torvek::kTwoCouplerPoints};
  }
  if (!p1.is_none()) d.couplerPoint = {CouplerPointForm::Fixed, pointFrom("--p1", p1)};
  if (!couplerPoint.is_none()) {
    d.couplerPoint = {CouplerPointForm::Frame, pointFrom("--coupler-point", couplerPoint)};
  }
  return resolve(std::move(d));
}

std::string pathText(const py::object& path) {
  return py::str(py::module_::import("os").attr("fspath")(path));
}

PyLinkage loadLinkage(const py::object& path) {
  const std::string name = pathText(path);
  {
    // A file that cannot be opened at all is Python's own OSError (FileNotFoundError, ...).
    std::ifstream probe(name, std::ios::binary);
    if (!probe) {
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, name.c_str());
      throw py::error_already_set();
    }
  }
  try {
    return resolve(torvek::readLinkageFile(name));
  } catch (const torvek::LinkageInputError& e) {
    throw InputError{e.message};
  }
}

// Writes through the program's one output plan: checked before anything is written, a text
// file cut back to its last whole line and a whole file removed when the writing fails or is
// interrupted. `write` is given the file; an OutputError becomes an OSError.
template <typename Write>
void writeOutput(const std::string& path, torvek::OutputKind kind, Write write) {
  torvek::OutputPlan plan;
  plan.outputs.push_back({"path", path, kind});
  torvek::Outputs outputs = torvek::Outputs::open(plan);
  try {
    write(*outputs.file("path"));
    outputs.close();
  } catch (...) {
    outputs.flushWholeLines();
    throw;
  }
}

// ---- facts -------------------------------------------------------------------------------

void checkAssembles(const Linkage& linkage, Driver driver) {
  if (const auto problem = assemblyProblem(linkage, driver)) {
    throw AssemblyError{cannotAssembleMessage(*problem)};
  }
}

// One field of a CSV row of the facts file (quoted when it holds a comma or a quote).
std::string csvField(const std::string& line, std::size_t& at) {
  std::string field;
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size(); ++at) {
      if (line[at] == '"') {
        if (at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          ++at;
        } else {
          ++at;
          break;
        }
      } else {
        field += line[at];
      }
    }
  } else {
    const std::size_t comma = std::min(line.find(',', at), line.size());
    field = line.substr(at, comma - at);
    at = comma;
  }
  if (at < line.size() && line[at] == ',') ++at;
  return field;
}

bool isInteger(const std::string& text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The facts file that the command writes (`--facts`) as a dict, so that the names, the rows
// and the numbers are the command's own: a number with a unit as a float, a whole number
// without one as an int, yes and no as booleans, a list of steps as a list of ints, any other
// word as text.
py::dict factsFromCsv(const std::string& csv) {
  py::dict d;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // name,value,unit
  while (std::getline(lines, line)) {
    std::size_t at = 0;
    const std::string name = csvField(line, at);
    const std::string value = csvField(line, at);
    const std::string unit = csvField(line, at);
    py::object v;
    if (value == "yes" || value == "no") {
      v = py::bool_(value == "yes");
    } else if (name.size() > 6 && name.compare(name.size() - 6, 6, "_steps") == 0) {
      py::list steps;
      std::istringstream words(value);
      for (std::int64_t n; words >> n;) steps.append(n);
      v = steps;
    } else if (!value.empty() && unit.empty() && isInteger(value)) {
      v = py::int_(std::stoll(value));
    } else {
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      const bool numeric = !value.empty() && end == value.c_str() + value.size();
      v = numeric ? py::object(py::float_(number)) : py::object(py::str(value));
    }
    d[py::str(name)] = v;
  }
  return d;
}

// ---- the motion and its result -----------------------------------------------------------

struct MotionRequest {
  Motion motion;
  bool rangeGiven = false;
};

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

// A column's memory, mapped for it alone: the pages are the system's fresh zero pages, in huge
// pages where the system has them (a million rows are 8 MB a column, 28 columns: a few hundred
// page faults instead of tens of thousands), given back whole when the array goes.
struct ColumnMemory {
  void* start = nullptr;
  std::size_t bytes = 0;
};

constexpr std::size_t kHugePage = std::size_t{2} << 20;

ColumnMemory mapColumn(std::size_t bytes) {
  bytes = std::max<std::size_t>((bytes + 4095) & ~std::size_t{4095}, 4096);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  if (bytes >= kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);
  return {p, bytes};
}

void unmapColumn(ColumnMemory& m) {
  if (m.start) ::munmap(m.start, m.bytes);
  m = {};
}

// One column's numbers as the core gives them, handed to NumPy without a copy. The memory is
// mapped for every position announced but only touched as positions come: the pages that a
// stop at a limit leaves unused are never touched, and are given back when the run ends.
struct ColumnData {
  const Column* column = nullptr;
  ColumnMemory memory;  // double, or std::int64_t for an Integer column (both 8 bytes)
  ColumnData() = default;
  ColumnData(const Column* c, std::int64_t count) : column(c) {
    memory = mapColumn(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)) * 8);
  }
  ColumnData(ColumnData&& o) noexcept : column(o.column), memory(std::exchange(o.memory, {})) {}
  ColumnData& operator=(ColumnData&&) = delete;
  ~ColumnData() { unmapColumn(memory); }
  void* buffer() const { return memory.start; }
  void shrink(std::int64_t rows) {
    const std::size_t keep = std::max<std::size_t>(
        (static_cast<std::size_t>(rows) * 8 + 4095) & ~std::size_t{4095}, 4096);
    if (keep < memory.bytes) {
      ::munmap(static_cast<char*>(memory.start) + keep, memory.bytes - keep);
      memory.bytes = keep;
    }
  }
  // The memory as a read-only array of `rows` numbers that owns it from now on.
  py::array release(std::int64_t rows) {
    auto* owned = new ColumnMemory(std::exchange(memory, {}));
    py::capsule free(owned, [](void* m) {
      auto* memory = static_cast<ColumnMemory*>(m);
      unmapColumn(*memory);
      delete memory;
    });
    py::array a =
        column->kind == ColumnKind::Integer
            ? py::array(
                  py::array_t<std::int64_t>(rows, static_cast<std::int64_t*>(owned->start), free))
            : py::array(py::array_t<double>(rows, static_cast<double*>(owned->start), free));
    a.attr("setflags")("write"_a = false);
    return a;
  }
};

// The report of a motion, with the command's checks made in the command's order.
Report prepareReport(const PyLinkage& l, const MotionRequest& request, std::int64_t& count) {
  const Linkage linkage = l.points();
  checkAssembles(linkage, request.motion.driver);
  Report report{linkage, request.motion, linkageFacts(linkage, request.motion)};
  report.facts.couplerPointGiven = l.couplerPointGiven();
  report.lengthUnit = l.document.unit;
  count = positionCount(report.facts, request.motion);
  if (auto problem = torvek::positionCountProblem(request.motion.stepDegrees, count)) {
    throw InputError{std::move(*problem)};
  }
  return report;
}

// Runs the motion into a writer, as the command feeds it during its run.
Summary feed(const Report& report, ReportWriter& writer) {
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

using MakeWriter = std::function<std::unique_ptr<ReportWriter>(std::ostream&)>;

// The columns a table or CSV is to have, as --columns takes them: None for every column, the
// names as a list, or as the command's text (NAME,NAME,... or all).
ColumnList columnsFrom(const py::object& columns) {
  if (columns.is_none()) return defaultColumns();
  std::string text;
  if (py::isinstance<py::str>(columns)) {
    text = columns.cast<std::string>();
  } else {
    for (const py::object& name : itemsOf(columns)) {
      text += (text.empty() ? "" : ",") + py::str(name).cast<std::string>();
    }
  }
  if (text == "all") return defaultColumns();
  try {
    return parseColumnList(text);
  } catch (const std::invalid_argument& e) {
    throw InputError{"--columns: " + std::string(e.what())};
  }
}

MakeWriter csvWriter(ColumnList columns) {
  return [columns](std::ostream& out) { return makeCsvWriter(out, columns); };
}
MakeWriter jsonWriter(ColumnList columns) {
  return [columns](std::ostream& out) { return makeJsonWriter(out, columns); };
}

std::string writerText(const Report& report, MakeWriter make) {
  std::ostringstream out;
  {
    py::gil_scoped_release free;
    auto writer = make(out);
    feed(report, *writer);
  }
  return std::move(out).str();
}

// One analysed motion: the report the writers are given, every column, the summary. The
// columns are filled as the core hands over each position; the writers are fed by running the
// same motion again, which gives the same positions bit for bit (the core is a pure function
// of the linkage and the motion), so that nothing is kept twice.
struct Result {
  Report report;
  Summary summary;
  std::int64_t rows = 0;
  std::vector<ColumnData> pending;  // columns not yet handed to NumPy
  py::dict arrays;                  // the columns handed over, by name
  ColumnList columns = defaultColumns();

  std::string text(MakeWriter make) const { return writerText(report, make); }

  // Into the file at `path`, checked (or refused, as OSError) before the motion runs again.
  void write(MakeWriter make, const py::object& path, torvek::OutputKind kind) const {
    writeOutput(pathText(path), kind, [&](torvek::OutputFile& file) {
      torvek::OutputFileStream out(file);
      py::gil_scoped_release free;
      auto writer = make(out);
      feed(report, *writer);
    });
  }

  py::array get(const std::string& name) {
    if (arrays.contains(name)) return arrays[name.c_str()].cast<py::array>();
    for (ColumnData& c : pending) {
      if (name == c.column->name && c.buffer()) {
        py::array a = c.release(rows);
        arrays[name.c_str()] = a;
        return a;
      }
    }
    throw py::key_error("no column \"" + name + "\"; the columns are " + columnNames());
  }
};

std::shared_ptr<Result> analyse(const PyLinkage& l, const std::string& driver,
                                const py::object& range, double step, double speed,
                                double acceleration, bool throughLimits) {
  const MotionRequest request = motionFrom(driver, range, step, speed, acceleration, throughLimits);
  auto result = std::make_shared<Result>();
  Result& r = *result;
  std::int64_t count = 0;
  r.report = prepareReport(l, request, count);
  const Linkage& linkage = r.report.linkage;
  {
    py::gil_scoped_release free;
    r.pending.reserve(r.columns.size());
    for (const Column* c : r.columns) r.pending.emplace_back(c, count);
    std::vector<double*> numbers;
    std::vector<std::int64_t*> integers;
    std::vector<const Column*> numberColumns, integerColumns;
    for (ColumnData& d : r.pending) {
      if (d.column->kind == ColumnKind::Integer) {
        integers.push_back(static_cast<std::int64_t*>(d.buffer()));
        integerColumns.push_back(d.column);
      } else {
        numbers.push_back(static_cast<double*>(d.buffer()));
        numberColumns.push_back(d.column);
      }
    }
    const double missing = std::nan("");
    std::int64_t n = 0;
    r.summary = analyseMotion(linkage, r.report.facts, request.motion, [&](const Position& p) {
      if (n < count) {
        for (std::size_t c = 0; c < numberColumns.size(); ++c) {
          const Column& col = *numberColumns[c];
          numbers[c][n] = col.present && !col.present(p) ? missing : col.value(p);
        }
        for (std::size_t c = 0; c < integerColumns.size(); ++c) {
          integers[c][n] = static_cast<std::int64_t>(integerColumns[c]->value(p));
        }
      }
      if (++n % kSignalCheckRows == 0) checkSignals();
    });
    r.rows = std::min(n, count);
    if (r.rows < count) {
      for (ColumnData& d : r.pending) d.shrink(r.rows);
    }
  }
  return result;
}

#if TORVEK_HAVE_SYNTHESIS
// ---- synthesis ---------------------------------------------------------------------------

using synthesis::Candidate;

// A design: a Linkage (its first position at the first target, the coupler point P1, and the
// motion of its driver from the first target to the last, as the command saves it) with what
// the analysis found it does.
struct PyCandidate : PyLinkage {
  Candidate candidate;
};

PyCandidate candidateOf(const Candidate& c, std::size_t rank, const synthesis::Report& report) {
  // The command's own document of the design (src/reports/synthesis_writers.h).
  LinkageDocument d = synthesis::designDocument(c, rank, report);
  PyCandidate out;
  static_cast<PyLinkage&>(out) = resolve(std::move(d));
  out.candidate = c;
  return out;
}

// The candidates of one task, as the command shows them, with the command's writers.
struct Designs {
  synthesis::Report report;
  std::vector<PyCandidate> candidates;
};

// The command's choice of what is shown: defect-free designs (all with keep_defective), at
// most `keep`, in the core's ranking.
std::shared_ptr<Designs> shown(synthesis::Report report, int keep, bool keepDefective) {
  auto designs = std::make_shared<Designs>();
  std::vector<Candidate> kept;
  std::size_t defective = 0;
  for (Candidate& c : report.candidates) {
    defective += !c.defect.empty();
    if (c.defect.empty() || keepDefective) kept.push_back(std::move(c));
  }
  report.tried = report.candidates.size();
  report.defective = defective;
  if (kept.size() > static_cast<std::size_t>(keep)) kept.resize(static_cast<std::size_t>(keep));
  report.candidates = std::move(kept);
  for (std::size_t i = 0; i < report.candidates.size(); ++i) {
    designs->candidates.push_back(candidateOf(report.candidates[i], i + 1, report));
  }
  designs->report = std::move(report);
  return designs;
}

int countFrom(const char* option, const py::handle& value, int least, int most) {
  return torvek::countValue(option, numberFrom(option, value), py::str(value).cast<std::string>(),
                            least, most);
}

std::vector<double> numbersFrom(const char* option, const py::handle& value, std::size_t least,
                                std::size_t most, const char* form) {
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) ||
      py::len(value) < least || py::len(value) > most) {
    throw InputError{std::string(option) + " wants " + form + ", not " + givenSequence(value)};
  }
  std::vector<double> v;
  for (const py::object& item : itemsOf(value)) v.push_back(numberFrom(option, item));
  return v;
}

std::optional<Point> optionalPoint(const char* option, const py::object& value) {
  if (value.is_none()) return std::nullopt;
  return pointFrom(option, value);
}

std::shared_ptr<Designs> synthesiseMotionGiven(const py::object& poses, const py::object& a1,
                                               const py::object& b1, const py::object& a0,
                                               const py::object& b0, const py::object& keep,
                                               bool keepDefective) {
  std::vector<synthesis::Pose> list;
  for (const py::object& pose : itemsOf(poses)) {
    const auto v = numbersFrom("--pose", pose, 3, 3, "X,Y,DEG");
    list.push_back({{v[0], v[1]}, v[2]});
  }
  synthesis::MotionChoices choices;
  choices.a1 = optionalPoint("--a1", a1);
  choices.b1 = optionalPoint("--b1", b1);
  choices.a0 = optionalPoint("--a0", a0);
  choices.b0 = optionalPoint("--b0", b0);
  const int most = countFrom("--keep", keep, 1, 1000);
  synthesis::Report report;
  report.task = synthesis::Task::Motion;
  {
    py::gil_scoped_release free;
    synthesis::MotionResult r = synthesis::synthesiseMotion(list, choices);
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    report.motion = std::move(r);
    report.poses = list;
  }
  return shown(std::move(report), most, keepDefective);
}

std::shared_ptr<Designs> synthesiseFunctionGiven(
    const py::object& pairs, const py::object& function, const py::object& x,
    const py::object& inputRange, const py::object& outputRange, const py::object& inputStart,
    const py::object& outputStart, const py::object& points, const py::object& groundLength,
    const py::object& keep, bool keepDefective) {
  synthesis::FunctionTask task;
  const bool byFunction =
      !function.is_none() || !x.is_none() || !inputRange.is_none() || !outputRange.is_none();
  if (!pairs.is_none()) {
    for (const py::object& pair : itemsOf(pairs)) {
      const auto v = numbersFrom("--pair", pair, 2, 2, "IN,OUT in degrees");
      task.pairs.push_back({v[0], v[1]});
    }
  }
  if (byFunction && !task.pairs.empty()) {
    throw InputError{torvek::kPairsOrFunction};
  }
  if (byFunction) {
    const std::pair<const char*, const py::object*> needed[] = {{"--function", &function},
                                                                {"--x", &x},
                                                                {"--input-range", &inputRange},
                                                                {"--output-range", &outputRange}};
    for (const auto& [option, value] : needed) {
      if (value->is_none()) throw InputError{torvek::functionNeeds(option)};
    }
    const auto range = numbersFrom("--x", x, 2, 2, "X0,X1");
    task.x0 = range[0];
    task.x1 = range[1];
    task.inputRange = numberFrom("--input-range", inputRange);
    task.outputRange = numberFrom("--output-range", outputRange);
  } else if (!points.is_none() || !inputStart.is_none() || !outputStart.is_none()) {
    throw InputError{torvek::kOnlyWithFunction};
  }
  if (!inputStart.is_none()) task.inputStart = numberFrom("--input-start", inputStart);
  if (!outputStart.is_none()) task.outputStart = numberFrom("--output-start", outputStart);
  if (!points.is_none()) task.points = countFrom("--points", points, 3, 1000);
  if (!groundLength.is_none()) {
    task.groundLength =
        torvek::positiveValue("--ground-length", numberFrom("--ground-length", groundLength));
  }
  const int most = countFrom("--keep", keep, 1, 1000);
  if (byFunction) {
    if (py::isinstance<py::str>(function)) {
      // An expression in x, as the command's --function takes it.
      task.function = synthesis::compileExpression(function.cast<std::string>());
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
  synthesis::Report report;
  report.task = synthesis::Task::Function;
  {
    py::gil_scoped_release free;
    synthesis::FunctionResult r = synthesis::synthesiseFunction(task);
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    report.function = std::move(r);
  }
  return shown(std::move(report), most, keepDefective);
}

std::shared_ptr<Designs> synthesisePathGiven(const py::object& points, bool closed,
                                             const py::object& time, const py::object& threads,
                                             const py::object& seed, const py::object& keep,
                                             bool keepDefective) {
  synthesis::PathTask task;
  for (const py::object& point : itemsOf(points)) {
    const auto v = numbersFrom("--point", point, 2, 3, "X,Y or X,Y,DEG");
    synthesis::PathPoint p{{v[0], v[1]}, std::nullopt};
    if (v.size() == 3) p.crankDegrees = v[2];
    task.points.push_back(p);
  }
  task.closed = closed;
  task.seconds =
      torvek::secondsValue("--time", numberFrom("--time", time), py::str(time).cast<std::string>());
  if (!threads.is_none()) task.threads = countFrom("--threads", threads, 1, 1024);
  task.seed = static_cast<unsigned>(countFrom("--seed", seed, 0, 2147483647));
  task.keep = countFrom("--keep", keep, 1, 1000);
  std::atomic<bool> stop{false};
  task.stop = &stop;
  synthesis::Report report;
  report.task = synthesis::Task::Path;
  {
    // The search runs beside this thread, which looks for Ctrl+C (signals reach only the main
    // thread) and stops the search when one comes.
    py::gil_scoped_release free;
    synthesis::PathResult r;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::thread search([&] {
      try {
        r = synthesis::synthesisePath(task);
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
    });
    std::optional<py::error_already_set> interrupted;
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!interrupted) {
        py::gil_scoped_acquire hold;
        if (PyErr_CheckSignals() != 0) {
          interrupted.emplace();
          stop = true;
        }
      }
    }
    search.join();
    if (interrupted) throw *interrupted;
    if (failure) std::rethrow_exception(failure);
    report.method = r.method;
    report.candidates = std::move(r.candidates);
    report.points = task.points;
    report.path = std::move(r);
  }
  return shown(std::move(report), task.keep, keepDefective);
}

std::string reportText(const synthesis::Report& report,
                       void (*write)(std::ostream&, const synthesis::Report&)) {
  std::ostringstream out;
  write(out, report);
  return std::move(out).str();
}

py::list listOf(const std::vector<double>& values) {
  py::list l;
  for (double v : values) l.append(v);
  return l;
}
#endif

}  // namespace
}  // namespace torvek::analysis

using namespace torvek::analysis;

PYBIND11_MODULE(_torvek, m) {
  m.doc() =
      "The analysis core of TORVEK for Python: four-bar linkages analysed in double precision, "
      "the results as NumPy arrays, CSV and SVG as the `torvek analyse` command writes them.";
  m.attr("__version__") = TORVEK_VERSION;

  static py::exception<AssemblyError> cannotAssemble(m, "CannotAssemble", PyExc_ValueError);
  cannotAssemble.doc() =
      "The linkage cannot be assembled in its first position (with this driver): a link of no "
      "length, or a first position that is itself a limit of the driver. A ValueError.";
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const InputError& e) {
      PyErr_SetString(PyExc_ValueError, e.message.c_str());
    } catch (const AssemblyError& e) {
      PyErr_SetString(cannotAssemble.ptr(), e.message.c_str());
    } catch (const torvek::OutputError& e) {
      PyErr_SetString(PyExc_OSError, e.message.c_str());
#if TORVEK_HAVE_SYNTHESIS
    } catch (const torvek::synthesis::TaskError& e) {
      PyErr_SetString(PyExc_ValueError, e.message.c_str());
#endif
    }
  });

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
          "unit", [](const PyLinkage& l) { return l.document.unit; },
          [](PyLinkage& l, std::string v) {
            if (!v.empty() && !isUsableUnitName(v)) {
              throw InputError{
                  "--unit wants a short name (1 to 16 characters, none of , \" \\ < > &), not \"" +
                  v + "\""};
            }
            l.document.unit = std::move(v);
          },
          "The name of the length unit (\"\" when not given), shown in tables and plots.")
      .def(
          "lengths",
          [](const PyLinkage& l) {
            const Linkage k = l.points();
            auto distance = [](Point p, Point q) { return std::hypot(q.x - p.x, q.y - p.y); };
            py::dict d;
            d["ground"] = distance(k.a0, k.b0);
            d["crank"] = distance(k.a0, k.a1);
            d["coupler"] = distance(k.a1, k.b1);
            d["rocker"] = distance(k.b0, k.b1);
            return d;
          },
          "The link lengths: ground A0B0, crank A0A1, coupler A1B1, rocker B0B1.")
      .def(
          "facts",
          [](const PyLinkage& l, const std::string& driver, const py::object& range, double step,
             double speed, double acceleration, bool throughLimits) {
            const MotionRequest request =
                motionFrom(driver, range, step, speed, acceleration, throughLimits);
            std::int64_t count = 0;
            const Report report = prepareReport(l, request, count);
            return factsFromCsv(writerText(report, MakeWriter(&makeFactsCsvWriter)));
          },
          "driver"_a = "crank", "range"_a = py::none(), "step"_a = 1.0, "speed"_a = 1.0,
          "acceleration"_a = 0.0, "through_limits"_a = false,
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

The same positions as `torvek analyse` with the same options. Raises ValueError for bad input
and CannotAssemble for a linkage that cannot be assembled, with the command's messages. The
GIL is released while it runs; Ctrl+C interrupts it (KeyboardInterrupt).)")
      .def(
          "save",
          [](const PyLinkage& l, const py::object& path, const py::object& driver,
             const py::object& range, const py::object& step, const py::object& speed,
             const py::object& acceleration, const py::object& throughLimits) {
            // The kept motion, with what is given here over it (checked as analyse() checks).
            LinkageDocument d = l.document;
            const Motion& m = d.motion;
            const MotionRequest r =
                motionFrom(driver.is_none() ? driverName(m.driver) : driver.cast<std::string>(),
                           !range.is_none() ? range
                           : d.rangeGiven   ? py::object(py::float_(m.rangeDegrees))
                                            : py::object(py::none()),
                           step.is_none() ? m.stepDegrees : step.cast<double>(),
                           speed.is_none() ? m.speed : speed.cast<double>(),
                           acceleration.is_none() ? m.acceleration : acceleration.cast<double>(),
                           throughLimits.is_none() ? m.throughLimits : throughLimits.cast<bool>());
            d.motion = r.motion;
            d.rangeGiven = r.rangeGiven;
            if (!d.rangeGiven) d.motion.rangeDegrees = Motion{}.rangeDegrees;
            const std::string text = writeLinkageDocument(d);
            writeOutput(pathText(path), torvek::OutputKind::WholeFile,
                        [&](torvek::OutputFile& file) { file.write(text); });
          },
          "path"_a, py::kw_only(), "driver"_a = py::none(), "range"_a = py::none(),
          "step"_a = py::none(), "speed"_a = py::none(), "acceleration"_a = py::none(),
          "through_limits"_a = py::none(),
          R"(Writes the linkage file (JSON) that `torvek analyse FILE` and torvek.load read: the
first position as it was given (points, or lengths with the points they came out as), the
coupler point, name, notes, unit and the motion. The motion is the one kept with the linkage
(the file's, or the command's defaults), with the keywords given here (those of analyse())
over it. The file is written whole or not at all.)")
      .def_property_readonly(
          "motion",
          [](const PyLinkage& l) {
            const Motion& m = l.document.motion;
            py::dict d;
            d["driver"] = driverName(m.driver);
            d["range"] =
                l.document.rangeGiven ? py::object(py::float_(m.rangeDegrees)) : py::none();
            d["step"] = m.stepDegrees;
            d["speed"] = m.speed;
            d["acceleration"] = m.acceleration;
            d["through_limits"] = m.throughLimits;
            return d;
          },
          "The motion kept in the linkage file, as keyword arguments of analyse().")
      .def("__repr__", [](const PyLinkage& l) {
        const Linkage k = l.points();
        auto p = [](Point q) { return "(" + givenText(q.x) + ", " + givenText(q.y) + ")"; };
        std::string s = "torvek.Linkage(a0=" + p(k.a0) + ", a1=" + p(k.a1) + ", b0=" + p(k.b0) +
                        ", b1=" + p(k.b1);
        if (l.couplerPointGiven()) s += ", p1=" + p(k.p1);
        return s + ")";
      });

  py::class_<Result, std::shared_ptr<Result>>(m, "Result", R"(One analysed motion.

Its columns are NumPy arrays named as in the command's CSV header (result["rocker_w"],
result.columns); a column that has no value at a position (the instant centre when the crank
and rocker are parallel) holds NaN there. The arrays are read-only and made on first use.)")
      .def_property_readonly(
          "columns",
          [](const Result& r) {
            py::list names;
            for (const Column* c : r.columns) names.append(c->name);
            return names;
          },
          "The column names, in the order of the CSV header.")
      .def("__getitem__", &Result::get, "name"_a, "The column of this name as a NumPy array.")
      .def("__len__", [](const Result& r) { return r.rows; })
      .def("__contains__",
           [](const Result& r, const std::string& name) {
             for (const Column* c : r.columns) {
               if (name == c->name) return true;
             }
             return false;
           })
      .def("__iter__",
           [](const Result& r) {
             py::list names;
             for (const Column* c : r.columns) names.append(c->name);
             return py::iter(names);
           })
      .def(
          "to_csv",
          [](const Result& r, const py::object& path, const py::object& columns) -> py::object {
            const MakeWriter writer = csvWriter(columnsFrom(columns));
            if (path.is_none()) return py::str(r.text(writer));
            r.write(writer, path, torvek::OutputKind::File);
            return py::none();
          },
          "path"_a = py::none(), "columns"_a = py::none(),
          R"(The CSV that `torvek analyse --format csv` writes for this motion, byte for byte,
written to the file at path, or returned as text without one. columns: the columns and their
order, as --columns takes them (a list of names, or "NAME,NAME,..."); every one by default.)")
      .def(
          "plot_svg",
          [](const Result& r, const py::object& path) -> py::object {
            if (path.is_none()) return py::str(r.text(&makeSvgWriter));
            r.write(&makeSvgWriter, path, torvek::OutputKind::WholeFile);
            return py::none();
          },
          "path"_a = py::none(),
          R"(The plot as `torvek analyse --plot FILE.svg` draws it (coupler curve, both centrodes,
the linkage and its limits), as SVG text, or written to the file at path.)")
      .def(
          "charts_svg",
          [](const Result& r, const py::object& path) -> py::object {
            if (path.is_none()) return py::str(r.text(&makeChartsWriter));
            r.write(&makeChartsWriter, path, torvek::OutputKind::WholeFile);
            return py::none();
          },
          "path"_a = py::none(),
          R"(The charts as `torvek analyse --charts FILE.svg` draws them (the quantities against
the driver's travel, a panel each), as SVG text, or written to the file at path.)")
      .def(
          "to_json",
          [](const Result& r, const py::object& path, const py::object& columns) -> py::object {
            const MakeWriter writer = jsonWriter(columnsFrom(columns));
            if (path.is_none()) return py::str(r.text(writer));
            r.write(writer, path, torvek::OutputKind::File);
            return py::none();
          },
          "path"_a = py::none(), "columns"_a = py::none(),
          "The JSON that `torvek analyse --format json` writes for this motion, as text or to a "
          "file.")
      .def(
          "facts_csv", [](const Result& r) { return r.text(&makeFactsCsvWriter); },
          "The facts file that `torvek analyse --facts FILE` writes for this motion, as text.")
      .def(
          "to_pandas",
          [](Result& r) {
            py::object pandas = py::module_::import("pandas");
            py::dict data;
            for (const Column* c : r.columns) data[c->name] = r.get(c->name);
            return pandas.attr("DataFrame")(data);
          },
          "The columns as a pandas DataFrame (needs pandas).")
      .def_property_readonly(
          "facts",
          [](const Result& r) { return factsFromCsv(r.text(MakeWriter(&makeFactsCsvWriter))); },
          "The linkage's facts and the motion's summary, as the command's facts file names "
          "them.")
      .def_property_readonly(
          "stop",
          [](const Result& r) -> py::object {
            if (!r.summary.stop) return py::none();
            const Stop& s = *r.summary.stop;
            py::dict d;
            d["step"] = s.step;
            d["step_angle"] = s.stepAngle;
            d["limit_angle"] = s.limitAngle;
            d["message"] = stopSentence(r.report, s);
            return d;
          },
          "None when the motion ran its whole range; else where it stopped before a limit.")
      .def("__repr__", [](const Result& r) {
        return "<torvek.Result: " + std::to_string(r.rows) + " positions, " +
               driverName(r.report.motion.driver) + " driven>";
      });

#if TORVEK_HAVE_SYNTHESIS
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
            if (c.candidate.defect.empty()) return py::none();
            return py::str(c.candidate.defect);
          },
          "None, or the defect the analysis found (\"order defect\", \"branch defect\", ...).")
      .def_property_readonly(
          "origin", [](const PyCandidate& c) { return c.candidate.origin; },
          "How the design was found, in words.")
      .def("__repr__", [](const PyCandidate& c) {
        return "<torvek.Candidate " + std::string(driverName(c.candidate.driver)) + " driven, " +
               c.candidate.grashof + ", error " +
               torvek::synthesis::shortNumber(c.candidate.error) +
               (c.candidate.defect.empty() ? "" : ", " + c.candidate.defect) + ">";
      });

  py::class_<Designs, std::shared_ptr<Designs>>(m, "Designs", R"(The candidates of a task, best
first (defect-free ones first, then by error, then by transmission angle), as the command
shows them: a sequence of Candidate.)")
      .def("__len__", [](const Designs& d) { return d.candidates.size(); })
      .def(
          "__getitem__",
          [](const Designs& d, py::ssize_t i) {
            const auto n = static_cast<py::ssize_t>(d.candidates.size());
            if (i < 0) i += n;
            if (i < 0 || i >= n) throw py::index_error("candidate index out of range");
            return d.candidates[static_cast<std::size_t>(i)];
          },
          "i"_a)
      .def(
          "__iter__",
          [](const Designs& d) {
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
      .def(
          "to_csv",
          [](const Designs& d, const py::object& path) -> py::object {
            const std::string text = reportText(d.report, &torvek::synthesis::writeCsv);
            if (path.is_none()) return py::str(text);
            writeOutput(pathText(path), torvek::OutputKind::File,
                        [&](torvek::OutputFile& file) { file.write(text); });
            return py::none();
          },
          "path"_a = py::none(),
          "The candidates as `torvek synthesise ... --format csv` writes them, as text or to a "
          "file.")
      .def(
          "plot_svg",
          [](const Designs& d) { return reportText(d.report, &torvek::synthesis::writeSvg); },
          "The targets and each candidate at them, as `torvek synthesise ... --plot` draws them.")
      .def("__repr__", [](const Designs& d) {
        return "<torvek.Designs: " + std::to_string(d.candidates.size()) + " candidates, " +
               d.report.method + ">";
      });

  py::module_ synthesise = m.def_submodule(
      "synthesise", "Four-bars designed from their task, every design checked by the analysis.");
  synthesise.def("motion", &synthesiseMotionGiven, "poses"_a, py::kw_only(), "a1"_a = py::none(),
                 "b1"_a = py::none(), "a0"_a = py::none(), "b0"_a = py::none(), "keep"_a = 10,
                 "keep_defective"_a = false,
                 R"(A four-bar whose coupler passes through 2 to 5 poses, each (x, y, degrees): a
point of the coupler and the direction of a line on it. With 2 or 3 poses the moving pivots a1
and b1 (in the first pose), or the fixed pivots a0 and b0, may be chosen. As
`torvek synthesise motion --pose X,Y,DEG ...`; returns Designs.)");
  synthesise.def("function", &synthesiseFunctionGiven, "pairs"_a = py::none(), py::kw_only(),
                 "function"_a = py::none(), "x"_a = py::none(), "input_range"_a = py::none(),
                 "output_range"_a = py::none(), "input_start"_a = py::none(),
                 "output_start"_a = py::none(), "points"_a = py::none(),
                 "ground_length"_a = py::none(), "keep"_a = 10, "keep_defective"_a = false,
                 R"(A four-bar whose follower's angle is a function of the crank's: the precision
pairs (input, output) in degrees from the ground line, or a function of x over x=(x0, x1),
mapped onto the crank's input_range (from input_start) and the follower's output_range (from
output_start) at `points` Chebyshev-spaced precision points. The function is an expression in
x as the command takes it, such as log10(x), or a Python callable. As
`torvek synthesise function ...`; returns Designs.)");
  synthesise.def("path", &synthesisePathGiven, "points"_a, py::kw_only(), "closed"_a = false,
                 "time"_a = 3.0, "threads"_a = py::none(), "seed"_a = 1, "keep"_a = 10,
                 "keep_defective"_a = false,
                 R"(A four-bar whose coupler point passes through 3 or more points, each (x, y) or
(x, y, crank degrees) for a timed path; closed: the path closes and the crank turns fully. The
search takes at most `time` seconds on `threads` threads (every core by default) from `seed`,
and ends early once `keep` exact designs are found; Ctrl+C stops it (KeyboardInterrupt). As
`torvek synthesise path --point X,Y ...`; returns Designs.)");
#endif

  m.def("load", &loadLinkage, "path"_a,
        R"(Reads a linkage file (JSON, as Linkage.save and `torvek analyse --save` write it).

Raises ValueError naming the file, line and field when the file is wrong, OSError when it
cannot be read.)");
}
