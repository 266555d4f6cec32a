// `torvek analyse`: the analysis mode's run, its checks and its outputs (its options in
// options/analyse_options.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/analyse_options.h"
#include "platform/output_files.h"

namespace torvek::app {

// A first position given by lengths, closed into points (o.linkage, and o.input's cameOutAs);
// nothing for one given by points. Returns the one-line problem (status 65) when the lengths do
// not close at that crank angle.
std::optional<std::string> resolveFirstPosition(options::AnalyseOptions& options);

// The whole command: parse, check, open the outputs, run, report. Returns the exit status.
// The files the command reads and writes, as the one output plan takes them: the rows (or
// standard output) and the facts line by line, the pictures, the drawing and the saved linkage
// whole, the linkage file read as an input.
OutputPlan outputPlan(const options::AnalyseOptions& options);

int runAnalyseCommand(int argc, char** argv);

}  // namespace torvek::app
