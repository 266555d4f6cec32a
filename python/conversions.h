// What every binder of the Python module shares: the errors it raises, Python's values read as
// the command line's (numbers, points, sequences, paths), and files written through the
// program's one output plan.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "options/option_table.h"
#include "options/option_values.h"
#include "platform/output_files.h"
#include "reports/formats.h"

namespace torvek::python {

namespace py = pybind11;

// Bad input, with the message the command gives for it (a ValueError in Python).
using InputError = torvek::options::OptionError;
// A linkage that does not assemble in its first position (torvek.CannotAssemble).
struct AssemblyError {
  std::string message;
};

// How often long work looks for Ctrl+C (and any other pending signal): every this many rows.
constexpr std::int64_t kSignalCheckRows = 1 << 15;

// With the GIL released: takes it back for a moment and raises what a signal handler raised.
void checkSignals();

// The items of a sequence, each held for as long as it is read. A sequence may make an item
// only when it is asked for it (a NumPy array makes a new object for each row and number), so
// a borrowed handle to an item would outlive the item.
std::vector<py::object> itemsOf(const py::handle& value);

// A sequence of numbers as the command line would give it ("1,2,3"), for messages that quote
// the option's text; anything else as Python shows it.
std::string givenSequence(const py::handle& value);

// A number as the user gave it, for messages that quote the option's text.
std::string givenText(double value);

// A number that is finite, refused in the words of `option` (what every numeric value takes
// before its row's own check).
double finiteNumberFrom(const std::string& option, const py::handle& value);

// A keyword argument read and checked by the row of the option it stands for (keywords.h), in
// the row's words and with its bounds: a number (finite, then as the row's kind wants it: a
// count in its range, seconds, a step that is not zero, a length greater than zero), two
// numbers X,Y, the row's count of numbers, or one of the row's words.
double numberFrom(const options::OptionDescription& row, const py::handle& value);
double numberFrom(const options::OptionDescription& row, double value);
int countFrom(const options::OptionDescription& row, const py::handle& value);
analysis::Point pointFrom(const options::OptionDescription& row, const py::handle& value);
std::optional<analysis::Point> optionalPoint(const options::OptionDescription& row,
                                             const py::object& value);
std::vector<double> numbersFrom(const options::OptionDescription& row, const py::handle& value);
// The index of the word in the row's words.
std::size_t wordFrom(const options::OptionDescription& row, const std::string& text);

py::tuple tupleOf(analysis::Point p);
py::list listOf(const std::vector<double>& values);

// A path as os.fspath gives it.
std::string pathText(const py::object& path);

// The format of the registry of writers of this name that writes one of these kinds, or
// InputError naming those it has.
const reports::Format& formatFor(const std::string& name, unsigned kinds);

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

}  // namespace torvek::python
