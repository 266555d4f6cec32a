// A command's options as one table, a row per option: its name, the kind of value it takes and
// the checks on it, its placeholder and default, the task or form it belongs to, its help line,
// and how the checked value lands in the command's options. From the table: the command line's
// parsing and refusals, the synopsis of --help, and the table as JSON for the studio's fields.
// The Python module checks a keyword argument by the same row (checkOptionValue,
// checkOptionNumber), so that it refuses in the command's words.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "options/option_values.h"

namespace torvek::options {

// The kinds of value an option takes.
enum class ValueKind {
  Flag,        // no value
  Number,      // a finite number (from `low` to `high` when the rule bounds it)
  Count,       // a whole number from `least` to `most`
  Seconds,     // more than 0 and at most a day
  Step,        // a number that is not zero
  Positive,    // a number greater than zero
  Point,       // X,Y: two numbers, `form` saying so in the refusal
  Numbers,     // from `least` to `most` numbers between commas
  Lengths,     // four lengths GROUND,CRANK,COUPLER,ROCKER, each greater than zero
  Word,        // one of `words`
  OutputFile,  // a file to write: not an empty name
  InputFile,   // a file to read (its reading refuses a name that does not open)
  Text,        // any text (the row's setter checks it)
};

// The kind's name in the table's JSON: "flag", "number", "count", ...
const char* valueKindName(ValueKind kind);

// The largest angle an option takes, in degrees: past it a direction is no longer told apart from
// its neighbours to a useful fraction of a degree.
constexpr double kLargestAngleDegrees = 1e6;

// What a value must be, as data.
struct ValueRule {
  ValueKind kind = ValueKind::Flag;
  int least = 0, most = 0;             // Count: the range; Point, Numbers: how many numbers
  std::string form;                    // Point, Numbers: what is wanted, in the refusal ("X,Y,DEG")
  std::vector<std::string> words;      // Word: the words taken, in the order the refusal lists them
  std::string lastSeparator = " or ";  // Word: before the refusal's last word
  // Number, Step: the largest size taken (0: any finite number). An angle's is
  // kLargestAngleDegrees.
  double largest = 0;
  // Number: the bounds, both included, when `ranged`.
  bool ranged = false;
  double low = 0, high = 0;

  static ValueRule flag() { return of(ValueKind::Flag); }
  static ValueRule number() { return of(ValueKind::Number); }
  static ValueRule number(double low, double high) {
    ValueRule rule = of(ValueKind::Number);
    rule.ranged = true;
    rule.low = low;
    rule.high = high;
    return rule;
  }
  static ValueRule count(int least, int most) { return of(ValueKind::Count, least, most); }
  static ValueRule seconds() { return of(ValueKind::Seconds); }
  static ValueRule step() { return of(ValueKind::Step); }
  // An angle in degrees, or a step of one, at most kLargestAngleDegrees in size.
  static ValueRule angle() { return bounded(of(ValueKind::Number)); }
  static ValueRule angleStep() { return bounded(of(ValueKind::Step)); }
  static ValueRule positive() { return of(ValueKind::Positive); }
  static ValueRule point() {
    ValueRule rule = of(ValueKind::Point, 2, 2);
    rule.form = "two numbers X,Y";
    return rule;
  }
  static ValueRule numbers(int least, int most, std::string form) {
    ValueRule rule = of(ValueKind::Numbers, least, most);
    rule.form = std::move(form);
    return rule;
  }
  static ValueRule lengths() { return of(ValueKind::Lengths); }
  static ValueRule word(std::vector<std::string> words, std::string lastSeparator = " or ") {
    ValueRule rule = of(ValueKind::Word);
    rule.words = std::move(words);
    rule.lastSeparator = std::move(lastSeparator);
    return rule;
  }
  static ValueRule outputFile() { return of(ValueKind::OutputFile); }
  static ValueRule inputFile() { return of(ValueKind::InputFile); }
  static ValueRule text() { return of(ValueKind::Text); }

 private:
  static ValueRule bounded(ValueRule rule);
  static ValueRule of(ValueKind kind, int least = 0, int most = 0) {
    ValueRule rule;
    rule.kind = kind;
    rule.least = least;
    rule.most = most;
    return rule;
  }
};

// An option as the table describes it, all but its setter.
struct OptionDescription {
  OptionDescription(std::string name, ValueRule value, std::string placeholder,
                    std::string defaultText, std::string group, std::string help,
                    bool repeats = false, std::string alias = "", bool inSynopsis = true)
      : name(std::move(name)),
        value(std::move(value)),
        placeholder(std::move(placeholder)),
        defaultText(std::move(defaultText)),
        group(std::move(group)),
        help(std::move(help)),
        repeats(repeats),
        alias(std::move(alias)),
        inSynopsis(inSynopsis) {}

