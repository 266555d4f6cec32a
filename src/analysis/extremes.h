// The extremes of a run, refined between its positions: the transmission angle's and the
// rocking followers'.
#pragma once

#include "analysis/analysis.h"
#include "analysis/setup.h"
#include "analysis/tracking.h"

namespace torvek::analysis {

// The transmission angle's extremes of a run, with the limits it passed as candidates of their
// own: next to them the angle changes like a square root, too fast for a search to close in on.
void transmissionExtremes(const Setup& st, const Facts& f, const Motion& m,
                          const Tracking& tracking, Extreme& smallest, Extreme& largest);

// The largest |transmission - 90| of two extremes, degrees.
double worstDeviation(const Extreme& smallest, const Extreme& largest);

// A rocking follower's extremes over the run (link 0 crank, 1 coupler, 2 rocker).
FollowerExtremes followerExtremes(const Setup& st, const Facts& f, const Motion& m,
                                  const Tracking& tracking, int link);

}  // namespace torvek::analysis
