// SIGINT, SIGTERM and SIGHUP as requests to stop: the handler only records the signal, and
// the surfaces end the run at their next key read, so that main can restore the surface, write
// out every output and end with the signal's status.
#pragma once

namespace torvek {

// Installs the handlers (once; later calls do nothing).
void installStopSignals();

// The signal that asked the program to stop, or 0.
int pendingStopSignal();

// What the handlers do, for a surface that installs handlers of its own for these signals
// (the terminal, which must also wake its key wait): records the signal and writes the pipe
// below. Async-signal-safe.
void recordStopSignal(int signal);

// The read end of a pipe that receives a byte for every stop signal, for poll().
int stopSignalFd();

// Throws ProgramExit{128 + signal} when a stop signal has arrived. Cheap (one relaxed atomic
// read): the key waits call it, and so does long work every kStepsBetweenStopChecks steps.
void stopIfSignalled();

// Ends the process by the stop signal itself, its default action restored, once main has put
// everything back: a shell that started the program in a terminal sees it ended by the signal
// (and a script run from it stops there too). 128 + signal should the signal not end it.
[[noreturn]] void endByStopSignal(int signal);

// How often a sweep or a display of millions of positions looks for a stop signal: a few
// thousand steps take well under a tenth of a second.
inline constexpr int kStepsBetweenStopChecks = 1024;

}  // namespace torvek
