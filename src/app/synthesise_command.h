// `torvek synthesise TASK ...` (also `synthesize`): a four-bar designed from its task (motion
// through poses, a function, a path), every design checked by the analysis core; its options,
// its checks and its outputs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options/option_values.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

enum class OutputFormat { Automatic, Table, Csv, Json };

struct SynthesiseOptions {
  Task task = Task::Motion;
  std::vector<Pose> poses;
  MotionChoices choices;
  FunctionTask function;
  std::string expression;  // the function's text, when given
  PathTask path;
  int keep = 10;
  bool keepDefective = false;
  OutputFormat format = OutputFormat::Automatic;
  std::string outputPath;  // empty: standard output
  std::string plotPath;
  std::string saveDir;
  std::string curvesPath;  // the Burmester curves (4 poses) or the structural error (function)
  std::vector<std::pair<std::string, std::string>> inputs;  // option and path of files read
  bool help = false;
};

using SynthesiseError = OptionError;

// The arguments after "synthesise". Throws SynthesiseError for a wrong option or value (files of
// poses or points are read here too).
SynthesiseOptions parseSynthesiseOptions(const std::vector<std::string>& arguments);

std::string synthesiseUsageText();

// The whole command; returns the exit status.
int runSynthesiseCommand(int argc, char** argv);

}  // namespace torvek::synthesis