  std::string name;  // "--step"
  ValueRule value;
  std::string placeholder;  // the value in the synopsis ("X,Y"); a word's: its words by "|"
  std::string defaultText;  // the value taken without the option; empty: none
  // The task (motion, function, path) or the first position's form (points, lengths) the
  // option belongs to, or several of them between commas ("motion,path"); empty: every one.
  std::string group;
  std::string help;        // one line
  bool repeats = false;    // given once per target (--pose ...), never "given twice"
  std::string alias;       // another name ("-h"), matched whole
  bool inSynopsis = true;  // false for --help, which the synopsis does not name
};

// Whether the option belongs to the task (or form): its group names it, or is empty.
bool inGroup(const OptionDescription& description, const std::string& task);

// A checked value, in the field its kind fills.
struct OptionValue {
  std::string text;             // as given
  double number = 0;            // Number, Count, Seconds, Step, Positive
  int count = 0;                // Count
  analysis::Point point;        // Point
  std::vector<double> numbers;  // Numbers
  analysis::LinkLengths lengths{};
  std::size_t word = 0;  // Word: its index in the rule's words
};

// The value's text read and checked by the rule; throws OptionError in the command's words.
OptionValue checkOptionValue(const ValueRule& rule, const std::string& option,
                             const std::string& text);

// A number already read (the Python module's argument) checked by a rule of a numeric kind
// (Number, Count, Seconds, Step, Positive); `text` is the value as given, for the refusal.
OptionValue checkOptionNumber(const ValueRule& rule, const std::string& option, double value,
                              const std::string& text);

// Numbers already read (the Python module's sequence, its items numbers and finite) checked by
// a rule of several numbers (Point, Numbers, Lengths); `text` is the value as given, for the
// refusal.
OptionValue checkOptionNumbers(const ValueRule& rule, const std::string& option,
                               const std::vector<double>& values, const std::string& text);

// The refusal of a value that is not as many numbers as a Point or Numbers rule takes, quoting
// `given` as it stands ("--pose wants X,Y,DEG, not \"1,2\"").
OptionError notTheNumbers(const ValueRule& rule, const std::string& option,
                          const std::string& given);

// How a command reads its arguments where commands differ.
struct OptionDialect {
  // "--" ends the options; "--help" and "-h" anywhere before it ask for help (the table then
  // has no row for them).
  bool helpAndEndOfOptions = false;
  // An argument that is not an option ("FILE", "-") is an operand, handed to `operand`;
  // without, it is an unknown option.
  bool operands = false;
  bool flagsOnce = false;         // a flag given twice is refused, as a value is
  bool valueNotAnOption = false;  // a separate value that reads as an option is refused
};

// What the parse found beside what the setters did.
struct ParsedOptions {
  bool help = false;
  std::set<std::string> given;  // the names of the rows given
};

// The rows' descriptions, in the table's order.
using OptionDescriptions = std::vector<const OptionDescription*>;

// The arguments read by the rows: each option found, its value checked, then `apply(row, value)`
// in the order given. `task` (when not empty) is the task the options must belong to. Throws
// OptionError.
ParsedOptions readOptions(const OptionDescriptions& descriptions, const OptionDialect& dialect,
                          const std::vector<std::string>& arguments, std::size_t first,
                          const std::string& task,
                          const std::function<void(std::size_t, const OptionValue&)>& apply,
                          const std::function<void(const std::string&)>& operand);

// The row of this name (or alias), or nullptr.
const OptionDescription* findOption(const OptionDescriptions& descriptions,
                                    const std::string& name);

// A synopsis from its layout: each "{--name}" is the row's "--name PLACEHOLDER" (" ..." after
// it for a row that repeats). A name that is no row's throws std::logic_error.
std::string synopsisText(const OptionDescriptions& descriptions, const std::string& layout);

// The names a layout refers to, in its order.
std::vector<std::string> synopsisNames(const std::string& layout);

// The table as JSON: an array of the rows, each with its name, kind, placeholder, default,
// group, help, whether it repeats, and its bounds or words where it has them.
std::string optionTableJson(const OptionDescriptions& descriptions);

// A command's table: each row's description and its setter into the command's options.
template <typename Target>
struct OptionRow {
  OptionDescription description;
  void (*set)(Target& target, const OptionValue& value);
};

template <typename Target>
OptionDescriptions descriptionsOf(const std::vector<OptionRow<Target>>& table) {
  OptionDescriptions descriptions;
  for (const OptionRow<Target>& row : table) descriptions.push_back(&row.description);
  return descriptions;
}

template <typename Target>
ParsedOptions parseOptionRows(const std::vector<OptionRow<Target>>& table,
                              const OptionDialect& dialect,
                              const std::vector<std::string>& arguments, std::size_t first,
                              const std::string& task, Target& target,
                              const std::function<void(const std::string&)>& operand = {}) {
  return readOptions(
      descriptionsOf(table), dialect, arguments, first, task,
      [&](std::size_t row, const OptionValue& value) { table[row].set(target, value); }, operand);
}

}  // namespace torvek::options
