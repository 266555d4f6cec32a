// The plot frame of one graphic display: a 4:3 world window around the plot extents with a
// margin, and the unit size of every symbol drawn in it.
#pragma once

#include "kinematics/linkage.h"
#include "screen/console.h"

namespace torvek {

// All fields in world units; y grows upward.
struct PlotFrame {
  float centreX = 0, centreY = 0;       // centre of the extents
  float halfWidth = 0, halfHeight = 0;  // halfWidth is 4/3 of halfHeight
  float left = 0, right = 0;            // x of the window's edges
  float bottom = 0, top = 0;            // y of the window's edges
  float symbolRadius = 0;               // halfHeight / 30: 8 pixels across in both modes
};

// The frame of the extents, without touching the screen.
PlotFrame plotFrameOf(const PlotExtents& extents);

// Fills the frame from the extents, then opens a blank screen whose world window is the frame,
// with the cursor at the top left.
void setUpPlotFrame(Console& console, const PlotExtents& extents, PlotFrame& frame);

}  // namespace torvek
