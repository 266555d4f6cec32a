// `torvek analyse`: the command line of the analysis mode, its checks and its outputs.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "reports/columns.h"
#include "reports/formats.h"

namespace torvek::analysis {

struct AnalyseOptions {
  Linkage linkage;
  bool couplerPointGiven = false;
  Motion motion;
  // The rows' format; nullptr: from --output's extension, else a table at a terminal and CSV
  // elsewhere.
  const OutputFormat* format = nullptr;
  std::string outputPath;  // empty: standard output
  std::string plotPath;    // empty: no plot
  std::string factsPath;   // empty: no facts file
  std::string chartsPath;  // empty: no charts
  ColumnList columns;      // empty: every column, or those that fit a terminal
  bool help = false;
};

struct AnalyseError {
  std::string message;  // one line naming the option
};

// The arguments after "analyse". Throws AnalyseError for a missing or malformed option, a zero
// step, a non-finite number or two outputs on one file.
AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments);

std::string analyseUsageText();

// The whole command: parse, check, open the outputs, run, report. Returns the exit status.
int runAnalyseCommand(int argc, char** argv);

}  // namespace torvek::analysis
