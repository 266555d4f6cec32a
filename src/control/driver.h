// The program driver: banner, dialogue, sweep, graphics and the one-key main menu.
#pragma once

#include <span>

#include "platform/surface.h"

namespace torvek {

class SessionObserver;

// Runs the whole program on a surface and returns its exit status; the observers are told of
// the session's events as they happen. A fatal error ends the run with the fatal stop. The
// surface is not restored here; that is the caller's.
int runProgram(Surface& surface, std::span<SessionObserver* const> observers = {});

}  // namespace torvek
