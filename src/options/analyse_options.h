// The options of `torvek analyse` as one table: the command line read by it (with the linkage
// file, if any, under it), its synopsis in --help, and the table as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "options/option_table.h"
#include "options/option_values.h"
#include "reports/columns.h"
#include "reports/formats.h"
#include "reports/linkage_file.h"

namespace torvek::options {

// A mechanism other than the four-bar, by its dimensions on the command line or from a linkage
// file (the mechanism core builds it): "slider-crank" (CRANK,ROD[,OFFSET]),
// "inverted-slider-crank" (CRANK,GROUND,SLOT), or a six-bar ("watt-ii", "stephenson-iii",
// "slider-six-bar") by the points of its first position.
struct MechanismOptions : reports::MechanismPart {
  bool rangeGiven = false, stepGiven = false;
};

struct AnalyseOptions {
  // The linkage (or mechanism) and motion as given: the linkage file's, with the command line's
  // options over them. This is what --save writes.
  reports::LinkageDocument input;
  // The first position as points (given by lengths: filled in by resolveFirstPosition).
  analysis::Linkage linkage;
  bool couplerPointGiven = false;
  analysis::Motion motion;
  // The rows' format; nullptr: from --output's name, else a table at a terminal and CSV
  // elsewhere.
  const reports::Format* format = nullptr;
  std::string outputPath;       // empty: standard output
  std::string plotPath;         // empty: no plot
  std::string factsPath;        // empty: no facts file
  std::string chartsPath;       // empty: no charts
  std::string dxfPath;          // empty: no drawing
  reports::ColumnList columns;  // empty: every column, or those that fit a terminal
  std::string linkagePath;      // the linkage file read, "" for none
  std::string savePath;         // empty: nothing saved
  // Set for a mechanism other than the four-bar: `motion` is then its input's (degrees of a
  // crank or lengths of a slider) and `linkage` is not used.
  std::optional<MechanismOptions> mechanism;
  bool help = false;
};

using AnalyseError = OptionError;

// The options as the command line gives them, before the linkage file (if any) is taken under
// them: each is set only when it was given.
struct GivenOptions {
  std::optional<analysis::Point> a0, a1, b0, b1, p1, couplerPoint;
  std::optional<analysis::LinkLengths> lengths;
  std::optional<double> crankAngle, groundAngle;
  std::optional<analysis::Assembly> assembly;
  std::optional<analysis::Driver> driver;
  std::optional<double> range, step, speed, acceleration;
  std::optional<bool> throughLimits;
  std::optional<bool> otherForm;
  std::optional<std::string> unit;
  std::optional<std::vector<double>> sliderCrank, invertedSliderCrank;
  std::optional<double> slideAngle;
  std::optional<bool> bySlider;
  std::optional<std::string> sixBar;
  std::optional<analysis::Point> c1, d1, d0;
};

// What the table's rows set: the options given, and the outputs straight into the options.
struct AnalyseArguments {
  GivenOptions given;
  AnalyseOptions options;
};

const std::vector<OptionRow<AnalyseArguments>>& analyseOptionTable();

// The table as JSON (see optionTableJson), for the studio's fields.
std::string analyseOptionsJson();

// The arguments after "analyse". Throws AnalyseError for a missing or malformed option, a zero
// step, a non-finite number or two outputs on one file.
AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments);

// The synopsis of --help, from the table.
std::string analyseSynopsis();

std::string analyseUsageText();

}  // namespace torvek::options
