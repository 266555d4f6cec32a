// The motion sweep and its position table.
#include "kinematics/motion_sweep.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "kinematics/instant_centre.h"
#include "kinematics/plot_extents.h"
#include "kinematics/position_solution.h"
#include "base/fatal_error.h"
#include "screen/line_input.h"
#include "base/numbers.h"

namespace torvek {

namespace {

constexpr std::string_view kHeaderLines[] = {
    "                                               INSTANT         COUPLER",
    "                                                CENTER          POINT",
    "   THETA      AX      AY      BX      BY      CX      CY      PX      PY",
};

// Every field of a row: a blank, three digit places, the point and three decimals.
constexpr std::string_view kRowFormat = " ###.###";
// The last field of a row without a coupler point, followed by the two blank P fields.
constexpr std::string_view kRowEndWithoutPoint = " ###.###                ";

constexpr int kRowsPerPage = 16;

// N as a count. Beyond 2^62 (far more steps than a sweep can ever run) it is capped, so that
// the conversion stays defined for any float.
std::int64_t wholeCount(float n) {
  constexpr Extended kLargest{0x1p62};
  return wide(n) >= kLargest ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(n);
}

void printHeader(Console& console) {
  for (std::string_view line : kHeaderLines) printText(console, line, true);
  endLine(console);
}

LinkagePosition& entryForStep(PositionStore& store, std::int64_t step) {
  if (store.positions.size() < static_cast<std::size_t>(step)) {
    store.positions.resize(static_cast<std::size_t>(step));
  }
  return store.at(step);
}

void printRow(Console& console, float thetaDegrees, const LinkagePosition& p, bool withPoint) {
  beginFormattedPrint(console, kRowFormat);
  for (float value : {thetaDegrees, p.AX, p.AY, p.BX, p.BY, p.CX}) {
    printNumber(console, value, false);
  }
  if (withPoint) {
    printNumber(console, p.CY, false);
    printNumber(console, p.PX, false);
    printNumber(console, p.PY, true);
  } else {
    // No coupler point was computed: its two fields stay blank.
    beginFormattedPrint(console, kRowEndWithoutPoint);
    printNumber(console, p.CY, true);
  }
}

void pauseForEnter(Console& console) {
  static constexpr std::array kOneNumber{FieldKind::Number};
  printText(console, "Press ENTER to continue ...", false);
  promptedInput(console, "", false, kOneNumber);  // the number itself is not used
}

void reportFailure(Console& console, float thetaDegrees) {
  endLine(console);
  printText(console, "Linkage cannot be assembled for THETA= ", false);
  printNumber(console, thetaDegrees, false);
  printText(console, " degrees", true);
  endLine(console);
}

}  // namespace

float sweepStepCount(const MotionRange& range) {
  if (range.angleIncrement == 0) {
    throw FatalError{range.displacementAngle == 0 ? fatalmessage::kOverflow
                                                  : fatalmessage::kDivisionByZero};
  }
  return storeFloat(
      ext::floor(ext::fabs(wide(range.displacementAngle) / wide(range.angleIncrement))) + 1);
}

SweepResult runMotionSweep(Console& console, const LinkageData& data, const MotionRange& range,
                           PositionStore& store, PlotExtents& extents) {
  // The sign of the increment gives the direction; the displacement's sign plays no part.
  const float n = sweepStepCount(range);
  store.positionCount = wholeCount(n);
  const float dTheta = storeFloat(wide(range.angleIncrement) * wide(kDegree));
  float previousCrankAngle = 0;
  const LinkVectors links = prepareLinkVectors(data);
  const bool withPoint = answerIsYes(data.couplerCurveAnswer);
  printHeader(console);
  int rowCount = 0;

  // The step is counted in an integer, so that ranges of more than 2^24 steps still advance.
  for (std::int64_t step = 1; static_cast<Extended>(step) <= wide(n); ++step) {
    const float theta = storeFloat(static_cast<Extended>(step - 1) * wide(dTheta));
    const PositionSolution solution = solvePosition(theta, data, links, previousCrankAngle);
    if (!solution.assembled) {
      reportFailure(console, storeFloat(wide(theta) / wide(kDegree)));
      store.positionCount = step - 1;
      return SweepResult::Stopped;
    }
    const PlanePoint centre = instantCentre(data, solution);
    // Recomputed from the radians, so the table shows what was solved (29.999998, not 30).
    const float thetaDegrees = storeFloat(wide(theta) / wide(kDegree));

    LinkagePosition& entry = entryForStep(store, step);
    entry.AX = solution.AX;
    entry.AY = solution.AY;
    entry.BX = solution.BX;
    entry.BY = solution.BY;
    entry.CX = centre.x;
    entry.CY = centre.y;
    if (withPoint) {
      const PlanePoint point = couplerPoint(data, solution);
      entry.PX = point.x;
      entry.PY = point.y;
    }
    printRow(console, thetaDegrees, entry, withPoint);

    if (++rowCount >= kRowsPerPage) {
      pauseForEnter(console);
      rowCount = 0;
    }
    updatePlotExtents(extents, entry, data);
  }
  return SweepResult::Completed;
}

}  // namespace torvek
