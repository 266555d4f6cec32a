// The words and numbers of the facts that the writers share, and the sentences every front end
// says as the writers do.
#include "reports/fact_words.h"

#include <cstdio>
#include <optional>

#include "reports/number_text.h"
#include "reports/report_writers.h"

namespace torvek::reports {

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

// The limit as a rotation from the first position (the reference of the driver's column and of
// the facts' limits), the way the driver turns to reach it, and where the driver then points:
// the direction of the facts' limit ahead, as the table gives it.
std::string stopSentence(const AnalysisReport& r, const Stop& s) {
  const bool counterClockwise = r.motion.stepDegrees > 0;
  const std::optional<Limit>& ahead =
      counterClockwise ? r.facts.forwardLimit : r.facts.backwardLimit;
  const std::string pointing =
      ahead ? ", where it points at " + degreesText(ahead->absoluteAngle) + " deg from +x" : "";
  return std::string("Stopped before step ") + std::to_string(s.step) + " (driver at " +
         degreesText(s.stepAngle) + " deg from its first position): the " +
         analysis::driverName(r.motion.driver) + " cannot turn " + turning(counterClockwise) +
         " past its limit, " + degreesText(s.limitAngle) + " deg from its first position" +
         pointing + " (--through-limits goes on along the other branch)";
}

std::string cannotAssembleMessage(const std::string& problem) {
  return "the linkage cannot be assembled in its first position: " + problem;
}

}  // namespace torvek::reports
