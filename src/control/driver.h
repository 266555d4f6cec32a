// The program driver: banner, dialogue, sweep, graphics and the one-key main menu.
#pragma once

#include "platform/surface.h"

namespace torvek {

enum class DriverPhase {
  Banner,
  NewData,
  CouplerPointEntry,
  CentrodeQuestion,
  RangeEntry,
  Sweep,
  GraphicsPrompt,
  GraphicDisplay,
  Menu,
  Quit,
};

// Runs the whole program on a surface and returns its exit status. A fatal error ends the
// run with the fatal stop. The surface is not restored here; that is the caller's.
int runProgram(Surface& surface);

}  // namespace torvek
