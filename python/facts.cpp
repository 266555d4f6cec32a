// The linkage's facts for Python: the list of facts the command's facts file is written from,
// as a dict.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "linkage.h"
#include "reports/fact_list.h"

namespace torvek::python {

using reports::AnalysisReport;
using reports::AnalysisWriter;
using reports::Fact;
using reports::factList;

using namespace torvek::analysis;

namespace {

bool isInteger(const std::string& text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The facts as the command's facts file (`--facts`) lists them, as a dict, so that the names
// and the numbers are the command's own: a number with a unit as a float, a whole number
// without one as an int, yes and no as booleans, a list of steps as a list of ints, any other
// word as text.
py::dict factsDict(const std::vector<Fact>& facts) {
  py::dict d;
  for (const Fact& f : facts) {
    const std::string& name = f.name;
    const std::string& value = f.value;
    const std::string unit = f.unit;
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

py::dict factsOf(const AnalysisReport& report) {
  // The summary of the motion, run without writers.
  struct NoRows : AnalysisWriter {
    void begin(const AnalysisReport&) override {}
    void position(const Position&) override {}
    void end(const Summary&) override {}
  } none;
  Summary summary;
  {
    py::gil_scoped_release free;
    summary = feed(report, none);
  }
  return factsOf(report, summary);
}

py::dict factsOf(const AnalysisReport& report, const Summary& summary) {
  return factsDict(factList(report, summary));
}

}  // namespace torvek::python
