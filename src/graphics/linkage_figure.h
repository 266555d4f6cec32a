// The figures of the linkage in world coordinates: the fixed-pivot symbol, and for one stored
// position the crank, coupler and rocker with their pivot circles, or in the traced displays
// the first figure with its construction lines, the mark of the traced point and the title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/display_sequence.h"
#include "graphics/plot_frame.h"
#include "kinematics/linkage.h"
#include "screen/console.h"

namespace torvek {

inline constexpr std::string_view kCentrodeTitle = "The FIXED CENTRODE (locus of instant centers)";
inline constexpr std::string_view kCouplerPathTitle = "The COUPLER POINT PATH ";
inline constexpr std::size_t kTitleBlankWidth = 49;  // the blanks on row 1 above a title

// Circles of radius r and r/2 at (x, y), two legs at 45 degrees down to a ground bar of two
// lines 4r long, 1.414r and 2r below the centre (r = symbolRadius).
void drawFixedPivot(Console& console, const PlotFrame& frame, float x, float y);

// Position i (from 1): the crank A0-A, the circle r/2 at A and, for position 1, r/3 as well.
// In a traced display only position 1 is drawn.
void drawCrank(Console& console, const PlotFrame& frame, const LinkageData& linkage,
               const PositionStore& store, std::int64_t i);

// Position i: the coupler A-B, the circle r/2 at B (and r/3 for position 1), the rocker B-B0.
// In a traced display: for position 1 that figure, its two construction lines, the mark and
// the title; for later positions the mark alone, a circle r/3 about the traced point.
void drawCouplerAndRocker(Console& console, const PlotFrame& frame, const LinkageData& linkage,
                          const PositionStore& store, std::int64_t i);

}  // namespace torvek
