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
// SIGHUP and of the crash signals, which then end the process by the same signal. Returns null,
// with the reason in `error`, when standard input or output is not a terminal.
std::unique_ptr<Surface> openTerminalSurface(std::string& error);

}  // namespace torvek
