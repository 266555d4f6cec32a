// Function generation's fits, in Freudenstein's constants: with the crank A0A (signed length a)
// at angle IN and the follower B0B (signed length c) at OUT, both from the ground line A0B0
// (length d),
//   cos(IN - OUT) = -K1 cos IN + K2 cos OUT + K3,
//   K1 = d / c, K2 = d / a, K3 = (a^2 + c^2 + d^2 - b^2) / (2 a c).
// For a given IN the equation has two solutions OUT, one per assembly of the dyad ABB0; a
// linkage is the three constants and the assembly it runs in.
#pragma once

#include <optional>
#include <vector>

#include "synthesis/synthesis.h"

namespace torvek::synthesis::function_fit {

struct Constants {
  double k1 = 0, k2 = 0, k3 = 0;
};

// The signed links the constants give with the ground d, or nothing when a link would be
// infinitely long or the coupler's length imaginary.
struct Links {
  double a = 0, b = 0, c = 0, d = 0;  // a and c signed, b > 0, d > 0
};
std::optional<Links> linksOf(const Constants& k, double d);

// The follower's direction (degrees) at the crank's direction `in` (degrees) in the assembly
// `sign` (+1 or -1), or nothing where the dyad cannot close.
std::optional<double> followerAt(const Constants& k, double in, int sign);

// The smallest transmission angle min(mu, 180 - mu) of the links at the crank's direction `in`.
double transmissionAt(const Links& l, double in);

// Freudenstein's equation solved for the constants: exactly at three pairs, by least squares on
// the equation at more. Nothing when the pairs leave them undetermined.
std::optional<Constants> linearSolution(const std::vector<AnglePair>& pairs);

// A fit of the constants to the pairs' output angles themselves, in one assembly.
struct Fitted {
  Constants k;
  int sign = 1;
  std::vector<double> errors;  // the follower's angle error at each pair, degrees, signed
  double sumOfSquares = 0;     // of the errors, degrees squared
  double largest = 0;          // of their sizes, degrees
  double shortfall = 0;        // the transmission floor's largest shortfall, degrees
};

// A floor the fit holds the transmission angle to, at the crank's directions `inputs` (degrees):
// each degree below it weighs as an angle error of kShortfallWeight degrees.
struct TransmissionFloor {
  double degrees = 0;
  std::vector<double> inputs;
};
constexpr double kShortfallWeight = 100;

// The errors of constants in an assembly at the pairs, or nothing when the dyad cannot close at
// one of them.
std::optional<Fitted> measured(const Constants& k, int sign, const std::vector<AnglePair>& pairs,
                               const TransmissionFloor* floor = nullptr);

// Levenberg-Marquardt on the output angles' errors from `start`, in its assembly: the sum of
// their squares least (with the floor's shortfalls). Never worse than the start.
Fitted leastSquares(const Fitted& start, const std::vector<AnglePair>& pairs,
                    const TransmissionFloor* floor);

// The largest error least (Lawson's iterated weighted least squares from `start`, the best
// iterate kept). Never worse than the start in its largest error.
Fitted minimax(const Fitted& start, const std::vector<AnglePair>& pairs,
               const TransmissionFloor* floor);

// The pairs fitted as the task asks: three exactly, more by least squares or minimax on the
// output angles, started from Freudenstein's linear solution (and from `alsoFrom`, in both
// assemblies), the better kept;
// a floor, when given, holds the fit's transmission angle up. Nothing when no linkage closes at
// every pair.
std::optional<Fitted> fitPairs(const std::vector<AnglePair>& pairs, FunctionFit fit,
                               const TransmissionFloor* floor = nullptr,
                               std::optional<Constants> alsoFrom = std::nullopt);

}  // namespace torvek::synthesis::function_fit
