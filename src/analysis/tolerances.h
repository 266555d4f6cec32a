// The analysis core's named tolerances, each with its unit and the reason for its value. The
// core works in double precision (a unit roundoff of 1.1e-16); lengths are in the user's unit,
// angles in degrees unless the name says otherwise.
#pragma once

namespace torvek::analysis {

// Dimensionless, the area spanned by two links over the square of the largest link: at or
// below it the two links count as in line (a limit or a singular position), the first position
// is refused and a row's rates are unknown. The area of two links a few roundings from in line
// is about 1e-16 of the size squared; 1e-12 leaves four orders of margin over that noise and
// still accepts a position 5e-11 from a toggle, whose rates (about 1e10 times the driver's) are
// real. Measured against the linkage's size rather than the links' own, so that a centre line
// whose length is itself only rounding noise (a parallelogram under the coupler driver, a kite
// folded onto its pivot) is not taken for a line.
inline constexpr double kInLine = 1e-12;

// Dimensionless, as kInLine, for the crank and rocker lines: at or below it they are parallel
// and the coupler's instant centre is at infinity (absent), against the two links' lengths.
inline constexpr double kParallel = 1e-12;

// Dimensionless, a link shorter than this times the largest has no length.
inline constexpr double kNoLength = 1e-12;

// Dimensionless, against the sum of the four lengths: s + l and p + q this close are equal (a
// change-point linkage), and so are two lengths compared for the parallelogram or kite. Lengths
// measured from typed coordinates carry a few roundings, far inside it.
inline constexpr double kLengthTie = 1e-12;

// Dimensionless, against the largest distance of the driven point from the dyad's centre: a
// bound of the dyad this close to the end of that distance's range is touched, not crossed
// (a change point: the driver passes a singular position instead of stopping at a limit).
inline constexpr double kTouch = 1e-12;

// Dimensionless (a quotient of degrees): the quotient of range and step is forgiven this much
// below a whole number, so that 0.3 in steps of 0.1 (2.9999999999999996 steps) gives 4
// positions. A quotient's rounding is about 1e-16 of it; 1e-9 covers ten million steps.
inline constexpr double kWholeSteps = 1e-9;

// Dimensionless, against the range: a whole circuit whose steps fall short of its end by more
// than this gets a last position exactly at its end, so that it closes.
inline constexpr double kCircuitEnd = 1e-9;

// Degrees: transmission angles or follower angles this close count as equal, and the earlier
// place along the motion is kept (a closed circuit meets its start again, at the same angle up
// to rounding). Rounding leaves about 1e-14 degree; 1e-12 is well above it and well below any
// difference a table shows.
inline constexpr double kAngleTie = 1e-12;

// Dimensionless, against the larger end of the bracket: the golden-section search of an extreme
// stops when its bracket is this narrow, a few units of rounding in the travel.
inline constexpr double kSearchWidth = 1e-13;

// Dimensionless (a squared sine): lengths whose triangle misses closing by this much are taken
// as closing in line (a toggle), since lengths typed to 15 digits carry rounding of about 1e-16.
inline constexpr double kClosure = 1e-12;

// Dimensionless, against the limit's rotation: a step within this of a limit (a few units of
// rounding) is placed exactly at it, with the dyad in line and no rates.
inline constexpr double kAtLimit = 1e-15;

// Dimensionless, against the largest link: a dyad's two centres this close together are one
// point (a kite or rhombus folded onto a pivot), where the dyad's direction is taken from how
// the centres part, not from their rounding noise.
inline constexpr double kCoincident = 1e-12;

// The numbers an analysis works in: coordinates, sizes and rates no larger than
// kLargestMagnitude (in the user's units) and a linkage no smaller across than kSmallestSize,
// so that their squares and products stay far from the overflow and underflow of double
// precision (about 1e308 and 1e-308). Outside them a linkage is refused as out of range.
inline constexpr double kLargestMagnitude = 1e100;
inline constexpr double kSmallestSize = 1e-100;

}  // namespace torvek::analysis
