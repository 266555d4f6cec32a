// The studio's fields from the commands' tables of options: the tables as JSON, from which the
// page builds its fields (label, placeholder, default, bounds, words), and a typed value checked
// by its row as the command line checks it, so that the studio refuses in the command's words.
// Part of the studio's core module (studio_core.cpp).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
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

// A design task's options read as the command reads them, each by its row and then together,
// so that two options that exclude each other are refused as the command refuses them (--b0
// with --ground-angle, say): {"task":"path","options":[["--b0","4,0"],...]} answers
// {"refusal":""} when the command takes them, else {"refusal": its words}.
EMSCRIPTEN_KEEPALIVE const char* studio_synthesise_check(const char* request) {
  using namespace torvek::options;
  refusal.clear();
  try {
    const nlohmann::json q = nlohmann::json::parse(request);
    const std::string task = q.at("task").get<std::string>();
    SynthesiseOptions o;
    o.task = task == "path"       ? torvek::synthesis::Task::Path
             : task == "function" ? torvek::synthesis::Task::Function
                                  : torvek::synthesis::Task::Motion;
    std::set<std::string> given;
    for (const nlohmann::json& pair : q.at("options")) {
      const std::string option = pair.at(0).get<std::string>();
      const std::string text = pair.at(1).get<std::string>();
      const auto& table = synthesiseOptionTable();
      const auto row = std::find_if(table.begin(), table.end(),
                                    [&](const auto& r) { return r.description.name == option; });
      if (row == table.end()) throw OptionError{"unknown option \"" + option + "\""};
      row->set(o, checkOptionValue(row->description.value, option, text));
      given.insert(option);
    }
    checkSynthesiseOptionsTogether(o, given);
  } catch (const OptionError& e) {
    refusal = e.message;
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  static std::string answer;
  answer = nlohmann::json{{"refusal", refusal}}.dump();
  return answer.c_str();
}

}  // extern "C"
