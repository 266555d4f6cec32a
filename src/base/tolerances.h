// The program's named tolerances and limits, each with its unit and the reason for its value.
// Lengths are in the user's own unit, angles in radians, pixel distances in screen pixels.
#pragma once

#include <cstdint>

#include "base/extended.h"

namespace torvek {

// Denominators (user length units squared, or a tangent's run): one smaller than this in
// magnitude is replaced by it, so that the quotients of the position solver, the direction
// angle and the instant centre stay finite however degenerate the linkage. 1e-20 lies far below
// any difference of two pivot coordinates a float can tell apart at the scale of a linkage.
inline constexpr float kTinyDenominator = 1e-20f;

// Ratio (dimensionless) of |K3 - K1| to the larger numerator of the half-angle tangent, below
// which the smaller root is taken from the product of the roots: above it the quotient's
// cancellation error (at most 32 roundings of tan(phi / 2)) stays below what the roundings of
// K1, K2 and K3 already leave in the solved position.
inline constexpr Extended kCancellationRatio{1.0 / 32};

// Directions (radians) this close to the x axis count as the axis itself, so that a link that
// is horizontal up to rounding gives exactly 0 and its instant-centre line is the axis.
inline constexpr float kAxisTolerance = 1e-6f;

// Relative margin around a double-library result of a circular function: when every value
// within it rounds to one float, the extended result rounds to it too. Both libraries are
// accurate to a few units in their last places, far inside 2^-40.
inline constexpr double kSettledMargin = 0x1p-40;

// Pixels: a converted coordinate beyond this (or a NaN) is pinned here, far off the screen, so
// that clipping removes it and nothing is ever wrapped back onto the screen.
inline constexpr std::int64_t kFarAway = std::int64_t{1} << 40;

// Pixels: lines are clipped exactly while both end points lie within this reach; a line to a
// point beyond it draws nothing (the products of the clipping stay within 128 bits).
inline constexpr std::int64_t kLineReach = std::int64_t{1} << 31;

// Pixels: a circle radius of this or more is the fatal error "Overflow", as a 16-bit radius.
inline constexpr Extended kRadiusLimit{32768.0};

}  // namespace torvek
