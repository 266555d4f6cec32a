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

void bindErrors(py::module_& m) {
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

void checkSignals() {
  py::gil_scoped_acquire hold;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

std::vector<py::object> itemsOf(const py::handle& value) {
  const auto sequence = value.cast<py::sequence>();
  const py::ssize_t count = static_cast<py::ssize_t>(py::len(sequence));
  std::vector<py::object> items;
  items.reserve(static_cast<std::size_t>(count));
  for (py::ssize_t i = 0; i < count; ++i) items.emplace_back(sequence[i]);
  return items;
}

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

py::list listOf(const std::vector<double>& values) {
  py::list l;
  for (double v : values) l.append(v);
  return l;
}

const reports::Format& formatFor(const std::string& name, unsigned kinds) {
  if (const reports::Format* f = reports::formatNamed(name, kinds)) return *f;
  std::string names;
  for (const reports::Format& f : reports::formats()) {
    if (f.option && f.writes(kinds)) names += (names.empty() ? "" : ", ") + std::string(f.name);
  }
  throw InputError{"\"" + name + "\" is not a format of this result; its formats are " + names};
}

std::string pathText(const py::object& path) {
  return py::str(py::module_::import("os").attr("fspath")(path));
}

}  // namespace torvek::python
