// One step of a motion sweep, worked out on its own: the coupler angle of step I, the solved
// position, its instant centre and coupler point. Nothing is printed and nothing waits.
#pragma once

#include <cstdint>

#include "kinematics/linkage.h"
#include "kinematics/position_solution.h"

namespace torvek {

// The number of steps N of a range: floor(|displacement / increment|) + 1, as a float.
// A zero increment is the fatal error "Division by zero" ("Overflow" for 0 / 0).
float sweepStepCount(const MotionRange& range);

// What stays the same through one sweep.
struct SweepPlan {
  float stepCount = 0;             // N = floor(|displacement / increment|) + 1, as a float
  std::int64_t positionCount = 0;  // N as a count, capped far beyond any sweep that can run
  float dTheta = 0;                // the increment in radians; its sign is the direction
  LinkVectors links;               // of the first position
  bool withPoint = false;          // the coupler-curve answer is "Y"
};

// The plan of a sweep of the linkage through the range; fails as sweepStepCount does.
SweepPlan planSweep(const LinkageData& data, const MotionRange& range);

// Whether step I of the plan runs: I <= N, compared as the program compares them.
bool stepInRange(const SweepPlan& plan, std::int64_t step);

struct SweepStep {
  std::int64_t step = 0;  // I, from 1
  float theta = 0;        // the coupler's turn, (I - 1) dTheta, in radians
  bool assembled = false;
  // THETA is always set; the rest only when assembled.
  LinkagePosition position;
};

// Step I of the plan. previousCrankAngle carries the branch from step to step: 0 before the
// first step, and steps must be worked out in order; a step that does not assemble leaves it.
SweepStep solveSweepStep(const SweepPlan& plan, const LinkageData& data, std::int64_t step,
                         float& previousCrankAngle);

}  // namespace torvek
