// The JSON text of TORVEK's results, as the writers build it into a string: the analysis's
// document, whose positions are streamed row by row, and the designs' document. (Linkage
// files, which are read as well as written, go through nlohmann-json in linkage_file.cpp;
// this is the one hand-written emitter, for the writers, so that the rows keep the project's
// own number text and their speed.)
#pragma once

#include <string>
#include <string_view>

#include "reports/analysis_records.h"

namespace torvek::reports {

// A string: `"` and `\` escaped, and the control characters as \u00XX.
void appendJsonString(std::string& out, std::string_view text);

// How a number is written: the rows' 15 significant digits (appendNumber), or the
// shortest text that reads back as the same double (the designs').
enum class JsonDigits { Fifteen, Shortest };

// A number, or null for what JSON cannot hold (an infinity, NaN).
void appendJsonNumber(std::string& out, double value, JsonDigits digits = JsonDigits::Fifteen);

// A point as [x,y] (the analysis's, without a space) or [x, y] (the designs').
void appendJsonPoint(std::string& out, analysis::Point p, JsonDigits digits = JsonDigits::Fifteen);

inline void appendJsonBool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

}  // namespace torvek::reports
