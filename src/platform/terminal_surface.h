// The terminal surface: shows the screen in an ANSI/VT terminal (the character grid as UTF-8,
// graphics as braille) and reads the keys typed there.
#pragma once

#include <memory>
#include <string>

#include "platform/surface.h"

namespace torvek {

// Takes over the terminal on standard input and output: the alternate screen, autowrap off and
// raw input with the signal keys off, so that Ctrl+C arrives as the key of code 3. SIGINT,
// SIGTERM and SIGHUP are stop signals (stop_signals.h): they wake the key wait, which ends the
// run with ProgramExit{128 + signal}, and the terminal is put back by restore() (or the
// surface's destructor) like at any end. Every other signal whose default ends the process is
// answered at once by a handler that puts the terminal back and ends the process by that
// signal; a stop gives the terminal back and a continue takes it again. Returns null, with
// the status and the reason in `failure`, when standard input or output is not a terminal (64),
// when the terminal cannot move the cursor (TERM=dumb; 69) or no pipe can be made (71).
std::unique_ptr<Surface> openTerminalSurface(SurfaceFailure& failure);

}  // namespace torvek
