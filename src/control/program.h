// The program-wide records, held together for the whole run and passed by reference.
#pragma once

#include "graphics/plot_frame.h"
#include "kinematics/linkage.h"
#include "screen/console.h"

namespace torvek {

enum class DisplayMode { EGA, VGA };  // screen mode 9 (640 x 350) or 12 (640 x 480)

class SessionObserver;

struct Program {
  Program(Console& c, SessionObserver& o) : console(c), observer(o) {}
  Console& console;
  SessionObserver& observer;  // the outputs the options attached, all of them at once
  LinkageData linkage;
  MotionRange range;
  DisplayMode displayMode = DisplayMode::VGA;
  PositionStore store;
  PlotExtents extents;
  PlotFrame plotFrame;
};

}  // namespace torvek
