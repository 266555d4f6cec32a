// The mechanism core's named tolerances, each with its unit and reason. Double precision: a
// unit roundoff of 1.1e-16.
#pragma once

namespace torvek::mechanism {

// Dimensionless (a squared sine, or (l^2 - h^2) / l^2): a dyad that misses closing by this
// much is taken as closing in line, since lengths typed to 15 digits carry rounding of 1e-16.
inline constexpr double kClosure = 1e-12;

// Dimensionless, against the mechanism's size: two joints this close are one point, where a
// dyad's direction is not given by them.
inline constexpr double kCoincident = 1e-12;

// Dimensionless, a sine: a dyad whose links (or link and line) are this close to in line has
// rates that its inputs do not fix. Two links a few roundings from in line span about 1e-16;
// 1e-12 leaves four orders of margin.
inline constexpr double kInLine = 1e-12;

// Dimensionless (a quotient of the range and the step): forgiven this much below a whole
// number, so that 0.3 in steps of 0.1 gives 4 positions.
inline constexpr double kWholeSteps = 1e-9;

// Dimensionless, of the output's range: the band a dwell's output stays within.
inline constexpr double kDwellBand = 0.01;

// Degrees of the crank: the shortest stretch taken as a dwell. An output moving harmonically
// (as a cosine of the crank) stays within 1 % of its range for 2 acos(0.98) = 23.1 degrees about
// each extreme; a dwell is a stretch clearly longer than that.
inline constexpr double kDwellShortest = 30;

}  // namespace torvek::mechanism
