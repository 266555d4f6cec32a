// The module's keyword arguments that are options of a command, each read and checked by the
// row of the command's table of options: the one place where a snake_case keyword meets its
// --kebab-case row, so that the module refuses a value as the command refuses it.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "options/analyse_options.h"
#include "options/option_table.h"
#if TORVEK_HAVE_SYNTHESIS
#include "options/synthesise_options.h"
#endif

namespace torvek::python {

// A keyword argument and the option it stands for.
struct KeywordOption {
  const char* call;     // where it is given: "Linkage.analyse", "synthesise.path", ...
  const char* keyword;  // "through_limits"
  const char* command;  // "analyse" or "synthesise"
  const options::OptionDescription* row;
};

// Every keyword argument of the module that is an option, in the order of the calls.
const std::vector<KeywordOption>& keywordOptions();

// The row of a keyword of a call; a keyword that is no option's is a std::logic_error.
const options::OptionDescription& keywordRow(const char* call, const char* keyword);

// The analyse table's row of a keyword, with its setter (for the rows whose check is their
// setter's: --unit, --columns).
const options::OptionRow<options::AnalyseArguments>& analyseRow(const char* call,
                                                                const char* keyword);

}  // namespace torvek::python
