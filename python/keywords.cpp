// The module's keyword arguments and the rows of the commands' tables that read them.
#include "keywords.h"

#include <pybind11/stl.h>

#include <cstring>
#include <stdexcept>

#include "bindings.h"
#include "conversions.h"

namespace torvek::python {

using options::OptionDescription;
using options::OptionDescriptions;
using options::OptionRow;
using options::optionTableJson;

namespace {

// A keyword as it is written in a call, and the option where it is not the keyword's
// --kebab-case: a list of the values of an option that repeats (poses: --pose ...), or the
// four lengths of --lengths given one by one.
struct Written {
  // The group of keywords this one belongs to. Lookups match it as text together with the keyword,
  // so the same keyword may stand under several calls, each with its own entry.
  const char* call;
  const char* keyword;
  // Says which command's table is searched for the option.
  const char* command;
  // Null means that the option's name is made from the keyword by kebabOption.
  const char* option = nullptr;
};

// Ties each keyword to an option by name only; resolved() looks the names up at run time, so a
// misspelt entry compiles and fails when the table is first used. Several keywords may lead to one
// row, as ground, crank, coupler and rocker all do to --lengths. A pair of call and keyword should
// appear once, since keywordRow stops at the first match. The synthesis's entries are compiled
// only with its command, because without that command's table their lookup would throw.
constexpr Written kWritten[] = {
    {"Linkage", "a0", "analyse"},
    {"Linkage", "a1", "analyse"},
    {"Linkage", "b0", "analyse"},
    {"Linkage", "b1", "analyse"},
    {"Linkage", "p1", "analyse"},
    {"Linkage.from_lengths", "ground", "analyse", "--lengths"},
    {"Linkage.from_lengths", "crank", "analyse", "--lengths"},
    {"Linkage.from_lengths", "coupler", "analyse", "--lengths"},
    {"Linkage.from_lengths", "rocker", "analyse", "--lengths"},
    {"Linkage.from_lengths", "crank_angle", "analyse"},
    {"Linkage.from_lengths", "assembly", "analyse"},
    {"Linkage.from_lengths", "coupler_point", "analyse"},
    {"Linkage.from_lengths", "p1", "analyse"},
    {"Linkage.from_lengths", "a0", "analyse"},
    {"Linkage.from_lengths", "ground_angle", "analyse"},
    {"Linkage.unit", "unit", "analyse"},
    // Linkage.analyse's motion, also that of Linkage.facts and Linkage.save.
    {"Linkage.analyse", "driver", "analyse"},
    {"Linkage.analyse", "range", "analyse"},
    {"Linkage.analyse", "step", "analyse"},
    {"Linkage.analyse", "speed", "analyse"},
    {"Linkage.analyse", "acceleration", "analyse"},
    {"Linkage.analyse", "through_limits", "analyse"},
    // The columns analyse() computes (not of the motion, so not read by facts and save).
    {"Linkage.analyse", "columns", "analyse"},
    // Also the columns of Result.to_json.
    {"Result.to_csv", "columns", "analyse"},
    // The mechanisms of the mechanism core, and their motion.
    {"Mechanism.slider_crank", "crank", "analyse", "--slider-crank"},
    {"Mechanism.slider_crank", "rod", "analyse", "--slider-crank"},
    {"Mechanism.slider_crank", "offset", "analyse", "--slider-crank"},
    {"Mechanism.slider_crank", "crank_angle", "analyse"},
    {"Mechanism.slider_crank", "slide_angle", "analyse"},
    {"Mechanism.slider_crank", "a0", "analyse"},
    {"Mechanism.slider_crank", "input", "analyse"},
    {"Mechanism.slider_crank", "unit", "analyse"},
    {"Mechanism.inverted_slider_crank", "crank", "analyse", "--inverted-slider-crank"},
    {"Mechanism.inverted_slider_crank", "ground", "analyse", "--inverted-slider-crank"},
    {"Mechanism.inverted_slider_crank", "slot", "analyse", "--inverted-slider-crank"},
    {"Mechanism.inverted_slider_crank", "crank_angle", "analyse"},
    {"Mechanism.inverted_slider_crank", "ground_angle", "analyse"},
    {"Mechanism.inverted_slider_crank", "a0", "analyse"},
    {"Mechanism.inverted_slider_crank", "unit", "analyse"},
    {"Mechanism.six_bar", "kind", "analyse", "--six-bar"},
    {"Mechanism.six_bar", "a0", "analyse"},
    {"Mechanism.six_bar", "a1", "analyse"},
    {"Mechanism.six_bar", "b0", "analyse"},
    {"Mechanism.six_bar", "b1", "analyse"},
    {"Mechanism.six_bar", "c1", "analyse"},
    {"Mechanism.six_bar", "p1", "analyse"},
    {"Mechanism.six_bar", "d1", "analyse"},
    {"Mechanism.six_bar", "d0", "analyse"},
    {"Mechanism.six_bar", "slide_angle", "analyse"},
    {"Mechanism.six_bar", "unit", "analyse"},
    {"Mechanism.analyse", "range", "analyse"},
    {"Mechanism.analyse", "step", "analyse"},
    {"Mechanism.analyse", "speed", "analyse"},
    {"Mechanism.analyse", "acceleration", "analyse"},
    {"Mechanism.analyse", "through_limits", "analyse"},
#if TORVEK_HAVE_SYNTHESIS
    {"synthesise.motion", "poses", "synthesise", "--pose"},
    {"synthesise.motion", "a1", "synthesise"},
    {"synthesise.motion", "b1", "synthesise"},
    {"synthesise.motion", "a0", "synthesise"},
    {"synthesise.motion", "b0", "synthesise"},
    {"synthesise.motion", "keep", "synthesise"},
    {"synthesise.motion", "keep_defective", "synthesise"},
    {"synthesise.motion", "type", "synthesise"},
    {"synthesise.motion", "min_transmission", "synthesise"},
    {"synthesise.motion", "length_range", "synthesise"},
    {"synthesise.motion", "max_ratio", "synthesise"},
    {"synthesise.motion", "fixed_region", "synthesise"},
    {"synthesise.function", "pairs", "synthesise", "--pair"},
    {"synthesise.function", "function", "synthesise"},
    {"synthesise.function", "x", "synthesise"},
    {"synthesise.function", "input_range", "synthesise"},
    {"synthesise.function", "output_range", "synthesise"},
    {"synthesise.function", "input_start", "synthesise"},
    {"synthesise.function", "output_start", "synthesise"},
    {"synthesise.function", "points", "synthesise"},
    {"synthesise.function", "fit", "synthesise"},
    {"synthesise.function", "ground_length", "synthesise"},
    {"synthesise.function", "a0", "synthesise"},
    {"synthesise.function", "ground_angle", "synthesise"},
    {"synthesise.function", "keep", "synthesise"},
    {"synthesise.function", "keep_defective", "synthesise"},
    {"synthesise.function", "type", "synthesise"},
    {"synthesise.function", "min_transmission", "synthesise"},
    {"synthesise.function", "length_range", "synthesise"},
    {"synthesise.function", "max_ratio", "synthesise"},
    {"synthesise.function", "fixed_region", "synthesise"},
    {"synthesise.path", "points", "synthesise", "--point"},
    {"synthesise.path", "closed", "synthesise"},
    {"synthesise.path", "a0", "synthesise"},
    {"synthesise.path", "b0", "synthesise"},
    {"synthesise.path", "ground_angle", "synthesise"},
    {"synthesise.path", "crank_angles", "synthesise"},
    {"synthesise.path", "time", "synthesise"},
    {"synthesise.path", "threads", "synthesise"},
    {"synthesise.path", "seed", "synthesise"},
    {"synthesise.path", "keep", "synthesise"},
    {"synthesise.path", "keep_defective", "synthesise"},
    {"synthesise.path", "type", "synthesise"},
    {"synthesise.path", "min_transmission", "synthesise"},
    {"synthesise.path", "length_range", "synthesise"},
    {"synthesise.path", "max_ratio", "synthesise"},
    {"synthesise.path", "fixed_region", "synthesise"},
    {"synthesise.path", "coupler_region", "synthesise"},
#endif
};

// through_limits: --through-limits.
std::string kebabOption(const char* keyword) {
  std::string name = std::string("--") + keyword;
  // Only underscores are changed, so the two leading dashes stay: keep_defective gives
  // --keep-defective.
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// Picks a command's table by name, both for resolved() and for the name a Python caller hands to
// _option_table. That second use is why an unknown name is an InputError, which Python sees as a
// ValueError. In a build without the synthesis, "synthesise" is refused like any other unknown
// name.
OptionDescriptions descriptionsOfCommand(const std::string& command) {
  if (command == "analyse") return descriptionsOf(options::analyseOptionTable());
#if TORVEK_HAVE_SYNTHESIS
  if (command == "synthesise") return descriptionsOf(options::synthesiseOptionTable());
#endif
  throw InputError{"the commands with a table of options are analyse and synthesise, not \"" +
                   command + "\""};
}

// Finds the row of every entry in kWritten and keeps a pointer to it. The list of descriptions
// searched is a temporary that is gone after the statement, so it has to refer to the rows of the
// command's table and not hold copies: the pointers are used for as long as the module is loaded,
// and analyseRow compares them with addresses inside the table.
std::vector<KeywordOption> resolved() {
  std::vector<KeywordOption> out;
  for (const Written& w : kWritten) {
    // A name written out in the entry wins: poses has --pose, where the keyword alone would give
    // --poses. For a1 nothing is written, and the name becomes --a1.
    const std::string name = w.option ? w.option : kebabOption(w.keyword);
    const OptionDescription* row = findOption(descriptionsOfCommand(w.command), name);
    // An entry without a row is a mistake in kWritten and not in what the user typed, so it is a
    // logic_error and not an InputError. It stops the whole table from being built, whichever
    // keyword was asked for, and the message names the entry to correct.
    if (!row) throw std::logic_error(std::string(w.call) + "'s " + w.keyword + ": no row " + name);
    out.push_back({w.call, w.keyword, w.command, row});
  }
  return out;
}

}  // namespace

// Built at the first call and kept, so the references handed out stay valid. The language makes
// the initialisation of a local static run once even when threads arrive together; if resolved()
// throws, nothing is kept and the next call tries again.
const std::vector<KeywordOption>& keywordOptions() {
  static const std::vector<KeywordOption> options = resolved();
  return options;
}

// Gives the row whose words and bounds check a keyword's value, as factsMany does for the assembly
// of Linkage.from_lengths. Both names must match an entry of kWritten exactly; a pair that is not
// there is an error in the calling code, hence the logic_error.
const OptionDescription& keywordRow(const char* call, const char* keyword) {
  for (const KeywordOption& k : keywordOptions()) {
    // Compared by content, since equal literals in different source files need not share an
    // address.
    if (std::strcmp(k.call, call) == 0 && std::strcmp(k.keyword, keyword) == 0) return *k.row;
  }
  throw std::logic_error(std::string(call) + " has no keyword " + keyword + " of an option");
}

// Goes from a keyword to the full row of analyse's table, typed for AnalyseArguments, where
// keywordRow gives only the description inside it.
const OptionRow<options::AnalyseArguments>& analyseRow(const char* call, const char* keyword) {
  const OptionDescription& description = keywordRow(call, keyword);
  for (const auto& row : options::analyseOptionTable()) {
    // The same object and not merely an equal one: keywordRow returns a reference into the table,
    // so the address identifies the row. A keyword of synthesise has its description in another
    // table, matches nothing here and ends in the logic_error below.
    if (&row.description == &description) return row;
  }
  throw std::logic_error(std::string(call) + "'s " + keyword + " is not an option of analyse");
}

// Both functions work from the same tables that the keyword arguments are read with, so what they
// return cannot drift from what the module checks.
void bindOptionTables(py::module_& m) {
  m.def(
      "_option_table",
      [](const std::string& command) { return optionTableJson(descriptionsOfCommand(command)); },
      py::arg("command"),
      "The command's table of options as JSON text (as the studio's fields read it).");
  m.def(
      "_keywords",
      [] {
        py::list out;
        // The first use of keywordOptions() may be here, in which case an entry of kWritten
        // without a row shows itself as an error of this call. The option's name is taken from the
        // row that was found and not from the entry, so it is there too for keywords whose entry
        // leaves it null.
        for (const KeywordOption& k : keywordOptions()) {
          out.append(py::make_tuple(k.call, k.keyword, k.command, k.row->name));
        }
        return out;
      },
      "Every keyword argument that is an option, as (call, keyword, command, option).");
}

}  // namespace torvek::python
