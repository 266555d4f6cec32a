// The position tables of a run as one CSV table: a header row, then a row per step of every
// sweep, each with the inputs of its sweep, so that any spreadsheet or data-frame library reads
// it as it is.
#pragma once

#include <string>

#include "control/session_observer.h"
#include "output/output_sink.h"

namespace torvek {

// The columns, in order. PX and PY (and P1X, P1Y) are empty in a sweep without a coupler
// point; AX to PY are empty in the row of the step that cannot be assembled.
inline constexpr const char* kCsvHeader =
    "sweep,step,THETA,AX,AY,BX,BY,CX,CY,PX,PY,outcome,"
    "A0X,A0Y,A1X,A1Y,B0X,B0Y,B1X,B1Y,P1X,P1Y,range,increment,mode\n";

inline constexpr const char* kOutcomeAssembled = "assembled";
inline constexpr const char* kOutcomeNotAssembled = "cannot be assembled";

// A stored float in its shortest form that reads back as the same float.
std::string csvNumber(float value);

class CsvTableWriter final : public SessionObserver {
 public:
  explicit CsvTableWriter(OutputSink& sink);

  void sweepStarted(const SweepStart& start) override;
  void positionSolved(const SweepStep& step) override;
  void sweepEnded(const SweepEnd& end) override;
  void waitingForKey(const Screen& screen) override;

 private:
  OutputSink& sink_;
  int sweep_ = 0;
  bool withPoint_ = false;
  std::string inputs_;  // the sweep's input columns, the same on each of its rows
};

}  // namespace torvek
