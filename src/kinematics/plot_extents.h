// The plot extents: the axis-parallel box around everything the graphic display must show,
// reset around the fixed pivots and widened by every solved position of a sweep.
#pragma once

#include "kinematics/linkage.h"

namespace torvek {

// The box around A0 and B0 alone.
void resetPlotExtents(PlotExtents& extents, const LinkageData& data);

// Takes in A and B of the position, P when the coupler-curve answer is "Y" and C when the
// centrode answer is "Y". Comparisons are strict, so an equal value never replaces a bound.
void updatePlotExtents(PlotExtents& extents, const LinkagePosition& position,
                       const LinkageData& data);

}  // namespace torvek
