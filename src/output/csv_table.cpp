// Writing the position tables as CSV.
#include "output/csv_table.h"

#include <cstdio>
#include <cstdlib>

#include "base/shortest_text.h"

namespace torvek {

std::string csvNumber(float value) {
  return shortestText(value);
}

// The header is written once per writer, so the table has its column row even when no sweep
// follows.
CsvTableWriter::CsvTableWriter(OutputSink& sink) : sink_(sink) {
  sink_.write(kCsvHeader);
}

void CsvTableWriter::sweepStarted(const SweepStart& start) {
  sweep_ = start.sweep;
  const LinkageData& d = start.linkage;
  // The same test as in planSweep, so PX and PY are written just when solveSweepStep has filled
  // them.
  withPoint_ = answerIsYes(d.couplerCurveAnswer);
  inputs_.clear();
  for (float value : {d.A0x, d.A0y, d.A1x, d.A1y, d.B0x, d.B0y, d.B1x, d.B1y}) {
    inputs_ += csvNumber(value);
    inputs_ += ',';
  }
  // Without a point the two commas hold P1X and P1Y open, which keeps the range in column 23.
  inputs_ += withPoint_ ? csvNumber(d.P1x) + ',' + csvNumber(d.P1y) + ',' : std::string(",,");
  inputs_ += csvNumber(start.range.displacementAngle) + ',' +
             csvNumber(start.range.angleIncrement) + ',' +
             (start.displayMode == DisplayMode::EGA ? "EGA" : "VGA");
}

void CsvTableWriter::positionSolved(const SweepStep& step) {
  const LinkagePosition& p = step.position;
  std::string row =
      std::to_string(sweep_) + ',' + std::to_string(step.step) + ',' + csvNumber(p.THETA) + ',';
  if (step.assembled) {
    for (float value : {p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) row += csvNumber(value) + ',';
    row += withPoint_ ? csvNumber(p.PX) + ',' + csvNumber(p.PY) + ',' : std::string(",,");
    row += kOutcomeAssembled;
  } else {
    // Eight empty fields, AX to PY, each closed by its own comma, so the outcome stays in column
    // 12 as in an assembled row.
    row += ",,,,,,,,";
    row += kOutcomeNotAssembled;
  }
  row += ',' + inputs_ + '\n';
  sink_.write(row);  // a whole row at a time: a flush never cuts one
}

void CsvTableWriter::sweepEnded(const SweepEnd& /*end*/) {
  sink_.flush();
}

// Rows still pending go out at a wait too, without depending on sweepEnded.
void CsvTableWriter::waitingForKey(const Screen& /*screen*/) {
  sink_.flush();
}

}  // namespace torvek
