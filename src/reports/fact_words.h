// The words and numbers of the facts that the table, JSON and facts CSV writers share.
#pragma once

#include <string>

#include "reports/analysis_records.h"

namespace torvek::reports {

const char* conditionName(GrashofCondition c);
// "<", "=" or ">": s + l against p + q.
const char* conditionSign(GrashofCondition c);
// The number text of the CSV (appendNumber) as a string.
std::string numberText(double v);
// A signed angle for sentences, to the table's precision.
std::string degreesText(double v);
const char* turning(bool counterClockwise);

}  // namespace torvek::reports
