// The motion sweep: turns the coupler through the range of motion, solves every step, keeps
// it for the graphics, prints the position table and widens the plot extents.
#pragma once

#include "kinematics/linkage.h"
#include "kinematics/sweep_step.h"
#include "screen/console.h"

namespace torvek {

enum class SweepResult {
  Completed,  // every step of the range was solved
  Stopped,    // a step could not be assembled; the table ends with a message
};

// Told of every step as it is worked out, before its row is printed (and of the step that
// cannot be assembled, before the message).
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;
  virtual void positionSolved(const SweepStep& step) = 0;
};

// The whole sweep with its table. The extents must have been reset before. On a stop at step
// I, positions 1 to I - 1 are in the store and positionCount is I - 1.
SweepResult runMotionSweep(Console& console, const LinkageData& data, const MotionRange& range,
                           PositionStore& store, PlotExtents& extents,
                           SweepObserver* observer = nullptr);

}  // namespace torvek
