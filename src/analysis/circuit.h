// What the driver's whole circuit gives whatever the motion: which followers rock, and the
// transmission angle's extremes round it. In closed form where the linkage has one; the
// motion (motion.cpp) samples the circuit for the others.
#pragma once

#include <optional>

#include "analysis/analysis.h"
#include "analysis/setup.h"

namespace torvek::analysis {

struct ClosedCircuit {
  bool rocks[3] = {false, false, false};  // crank, coupler, rocker; the driver's own is false
  // The transmission angle's extremes round the circuit, when they have a closed form here.
  bool transmissionKnown = false;
  Extreme smallest, largest;
};

// The closed form, or nothing where the linkage has none (a change point, whose forms and
// singular positions only the sampled circuit follows). The motion gives the direction of
// turning.
std::optional<ClosedCircuit> closedCircuit(const Setup& st, const Facts& f, const Motion& m);

// The transmission extremes at the driver's limits, taken over when they are further out
// than `smallest` and `largest` (ties keep the earlier place). `lastTravel` is where the run
// ended.
void limitTransmissions(const Setup& st, const Facts& f, const Motion& m, double lastTravel,
                        Extreme& smallest, Extreme& largest);

}  // namespace torvek::analysis
