// The binder of torvek.Result: the columns of one analysed motion and the command's writers.
#include <pybind11/pybind11.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "bindings.h"
#include "conversions.h"
#include "keywords.h"
#include "reports/report_writers.h"
#include "result.h"

namespace torvek::python {

using options::AnalyseArguments;
using options::checkOptionValue;
using options::OptionRow;
using reports::Column;
using reports::ColumnKind;
using reports::ColumnList;
using reports::columnNames;
using reports::defaultColumns;
using reports::makeChartsWriter;
using reports::makeFactsCsvWriter;
using reports::makeSvgWriter;

using namespace torvek::analysis;
using namespace pybind11::literals;

namespace {

// Keeps the columns of one analysed motion in memory mapped straight from the system and hands
// them to Python as NumPy arrays without copying. A column's pages start in a ColumnData, may be
// cut down to the rows really filled, and pass to a capsule when Python first asks for the name;
// from then on the cached array answers. The text and file outputs take another path: a MakeWriter
// is built from the chosen columns, and the report is fed through it, for a file with the GIL
// released. Column choices from Python go through the same option row as the command line.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Rounds up to whole 4096-byte pages, with one page as the least, since mmap refuses a length of
// zero. For 1000 values of 8 bytes, 8000 + 4095 = 12095, and clearing the low 12 bits leaves 8192.
// The rounded size is returned with the pointer because munmap and shrink work from it.
ColumnMemory mapColumn(std::size_t bytes) {
  bytes = std::max<std::size_t>((bytes + 4095) & ~std::size_t{4095}, 4096);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Only a hint, so its result is ignored: if the kernel declines, the mapping works with ordinary
  // pages. At 8 bytes a value the threshold is reached at 262144 rows.
  if (bytes >= kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);
  return {p, bytes};
}

// Resetting the record makes a second call harmless, and an already emptied record is skipped by
// the null test.
void unmapColumn(ColumnMemory& m) {
  if (m.start) ::munmap(m.start, m.bytes);
  m = {};
}

}  // namespace

// The count is raised to at least 1 before the cast, as a negative count would turn into a huge
// unsigned size. Both column kinds use 8 bytes a value, so the size does not depend on the kind.
ColumnData::ColumnData(const Column* c, std::int64_t count) : column(c) {
  memory = mapColumn(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)) * 8);
}

// Does nothing for a column that was released, because release leaves the record empty and the
// capsule then owns the pages.
ColumnData::~ColumnData() {
  unmapColumn(memory);
}

// Gives the unused tail back to the system in place, so pointers into the kept rows stay valid.
// With room for 100000 rows (802816 bytes mapped) and 1000 rows kept, 8192 bytes stay and 794624
// are unmapped. It must run before release, which takes the record away.
void ColumnData::shrink(std::int64_t rows) {
  const std::size_t keep =
      std::max<std::size_t>((static_cast<std::size_t>(rows) * 8 + 4095) & ~std::size_t{4095}, 4096);
  // Equal sizes must skip the call, since munmap with length zero fails; a larger row count cannot
  // grow the mapping.
  if (keep < memory.bytes) {
    ::munmap(static_cast<char*>(memory.start) + keep, memory.bytes - keep);
    memory.bytes = keep;
  }
}

// Moves ownership of the pages from this object to the returned array. The record goes to the heap
// because the capsule's deleter gets a single pointer but munmap needs the size as well. The pages
// therefore live until the last array or view on them is gone, even if the Result dies first.
py::array ColumnData::release(std::int64_t rows) {
  auto* owned = new ColumnMemory(std::exchange(memory, {}));
  py::capsule free(owned, [](void* m) {
    auto* memory = static_cast<ColumnMemory*>(m);
    unmapColumn(*memory);
    delete memory;
  });
  // Passing the capsule as the base makes NumPy refer to the mapped pages; without a base,
  // pybind11 would copy the data. The element type has to follow the column's kind, as the same 8
  // bytes read as the other type would give nonsense.
  py::array a =
      column->kind == ColumnKind::Integer
          ? py::array(
                py::array_t<std::int64_t>(rows, static_cast<std::int64_t*>(owned->start), free))
          : py::array(py::array_t<double>(rows, static_cast<double*>(owned->start), free));
  // Result::get hands the same array to each caller, so a write by one would change what the
  // others see.
  a.attr("setflags")("write"_a = false);
  return a;
}

// The path is read while the GIL is still held; making the writer and feeding it run without it,
// so a MakeWriter must not touch Python objects. Locals are destroyed in reverse order: the writer
// goes first, then the GIL is taken back, then the stream closes.
void Result::write(MakeWriter make, const py::object& path, torvek::OutputKind kind) const {
  writeOutput(pathText(path), kind, [&](torvek::OutputFile& file) {
    torvek::OutputFileStream out(file);
    py::gil_scoped_release free;
    auto writer = make(out);
    feed(report, *writer);
  });
}

