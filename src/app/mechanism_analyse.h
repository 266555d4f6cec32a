// `torvek analyse --slider-crank ...` and `--inverted-slider-crank ...`: a mechanism of the
// mechanism core analysed, its rows as CSV or JSON with a column per quantity in its own unit,
// and its facts.
#pragma once

#include "options/analyse_options.h"

namespace torvek::app {

// The run for options that name a mechanism (options.mechanism set). Returns the exit status.
int runMechanismAnalyse(const options::AnalyseOptions& options);

}  // namespace torvek::app
