// `torvek synthesise TASK ...` (also `synthesize`): a four-bar designed from its task (motion
// through poses, a function, a path), every design checked by the analysis core; its run, its
// checks and its outputs (its options in options/synthesise_options.h).
#pragma once

#include "options/synthesise_options.h"
#include "platform/output_files.h"

namespace torvek::app {

// The files the command reads and writes, as the one output plan takes them: every file whole
// (standard output aside), the linkage files and drawings of the designs as folders, the files
// of targets read as inputs.
OutputPlan outputPlan(const options::SynthesiseOptions& options);

// The whole command; returns the exit status.
int runSynthesiseCommand(int argc, char** argv);

}  // namespace torvek::app
