// The synthesis core's records as the designs' writers name them: the one place where they see
// the synthesis by its names alone. Its functions are called as synthesis::name.
#pragma once

#include "synthesis/synthesis.h"

namespace torvek::reports {

using synthesis::AnglePair;
using synthesis::Candidate;
using synthesis::FunctionResult;
using synthesis::FunctionTask;
using synthesis::MotionChoices;
using synthesis::MotionResult;
using synthesis::PathPoint;
using synthesis::PathResult;
using synthesis::PathTask;
using synthesis::Pose;
using synthesis::Task;
using synthesis::TaskError;

}  // namespace torvek::reports
