// The words and numbers of the facts that the writers share, and the sentences every front end
// says as the writers do.
#include "reports/fact_words.h"

#include <cstdio>

#include "reports/number_text.h"
#include "reports/report_writers.h"

namespace torvek::analysis {

const char* conditionName(GrashofCondition c) {
  switch (c) {
    case GrashofCondition::Grashof:
      return "Grashof";
    case GrashofCondition::ChangePoint:
      return "change point";
    case GrashofCondition::NonGrashof:
    default:
      return "non-Grashof";
  }
}

const char* conditionSign(GrashofCondition c) {
  return c == GrashofCondition::Grashof ? "<" : c == GrashofCondition::ChangePoint ? "=" : ">";
}

std::string numberText(double v) {
  std::string s;
  appendNumber(s, v);
  return s;
}

std::string degreesText(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", v == 0 ? 0.0 : v);
  return text;
}

const char* turning(bool counterClockwise) {
  return counterClockwise ? "counter-clockwise" : "clockwise";
}

std::string stopSentence(const Report& r, const Stop& s) {
  return std::string("Stopped before step ") + std::to_string(s.step) + " (driver at " +
         degreesText(s.stepAngle) + " deg): the " + driverName(r.motion.driver) +
         " cannot turn past its limit at " + degreesText(s.limitAngle) +
         " deg (--through-limits goes on along the other branch)";
}

std::string cannotAssembleMessage(const std::string& problem) {
  return "the linkage cannot be assembled in its first position: " + problem;
}

}  // namespace torvek::analysis
