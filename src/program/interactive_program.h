// The interactive program's whole entry: the options, the key script and a linkage file's
// answers, the outputs checked, the surface opened, the run, the surface given back and the
// exit status. The command line's `torvek` and the browser's programs start it the same way.
#pragma once

#include "platform/standard_streams.h"

namespace torvek::program {

// Runs the interactive program on the command line's arguments (argv[0] is the program's name)
// and returns its exit status. `closed` is what openClosedStandardStreams() found at the start
// of the process. Installs the stop signals first; a stop signal that ends the run ends the
// process as that signal, once the outputs are written out and the surface is given back.
int runInteractiveProgram(int argc, char** argv, const ClosedStreams& closed);

}  // namespace torvek::program
