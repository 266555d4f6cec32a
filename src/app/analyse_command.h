// `torvek analyse`: the command line of the analysis mode, its checks and its outputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "options/option_values.h"
#include "reports/columns.h"
#include "reports/formats.h"
#include "reports/linkage_file.h"

namespace torvek::analysis {

struct AnalyseOptions {
  // The linkage and motion as given: the linkage file's, with the command line's options over
  // them. This is what --save writes.
  LinkageDocument input;
  // The first position as points (given by lengths: filled in by resolveFirstPosition).
  Linkage linkage;
  bool couplerPointGiven = false;
  Motion motion;
  // The rows' format; nullptr: from --output's name, else a table at a terminal and CSV
  // elsewhere.
  const OutputFormat* format = nullptr;
  std::string outputPath;   // empty: standard output
  std::string plotPath;     // empty: no plot
  std::string factsPath;    // empty: no facts file
  std::string chartsPath;   // empty: no charts
  ColumnList columns;       // empty: every column, or those that fit a terminal
  std::string linkagePath;  // the linkage file read, "" for none
  std::string savePath;     // empty: nothing saved
  bool help = false;
};

using AnalyseError = OptionError;

// The arguments after "analyse". Throws AnalyseError for a missing or malformed option, a zero
// step, a non-finite number or two outputs on one file.
AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments);

// A first position given by lengths, closed into points (o.linkage, and o.input's cameOutAs);
// nothing for one given by points. Returns the one-line problem (status 65) when the lengths do
// not close at that crank angle.
std::optional<std::string> resolveFirstPosition(AnalyseOptions& options);

std::string analyseUsageText();

// The whole command: parse, check, open the outputs, run, report. Returns the exit status.
int runAnalyseCommand(int argc, char** argv);

}  // namespace torvek::analysis
