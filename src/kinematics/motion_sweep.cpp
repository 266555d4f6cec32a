// The motion sweep and its position table.
#include "kinematics/motion_sweep.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The store is given room for this many positions before a sweep begins, so that it does not
// grow one step at a time; a longer sweep grows it as it goes, and a sweep that runs out of
// memory still does so after it has printed its first pages.
constexpr std::int64_t kPositionsReserved = std::int64_t{1} << 16;

// A row's nine fields, each a blank and at most kFixedFieldMax characters, or the two blank P
// fields.
constexpr std::size_t kRowRoom = 9 * (1 + kFixedFieldMax);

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

// Every field of a row is a blank and the field "###.###" of the table's format; the row is
// written in place into one buffer and goes to the console as one text, which gives the same
// cells, line end and transcript as its fields printed one by one in that format.
struct RowText {
  char buffer[kRowRoom];
  std::string wide;  // a row with a field that does not fit the fixed form
};

char* appendField(char* out, float value, bool& fits) {
  *out++ = ' ';
  const std::size_t length = fixedTableField(value, out);
  if (length == 0) fits = false;
  return out + length;
}

void printRow(Console& console, const LinkagePosition& p, bool withPoint, RowText& row) {
  bool fits = true;
  char* out = row.buffer;
  for (float value : {p.THETA, p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) {
    out = appendField(out, value, fits);
  }
  if (withPoint) {
    out = appendField(out, p.PX, fits);
    out = appendField(out, p.PY, fits);
  } else {
    std::memcpy(out, kBlankPointFields.data(), kBlankPointFields.size());
    out += kBlankPointFields.size();  // no coupler point was computed
  }
  if (fits) {
    writeText(console, std::string_view(row.buffer, static_cast<std::size_t>(out - row.buffer)));
  } else {
    row.wide.clear();
    for (float value : {p.THETA, p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) {
      row.wide += ' ';
      appendTableFieldText(value, row.wide);
    }
    if (withPoint) {
      for (float value : {p.PX, p.PY}) {
        row.wide += ' ';
        appendTableFieldText(value, row.wide);
      }
    } else {
      row.wide += kBlankPointFields;
    }
    writeText(console, row.wide);
  }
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
  RowText row;
  const std::int64_t reserved = std::min(plan.positionCount, kPositionsReserved);
  if (store.positions.capacity() < static_cast<std::size_t>(reserved)) {
    store.positions.reserve(static_cast<std::size_t>(reserved));
  }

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
