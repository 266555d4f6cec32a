// `torvek synthesise TASK ...` (also `synthesize`): a four-bar designed from its task (motion
// through poses, a function, a path), every design checked by the analysis core; its run, its
// checks and its outputs (its options in options/synthesise_options.h).
#pragma once

#include "options/synthesise_options.h"

namespace torvek::app {

// The whole command; returns the exit status.
int runSynthesiseCommand(int argc, char** argv);

}  // namespace torvek::app
