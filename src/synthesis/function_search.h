// Function generation's search of the start angles: the task's function sampled once, then every
// pair of starts scored in closed form (the fit at the precision points, the follower's error
// and the transmission angle over the range), the best refined; the analysis core then checks
// the best in turn.
#pragma once

#include <optional>
#include <vector>

#include "synthesis/function_fit.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis::function_search {

// The task's function as fractions of its ranges, which do not depend on the starts.
struct Shape {
  std::vector<double> pointIn, pointOut;    // the precision points
  std::vector<double> exactIn, exactOut;    // three points at Chebyshev's spacing
  std::vector<double> sampleIn, sampleOut;  // evenly over the range, both ends included
  double inputRange = 0, outputRange = 0;
};

// The precision pairs at these starts.
std::vector<AnglePair> pairsAt(const Shape& shape, double inputStart, double outputStart);

// The task's pairs at these starts fitted as it asks, from the design exact at Chebyshev's three
// points too, the fit held to the transmission floor; `exact`: the three points' design alone.
std::optional<function_fit::Fitted> fitAt(const Shape& shape, const FunctionTask& task,
                                          double inputStart, double outputStart, bool exact);

// The linkage of the fitted constants in its first position: A0 and the ground line where the
// task puts them, the crank at the first pair's input and the follower where the constants put
// it (`followerFirst`, from the ground line).
Linkage placedLinkage(const FunctionTask& task, const function_fit::Links& links, double inputFirst,
                      double followerFirst);

// The transmission angle the search prefers at least, when the task names none.
constexpr double kPreferredTransmission = 30;

// The floor a fit holds the transmission angle to, from the first precision point to the last:
// the task's --min-transmission, else kPreferredTransmission when the starts are searched;
// nothing for neither.
std::optional<function_fit::TransmissionFloor> transmissionFloor(const Shape& shape,
                                                                 const FunctionTask& task,
                                                                 double inputStart);

struct Scored {
  double inputStart = 0, outputStart = 0;
  double cost = 0;  // smaller is better: the tier times kTier, plus the largest error
  double largestError = 0, smallestTransmission = 0;
};
// The tiers of a score: a design within the constraints and the preferred transmission angle,
// within the constraints, breaking one, not closing over the range.
constexpr double kTier = 1e6;

// The starts of the task not given, searched: every 10 degrees, the best refined, each scored
// by the design exact at Chebyshev's three points; the best distinct few, scored by the task's
// own fit, best first.
std::vector<Scored> searchStarts(const Shape& shape, const FunctionTask& task);

}  // namespace torvek::synthesis::function_search