// Looks in the cache first, so a column is released at most once and repeated lookups give the
// same array object. The name is cached right after the release, because the pending entry has no
// memory left to serve a second request.
py::array Result::get(const std::string& name) {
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

// None gives the default columns, a string is taken as it is, and another iterable is joined with
// commas, so ["a", "b"] is read as "a,b". Both forms then meet the same checks.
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
  // Read by the row of --columns, as the command reads it.
  const OptionRow<AnalyseArguments>& row = analyseRow("Result.to_csv", "columns");
  // A scratch set of arguments: the row's setter needs somewhere to write, and only the columns
  // are taken back.
  AnalyseArguments read;
  row.set(read, checkOptionValue(row.description.value, row.description.name, text));
  return read.options.columns;
}

namespace {

// The list is captured by value because the returned closure runs after this function's parameter
// is gone.
MakeWriter csvWriter(ColumnList columns) {
  return [columns](std::ostream& out) { return makeCsvWriter(out, columns); };
}
MakeWriter jsonWriter(ColumnList columns) {
  return [columns](std::ostream& out) { return makeJsonWriter(out, columns); };
}

}  // namespace

void bindResult(py::module_& m) {
  py::class_<Result, std::shared_ptr<Result>>(m, "Result", R"(One analysed motion.

Its columns are NumPy arrays named as in the command's CSV header (result["rocker_w"],
result.columns); a column that has no value at a position (the instant centre when the crank
and rocker are parallel) holds NaN there. The arrays are read-only and made on first use.)")
      .def_property_readonly(
          "columns",
          [](const Result& r) {
            // Built from the names alone, so listing the columns creates no arrays.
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
             // Iteration gives names, as with a dict, while len() gives the number of positions,
             // so the two counts differ in general. The iterator keeps the temporary list alive.
             return py::iter(names);
           })
      .def(
          "to_csv",
          [](const Result& r, const py::object& path, const py::object& columns) -> py::object {
            // The columns are settled before the path is looked at, so an error in them is raised
            // before an output file is opened.
            const MakeWriter writer = csvWriter(r.columnsOr(columns));
            if (path.is_none()) return py::str(r.text(writer));
            r.write(writer, path, torvek::OutputKind::File);
            return py::none();
          },
          "path"_a = py::none(), "columns"_a = py::none(),
          R"(The CSV that `torvek analyse --format csv` writes for this motion, byte for byte,
written to the file at path, or returned as text without one. columns: the columns and their
order, as --columns takes them (a list of names, or "NAME,NAME,..."); by default those of the
result (every one, unless analyse() was given columns).)")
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
            const MakeWriter writer = jsonWriter(r.columnsOr(columns));
            if (path.is_none()) return py::str(r.text(writer));
            r.write(writer, path, torvek::OutputKind::File);
            return py::none();
          },
          "path"_a = py::none(), "columns"_a = py::none(),
          "The JSON that `torvek analyse --format json` writes for this motion, as text or to a "
          "file.")
      .def(
          "to",
          [](const Result& r, const std::string& format, const py::object& path,
             const py::object& columns) -> py::object {
            const reports::Format& f = formatFor(format, reports::kPositions | reports::kFacts);
            const ColumnList chosen = r.columnsOr(columns);
            // The format is captured by reference and the columns by copy; the closure is used
            // only within this call, while text or write runs.
            const MakeWriter writer = [&f, chosen](std::ostream& out) {
              return f.analysis(out, chosen);
            };
            if (path.is_none()) return py::str(r.text(writer));
            r.write(writer, path,
                    f.whole ? torvek::OutputKind::WholeFile : torvek::OutputKind::File);
            return py::none();
          },
          "format"_a, "path"_a = py::none(), "columns"_a = py::none(),
          R"(This motion in a format by its name, as `torvek analyse` writes it: "table", "csv"
or "json" (as --format), "facts" (--facts), "plot" (--plot), "charts" (--charts), "dxf"
(--dxf), and every other format of the command. Written to the file at path, or returned as
text without one. columns: the columns of a table, CSV or JSON, as in to_csv. Raises
ValueError for a name that is no format of an analysis.)")
      .def(
          "facts_csv", [](const Result& r) { return r.text(&makeFactsCsvWriter); },
          "The facts file that `torvek analyse --facts FILE` writes for this motion, as text.")
      .def(
          "to_pandas",
          [](Result& r) {
            py::object pandas = py::module_::import("pandas");
            py::dict data;
            // Going through get fills the same cache that indexing uses, and the dict keeps
            // insertion order, so the frame's columns follow the CSV header.
            for (const Column* c : r.columns) data[c->name] = r.get(c->name);
            return pandas.attr("DataFrame")(data);
          },
          "The columns as a pandas DataFrame (needs pandas).")
      .def_property_readonly(
          "facts", [](const Result& r) { return factsOf(r.report, r.summary); },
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
}

}  // namespace torvek::python
