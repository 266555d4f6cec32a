// The motion sweep and its position table.
#include "kinematics/motion_sweep.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "kinematics/plot_extents.h"
#include "kinematics/sweep_step.h"
#include "platform/stop_signals.h"
#include "screen/line_input.h"
#include "screen/number_format.h"

namespace torvek {

namespace {

constexpr std::string_view kHeaderLines[] = {
    "                                               INSTANT         COUPLER",
    "                                                CENTER          POINT",
    "   THETA      AX      AY      BX      BY      CX      CY      PX      PY",
};

// A row without a coupler point ends in the two blank P fields.
constexpr std::string_view kBlankPointFields = "                ";

constexpr int kRowsPerPage = 16;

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

// Every field of a row is a blank and the field "###.###" of the table's format; the row goes
// to the console as one text, which gives the same cells, line end and transcript as its
// fields printed one by one in that format.
void printRow(Console& console, const LinkagePosition& p, bool withPoint, std::string& row) {
  row.clear();
  for (float value : {p.THETA, p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) {
    row += ' ';
    appendTableFieldText(value, row);
  }
  if (withPoint) {
    for (float value : {p.PX, p.PY}) {
      row += ' ';
      appendTableFieldText(value, row);
    }
  } else {
    row += kBlankPointFields;  // no coupler point was computed
  }
  writeText(console, row);
  endLine(console);
}

void reportFailure(Console& console, float thetaDegrees) {
  endLine(console);
  printText(console, "Linkage cannot be assembled for THETA= ", false);
  printNumber(console, thetaDegrees, false);
  printText(console, " degrees", true);
  endLine(console);
}

}  // namespace

SweepResult runMotionSweep(Console& console, const LinkageData& data, const MotionRange& range,
                           PositionStore& store, PlotExtents& extents, SweepObserver* observer) {
  const SweepPlan plan = planSweep(data, range);
  store.positionCount = plan.positionCount;
  float previousCrankAngle = 0;
  printHeader(console);
  int rowCount = 0;
  std::string row;

  for (std::int64_t step = 1; stepInRange(plan, step); ++step) {
    // A sweep of millions of steps between two pauses still ends soon after a stop signal.
    if (step % kStepsBetweenStopChecks == 0) stopIfSignalled();
    const SweepStep solved = solveSweepStep(plan, data, step, previousCrankAngle);
    if (observer) observer->positionSolved(solved);
    if (!solved.assembled) {
      reportFailure(console, solved.position.THETA);
      store.positionCount = step - 1;
      return SweepResult::Stopped;
    }
    LinkagePosition& entry = entryForStep(store, step);
    entry = solved.position;
    printRow(console, entry, plan.withPoint, row);

    if (++rowCount >= kRowsPerPage) {
      pressEnterPrompt(console, "Press ENTER to continue ...", PressEnter::TextOnce);
      rowCount = 0;
    }
    updatePlotExtents(extents, entry, data);
  }
  return SweepResult::Completed;
}

}  // namespace torvek
