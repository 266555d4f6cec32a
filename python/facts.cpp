// The linkage's facts for Python: the command's facts file, read back into a dict.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "linkage.h"

namespace torvek::python {

using namespace torvek::analysis;

namespace {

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

}  // namespace

py::dict factsOf(const Report& report) {
  return factsFromCsv(writerText(report, MakeWriter(&makeFactsCsvWriter)));
}

}  // namespace torvek::python
