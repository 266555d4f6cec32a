// The values the Python module is given, read as the command line reads its options, and the
// errors it raises.
#include "conversions.h"

#include <cmath>
#include <exception>

#include "bindings.h"
#if TORVEK_HAVE_SYNTHESIS
#include "synthesis/synthesis.h"
#endif

namespace torvek::python {

using analysis::Point;
using options::checkOptionNumber;
using options::checkOptionNumbers;
using options::checkOptionValue;
using options::notTheNumbers;
using options::OptionDescription;
using options::ValueRule;

// Makes the Python class for AssemblyError and teaches pybind11 to turn the cores' error structs,
// which are not std::exceptions, into Python exceptions. The translator rethrows the pointer it is
// given so that the catch clauses can sort it by type; a type that none of them names leaves the
// lambda and goes on to the next translator.
void bindErrors(py::module_& m) {
  // Static because the translator captures nothing and is called long after this function has
  // returned.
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
}

// PyErr_CheckSignals runs the pending handlers and returns nonzero when one of them raised. The
// GIL must still be held while error_already_set is built, since that takes the pending error over
// from the interpreter.
void checkSignals() {
  py::gil_scoped_acquire hold;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Asks for the length once and then for each item by index. The value must already be known to be
// a sequence, which the callers here test before they call.
std::vector<py::object> itemsOf(const py::handle& value) {
  const auto sequence = value.cast<py::sequence>();
  const py::ssize_t count = static_cast<py::ssize_t>(py::len(sequence));
  std::vector<py::object> items;
  items.reserve(static_cast<std::size_t>(count));
  for (py::ssize_t i = 0; i < count; ++i) items.emplace_back(sequence[i]);
  return items;
}

// A str is itself a sequence in Python, so it is tested for first; otherwise "abc" would be quoted
// as "a,b,c". The list [1, 2.5] gives "1,2.5" with the quotes, and None gives None without them.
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

std::string givenText(double value) {
  return py::str(py::float_(value)).cast<std::string>();
}

namespace {

std::string finiteRefusal(const std::string& option, const std::string& given) {
  return option + " \"" + given + "\" is not a finite number";
}

}  // namespace

// Python's own float() would parse the text "3", so a str is refused before the conversion is
// tried. NaN and infinity do convert, and get a refusal of their own below.
double finiteNumberFrom(const std::string& option, const py::handle& value) {
  double v = 0;
  bool number = !py::isinstance<py::str>(value);
  if (number) {
    try {
      v = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    } catch (const py::error_already_set&) {
      // The Python error is dropped here and replaced by an InputError that names the option.
      number = false;
    }
  }
  if (!number) {
    throw InputError{option + " wants a number, not " + py::repr(value).cast<std::string>()};
  }
  if (!std::isfinite(v)) throw InputError{finiteRefusal(option, py::str(value))};
  return v;
}

double numberFrom(const OptionDescription& row, const py::handle& value) {
  return checkOptionNumber(row.value, row.name, finiteNumberFrom(row.name, value), py::str(value))
      .number;
}

// With no Python object to show, the text is made from the double: 2 is quoted as "2.0" here, but
// as "2" when the int itself comes through the other overload.
double numberFrom(const OptionDescription& row, double value) {
  if (!std::isfinite(value)) throw InputError{finiteRefusal(row.name, givenText(value))};
  return checkOptionNumber(row.value, row.name, value, givenText(value)).number;
}

// The count stays a double until the row's check, so 3 and 3.0 arrive there as the same number and
// differ only in the text quoted.
int countFrom(const OptionDescription& row, const py::handle& value) {
  return checkOptionNumber(row.value, row.name, finiteNumberFrom(row.name, value), py::str(value))
      .count;
}

std::vector<double> numbersFrom(const OptionDescription& row, const py::handle& value) {
  const ValueRule& rule = row.value;
  // The type is tested before the length because py::len raises for an object that has none. A
  // wrong count is refused before any item is converted.
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) ||
      py::len(value) < static_cast<std::size_t>(rule.least) ||
      py::len(value) > static_cast<std::size_t>(rule.most)) {
    throw notTheNumbers(rule, row.name, givenSequence(value));
  }
  std::vector<double> v;
  std::string text;
  for (const py::object& item : itemsOf(value)) {
    v.push_back(finiteNumberFrom(row.name, item));
    // Joins the items without quotes, as the command line has them: [1, 2] becomes 1,2.
    text += (text.empty() ? "" : ",") + py::str(item).cast<std::string>();
  }
  return checkOptionNumbers(rule, row.name, v, text).numbers;
}

Point pointFrom(const OptionDescription& row, const py::handle& value) {
  const ValueRule& rule = row.value;
  // Each coordinate is refused as the point is: the command reads X,Y as one value.
  if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value) ||
      py::len(value) != static_cast<std::size_t>(rule.least)) {
    throw notTheNumbers(rule, row.name, givenSequence(value));
  }
  std::vector<double> xy;
  // A coordinate that does not convert is refused with the whole value quoted, so (1, None) shows
  // "1,None". One that converts but is not finite is quoted alone, so (1, nan) shows "nan".
  for (const py::object& item : itemsOf(value)) {
    double c = 0;
    try {
      c = py::float_(item).cast<double>();
    } catch (const py::error_already_set&) {
      throw notTheNumbers(rule, row.name, givenSequence(value));
    }
    if (!std::isfinite(c)) throw InputError{finiteRefusal(row.name, givenText(c))};
    xy.push_back(c);
  }
  return checkOptionNumbers(rule, row.name, xy, givenSequence(value)).point;
}

std::optional<Point> optionalPoint(const OptionDescription& row, const py::object& value) {
  // None stands for an option that was not given, so it never reaches the row's check.
  if (value.is_none()) return std::nullopt;
  return pointFrom(row, value);
}

std::size_t wordFrom(const OptionDescription& row, const std::string& text) {
  return checkOptionValue(row.value, row.name, text).word;
}

py::tuple tupleOf(Point p) {
  return py::make_tuple(p.x, p.y);
}

py::list listOf(const std::vector<double>& values) {
  py::list l;
  for (double v : values) l.append(v);
  return l;
}

// The list of names is put together only once the lookup has failed. It leaves out formats without
// an option and those that write none of the kinds asked for.
const reports::Format& formatFor(const std::string& name, unsigned kinds) {
  if (const reports::Format* f = reports::formatNamed(name, kinds)) return *f;
  std::string names;
  for (const reports::Format& f : reports::formats()) {
    if (f.option && f.writes(kinds)) names += (names.empty() ? "" : ", ") + std::string(f.name);
  }
  throw InputError{"\"" + name + "\" is not a format of this result; its formats are " + names};
}

std::string pathText(const py::object& path) {
  // As open() takes a path: a str, bytes or an os.PathLike, in the file system's own bytes.
  const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string name = encoded;
  // A std::string can hold a zero byte, but a C string ends at it: "a\0b" would name the file "a".
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return name;
}

}  // namespace torvek::python
