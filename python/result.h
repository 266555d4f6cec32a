// torvek.Result: one analysed motion, its columns as NumPy arrays over memory of their own.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linkage.h"
#include "platform/output_files.h"
#include "reports/columns.h"

namespace torvek::python {

// A column's memory, mapped for it alone: the pages are the system's fresh zero pages, in huge
// pages where the system has them (a million rows are 8 MB a column, 28 columns: a few hundred
// page faults instead of tens of thousands), given back whole when the array goes.
struct ColumnMemory {
  void* start = nullptr;
  std::size_t bytes = 0;
};

// The columns a table, CSV or the arrays are to have, as --columns takes them: None for every
// column, the names as a list, or as the command's text (NAME,NAME,... or all).
reports::ColumnList columnsFrom(const py::object& columns);

// One column's numbers as the core gives them, handed to NumPy without a copy. The memory is
// mapped for every position announced but only touched as positions come: the pages that a
// stop at a limit leaves unused are never touched, and are given back when the run ends.
struct ColumnData {
  const reports::Column* column = nullptr;
  ColumnMemory memory;  // double, or std::int64_t for an Integer column (both 8 bytes)
  ColumnData() = default;
  ColumnData(const reports::Column* c, std::int64_t count);
  ColumnData(ColumnData&& o) noexcept : column(o.column), memory(std::exchange(o.memory, {})) {}
  ColumnData& operator=(ColumnData&&) = delete;
  ~ColumnData();
  void* buffer() const { return memory.start; }
  void shrink(std::int64_t rows);
  // The memory as a read-only array of `rows` numbers that owns it from now on.
  py::array release(std::int64_t rows);
};

// One analysed motion: the report the writers are given, every column, the summary. The
// columns are filled as the core hands over each position; the writers are fed by running the
// same motion again, which gives the same positions bit for bit (the core is a pure function
// of the linkage and the motion), so that nothing is kept twice.
struct Result {
  reports::AnalysisReport report;
  analysis::Summary summary;
  std::int64_t rows = 0;
  std::vector<ColumnData> pending;  // columns not yet handed to NumPy
  py::dict arrays;                  // the columns handed over, by name
  reports::ColumnList columns = reports::defaultColumns();

  std::string text(MakeWriter make) const { return writerText(report, make); }

  // Into the file at `path`, checked (or refused, as OSError) before the motion runs again.
  void write(MakeWriter make, const py::object& path, torvek::OutputKind kind) const;

  py::array get(const std::string& name);

  // The columns given to a writer (as columnsFrom reads them), or without any, these.
  reports::ColumnList columnsOr(const py::object& given) const {
    return given.is_none() ? columns : columnsFrom(given);
  }
};

// Linkage.analyse(): the motion run once into the columns asked for (columnsFrom), on every
// core, computing the rates only when a column asked for has them.
std::shared_ptr<Result> analyse(const PyLinkage& l, const std::string& driver,
                                const py::object& range, double step, double speed,
                                double acceleration, bool throughLimits, const py::object& columns);

// Linkage.positions(): the moving points alone, from the core's positions-only path on every
// core, as (n, 2) arrays in the order of `points` (names of a1, b1, p1).
py::tuple positions(const PyLinkage& l, const std::string& driver, const py::object& range,
                    double step, bool throughLimits, const py::object& points);

}  // namespace torvek::python
