// The options of `torvek synthesise` as one table, a row per option with the task it belongs
// to (motion, function, path, or every task): the command line read by it, its synopsis in
// --help, and the table as JSON.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "options/option_table.h"
#include "options/option_values.h"
#include "reports/formats.h"
#include "synthesis/synthesis.h"

namespace torvek::options {

struct SynthesiseOptions {
  synthesis::Task task = synthesis::Task::Motion;
  std::vector<synthesis::Pose> poses;
  synthesis::MotionChoices choices;
  synthesis::FunctionTask function;
  std::string expression;  // the function's text, when given
  synthesis::PathTask path;
  int keep = 10;
  bool keepDefective = false;
  synthesis::Constraints constraints;  // every task's, handed to it by the command
  // The designs' format (the registry's); nullptr: a table at a terminal, else CSV.
  const reports::Format* format = nullptr;
  std::string outputPath;   // empty: standard output
  std::string plotPath;     // the best design
  std::string plotAllPath;  // every design shown, overlaid
  std::string dxfPath;      // the best design as a DXF drawing
  std::string dxfDir;       // every design as a DXF drawing, 001.dxf the best (may be saveDir)
  std::string saveDir;
  std::string curvesPath;  // the Burmester curves (4 poses) or the structural error (function)
  std::vector<std::pair<std::string, std::string>> inputs;  // option and path of files read
  bool help = false;
};

using SynthesiseError = OptionError;

const std::vector<OptionRow<SynthesiseOptions>>& synthesiseOptionTable();

// The table as JSON (see optionTableJson), for the studio's task fields.
std::string synthesiseOptionsJson();

// The arguments after "synthesise". Throws SynthesiseError for a wrong option or value (files of
// poses or points are read here too).
SynthesiseOptions parseSynthesiseOptions(const std::vector<std::string>& arguments);

// The checks on options given together (`given` names those given): throws SynthesiseError
// for two that exclude each other, or one that needs another.
void checkSynthesiseOptionsTogether(const SynthesiseOptions& o, const std::set<std::string>& given);

// The synopsis of --help, from the table.
std::string synthesiseSynopsis();

std::string synthesiseUsageText();

}  // namespace torvek::options
