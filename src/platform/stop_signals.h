// SIGINT, SIGTERM and SIGHUP as requests to stop: the handler only records the signal, and
// the surfaces end the run at their next key read, so that main can restore the surface and
// exit with 128 + the signal's number.
#pragma once

namespace torvek {

// Installs the handlers (once; later calls do nothing).
void installStopSignals();

// The signal that asked the program to stop, or 0.
int pendingStopSignal();

// The read end of a pipe that receives a byte for every stop signal, for poll().
int stopSignalFd();

// Throws ProgramExit{128 + signal} when a stop signal has arrived. Cheap (one relaxed atomic
// read): the key waits call it, and so does long work every kStepsBetweenStopChecks steps.
void stopIfSignalled();

// How often a sweep or a display of millions of positions looks for a stop signal: a few
// thousand steps take well under a tenth of a second.
inline constexpr int kStepsBetweenStopChecks = 1024;

}  // namespace torvek
