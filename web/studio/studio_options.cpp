// The studio's fields from the commands' tables of options: the tables as JSON, from which the
// page builds its fields (label, placeholder, default, bounds, words), and a typed value checked
// by its row as the command line checks it, so that the studio refuses in the command's words.
// Part of the studio's core module (studio_core.cpp).
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "options/analyse_options.h"
#include "options/option_table.h"
#include "options/synthesise_options.h"

namespace {

std::string refusal;  // the last check's refusal, kept until the next check

// The row's own checks: its value's kind, then its setter on options of its own (a setter
// checks what the kind cannot: a unit's name, two options that disagree). Throws OptionError.
template <typename Target>
void check(const std::vector<torvek::options::OptionRow<Target>>& table, const std::string& option,
           const std::string& text) {
  for (const torvek::options::OptionRow<Target>& row : table) {
    if (row.description.name != option) continue;
    Target scratch;
    row.set(scratch, torvek::options::checkOptionValue(row.description.value, option, text));
    return;
  }
  throw torvek::options::OptionError{"unknown option \"" + option + "\""};
}

}  // namespace

extern "C" {

// The tables of `torvek analyse` and `torvek synthesise`: {"analyse": [...], "synthesise":
// [...]}, each the array of rows that optionTableJson writes.
EMSCRIPTEN_KEEPALIVE const char* studio_options() {
  static const std::string text = "{\"analyse\":" + torvek::options::analyseOptionsJson() +
                                  ",\"synthesise\":" + torvek::options::synthesiseOptionsJson() +
                                  "}";
  return text.c_str();
}

// A field's text checked by the row of `option` ("--step") in the table of `command`
// ("analyse" or "synthesise"): "" when the command takes it, else the command's refusal.
EMSCRIPTEN_KEEPALIVE const char* studio_option_check(const char* command, const char* option,
                                                     const char* text) {
  refusal.clear();
  try {
    if (std::string_view(command) == "analyse") {
      check(torvek::options::analyseOptionTable(), option, text);
    } else {
      check(torvek::options::synthesiseOptionTable(), option, text);
    }
  } catch (const torvek::options::OptionError& e) {
    refusal = e.message;
  }
  return refusal.c_str();
}

}  // extern "C"
