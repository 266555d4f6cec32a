// The words and numbers of the facts that the writers share, and the sentences every front end
// says as the writers do.
#include "reports/fact_words.h"

#include <cmath>
#include <cstdio>
#include <numbers>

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

namespace {

// The driver's direction in the first position, counter-clockwise from +x, degrees.
double firstDirection(const Linkage& k, Driver driver) {
  const Point from = driver == Driver::Crank ? k.a0 : driver == Driver::Rocker ? k.b0 : k.a1;
  const Point to = driver == Driver::Coupler ? k.b1 : driver == Driver::Crank ? k.a1 : k.b1;
  return std::atan2(to.y - from.y, to.x - from.x) * (180 / std::numbers::pi);
}

// An angle in degrees as a direction in (-180, 180].
double asDirection(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

// The limit as a rotation from the first position (the reference of the driver's column and of
// the facts' limits), the way the driver turns to reach it, and where the driver then points.
std::string stopSentence(const AnalysisReport& r, const Stop& s) {
  const Driver d = r.motion.driver;
  return std::string("Stopped before step ") + std::to_string(s.step) + " (driver at " +
         degreesText(s.stepAngle) + " deg from its first position): the " +
         analysis::driverName(d) + " cannot turn " + turning(r.motion.stepDegrees > 0) +
         " past its limit, " + degreesText(s.limitAngle) +
         " deg from its first position, where it points at " +
         degreesText(asDirection(firstDirection(r.linkage, d) + s.limitAngle)) +
         " deg from +x (--through-limits goes on along the other branch)";
}

std::string cannotAssembleMessage(const std::string& problem) {
  return "the linkage cannot be assembled in its first position: " + problem;
}

}  // namespace torvek::reports
