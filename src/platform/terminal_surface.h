// The terminal surface: shows the screen in an ANSI/VT terminal (the character grid as UTF-8,
// graphics as braille) and reads the keys typed there.
#pragma once

#include <memory>
#include <string>

#include "platform/surface.h"

namespace torvek {

// Takes over the terminal on standard input and output: the alternate screen, autowrap off and
// raw input with the signal keys off, so that Ctrl+C arrives as the key of code 3. The terminal
// is put back by restore(), by the surface's destructor, and by handlers of SIGINT, SIGTERM,
// SIGHUP and of every other signal whose default ends the process, which then end it by the
// same signal; a stop gives the terminal back and a continue takes it again. Returns null, with
// the status and the reason in `failure`, when standard input or output is not a terminal (64),
// when the terminal cannot move the cursor (TERM=dumb; 69) or no pipe can be made (71).
std::unique_ptr<Surface> openTerminalSurface(SurfaceFailure& failure);

}  // namespace torvek
