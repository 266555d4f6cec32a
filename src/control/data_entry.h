// The data-entry dialogue: the banner, the title block, the display mode, the pivots, the
// yes/no questions, the coupler point and the range of motion.
#pragma once

#include "control/program.h"

namespace torvek {

// Clears the screen and prints the banner line and a blank line; at start-up only.
void showOpeningBanner(Console& console);

// The data set up to its questions: title block, display mode, pivots, the coupler-curve
// question and, without a coupler curve, the centrode question.
void enterNewData(Program& program);

// The coupler point.
void enterCouplerPoint(Program& program);

// The range of motion, on a cleared screen, after the plot extents are reset.
void enterMotionRange(Program& program);

}  // namespace torvek
