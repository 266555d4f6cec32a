// The facts of an analysis run as one list: each fact's name, its value as text, its unit and
// what it means. The facts CSV is this list; the module's facts are read from it.
#pragma once

#include <string>
#include <vector>

#include "reports/analysis_records.h"
#include "reports/report_writers.h"

namespace torvek::reports {

struct Fact {
  std::string name;     // "rocker_swing"
  std::string value;    // its text: a number as the CSV writes it, a word, "yes" or "no"
  const char* unit;     // "length", "deg" or ""
  std::string meaning;  // in words
};

// The per-linkage facts and the motion's summary, in the facts file's order.
std::vector<Fact> factList(const AnalysisReport& report, const Summary& summary);

}  // namespace torvek::reports
