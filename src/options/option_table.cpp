/*
 * Reads a command's arguments against a table of option descriptions, checks each value by its
 * row's rule and hands the result to the caller's `apply`. Text is parsed in checkOptionValue,
 * which passes single numbers and lengths on to checkOptionNumber and checkOptionNumbers, the
 * entry points for values already read, so both ways share those checks. The same descriptions
 * also give the synopsis and the JSON table. A wrong argument throws OptionError, a wrong table or
 * call std::logic_error. No state is kept between calls, but `apply` runs during the parse, so
 * options before a refused one have already been applied.
 */
#include "options/option_table.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/shortest_text.h"

namespace torvek::options {

namespace {

// An argument that reads as an option rather than a value: "--name", or "-" and a letter. A
// negative number ("-1,0", "-.5") is a value.
bool looksLikeOption(const std::string& text) {
  // A lone "-" is too short to count as an option. The cast is needed because std::isalpha is
  // undefined for a negative char, which a byte of non-ASCII text can be.
  return text.size() > 1 && text[0] == '-' &&
         (text[1] == '-' || std::isalpha(static_cast<unsigned char>(text[1])));
}

// Returns the index of the word that matches exactly, which the setter receives as
// OptionValue::word, so reordering a rule's words changes what its setter is given. The list for
// the refusal grows during the search and is complete only when no word matched.
std::size_t chosenWord(const ValueRule& rule, const std::string& option, const std::string& text) {
  std::string list;
  const std::size_t n = rule.words.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (text == rule.words[i]) return i;
    // With the words a, b, c and the separator " or " this builds "a, b or c"; a single word gets
    // no separator.
    list += (i == 0 ? "" : i + 1 == n ? rule.lastSeparator : ", ") + rule.words[i];
  }
  throw OptionError{option + " wants " + list + ", not \"" + text + "\""};
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : separator) + w;
  return text;
}

// A number of a bounded row no larger than its bound, refused in the words every bounded
// number is refused in.
double withinBound(const ValueRule& rule, const std::string& option, double value) {
  // The size is compared, so -2e6 is refused under a bound of 1e6 just as 2e6 is, while 1e6 itself
  // passes. A bound of 0 switches the check off.
  if (rule.largest > 0 && std::fabs(value) > rule.largest) {
    throw OptionError{option + " " + shortestText(value) + " is out of range: larger than " +
                      shortestText(rule.largest)};
  }
  return value;
}

}  // namespace

// Works on its own copy of the rule. The bound set here is enforced by withinBound and written to
// the JSON table as "largest".
ValueRule ValueRule::bounded(ValueRule rule) {
  rule.largest = kLargestAngleDegrees;
  return rule;
}

// These words are the "kind" values in the table's JSON, so changing one changes what its reader
// sees. The switch has no default, which lets a compiler warn when a new kind is left out.
const char* valueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Flag:
      return "flag";
    case ValueKind::Number:
      return "number";
    case ValueKind::Count:
      return "count";
    case ValueKind::Seconds:
      return "seconds";
    case ValueKind::Step:
      return "step";
    case ValueKind::Positive:
      return "positive";
    case ValueKind::Point:
      return "point";
    case ValueKind::Numbers:
      return "numbers";
    case ValueKind::Lengths:
      return "lengths";
    case ValueKind::Word:
      return "word";
    case ValueKind::OutputFile:
      return "output-file";
    case ValueKind::InputFile:
      return "input-file";
    case ValueKind::Text:
      return "text";
  }
  return "text";
}

OptionValue checkOptionNumber(const ValueRule& rule, const std::string& option, double value,
                              const std::string& text) {
  OptionValue v;
  v.text = text;
  switch (rule.kind) {
    case ValueKind::Number:
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // too. An infinite `high` means there is no upper bound, and the refusal then names only the
      // lower one.
      if (rule.ranged && !(value >= rule.low && value <= rule.high)) {
        throw wantsRefusal(option,
                           std::isinf(rule.high) ? "a number of at least " + shortestText(rule.low)
                                                 : "a number from " + shortestText(rule.low) +
                                                       " to " + shortestText(rule.high),
                           "\"" + text + "\"");
      }
      v.number = withinBound(rule, option, value);
      break;
    case ValueKind::Count:
      v.count = countValue(option, value, text, rule.least, rule.most);
      // The count is stored as a double too, so a setter may read either field.
      v.number = v.count;
      break;
    case ValueKind::Seconds:
      v.number = secondsValue(option, value, text);
      break;
    case ValueKind::Step:
      // Zero is refused first, then the size is checked against the bound.
      v.number = withinBound(rule, option, stepValue(option, value));
      break;
    case ValueKind::Positive:
      v.number = positiveValue(option, value);
      break;
    default:
      // Reached only when a caller passes a rule of another kind, which is a mistake in the
      // program and not in the user's argument.
      throw std::logic_error(option + " does not take a single number");
  }
  return v;
}

OptionValue checkOptionValue(const ValueRule& rule, const std::string& option,
                             const std::string& text) {
  OptionValue v;
  v.text = text;
  switch (rule.kind) {
    case ValueKind::Number:
    case ValueKind::Count:
    case ValueKind::Seconds:
    case ValueKind::Step:
    case ValueKind::Positive:
      return checkOptionNumber(rule, option, parseNumber(option, text), text);
    case ValueKind::Point: {
      // parseNumbers is held to exactly two fields here, so both elements exist whatever the
      // rule's `least` and `most` say.
      const std::vector<double> xy = parseNumbers(option, text, 2, 2, rule.form.c_str());
      v.point = {xy[0], xy[1]};
      break;
    }
    case ValueKind::Numbers:
      // The limits are cast to an unsigned type, so a rule must not hold a negative one: it would
      // turn into a huge count.
      v.numbers = parseNumbers(option, text, static_cast<std::size_t>(rule.least),
                               static_cast<std::size_t>(rule.most), rule.form.c_str());
      break;
    case ValueKind::Lengths: {
      std::vector<double> values;
      // The fields are read before they are counted, so "1,2,x" is refused for the x and not for
      // having three lengths. The count of four is checked later, in lengthsValue.
      for (const std::string& field : commaFields(text)) {
        values.push_back(parseNumber(option, field));
      }
      return checkOptionNumbers(rule, option, values, text);
    }
    case ValueKind::Word:
      v.word = chosenWord(rule, option, text);
      break;
    case ValueKind::OutputFile:
      // Only an empty name is refused at this point; the file is neither opened nor created.
      if (text.empty()) throw OptionError{option + " needs a file name"};
      break;
    case ValueKind::Flag:
    case ValueKind::InputFile:
    case ValueKind::Text:
      break;
  }
  return v;
}

OptionError notTheNumbers(const ValueRule& rule, const std::string& option,
                          const std::string& given) {
  return wantsRefusal(option, rule.form, given);
}

OptionValue checkOptionNumbers(const ValueRule& rule, const std::string& option,
                               const std::vector<double>& values, const std::string& text) {
  OptionValue v;
  v.text = text;
  switch (rule.kind) {
    case ValueKind::Point:
    case ValueKind::Numbers:
      // This count must come before the values are used, since the Point branch below reads the
      // first two by index and relies on a rule with `least` of at least 2.
      if (values.size() < static_cast<std::size_t>(rule.least) ||
          values.size() > static_cast<std::size_t>(rule.most)) {
        throw notTheNumbers(rule, option, "\"" + text + "\"");
      }
      if (rule.kind == ValueKind::Point) {
        v.point = {values[0], values[1]};
      } else {
        v.numbers = values;
      }
      break;
    case ValueKind::Lengths:
      v.lengths = lengthsValue(option, values, text);
      break;
    default:
      throw std::logic_error(option + " does not take numbers between commas");
  }
  return v;
}

// The first matching row wins. The pointer returned is the one held in `descriptions`, so it is
// valid only as long as the caller's table.
const OptionDescription* findOption(const OptionDescriptions& descriptions,
                                    const std::string& name) {
  for (const OptionDescription* description : descriptions) {
    // Without the test for an empty alias, an empty argument would match the first row that has
    // none.
    if (name == description->name || (!description->alias.empty() && name == description->alias))
      return description;
  }
  return nullptr;
}

bool inGroup(const OptionDescription& description, const std::string& task) {
  if (description.group.empty()) return true;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = description.group.find(',', from);
    // Compares whole fields: for "motion,path" and the task "path", characters 0 to 5 fail, `from`
    // moves to 7 and the rest matches. A task "pat" would not match.
    if (description.group.compare(
            from, comma == std::string::npos ? std::string::npos : comma - from, task) == 0) {
      return true;
    }
    if (comma == std::string::npos) return false;
    from = comma + 1;
  }
}

ParsedOptions readOptions(const OptionDescriptions& descriptions, const OptionDialect& dialect,
                          const std::vector<std::string>& arguments, std::size_t first,
                          const std::string& task,
                          const std::function<void(std::size_t, const OptionValue&)>& apply,
                          const std::function<void(const std::string&)>& operand) {
  ParsedOptions parsed;
  std::set<std::string> typed;  // the names as given, for "given twice"
  bool optionsEnded = false;    // after "--" every argument is an operand
  for (std::size_t i = first; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    if (dialect.helpAndEndOfOptions && !optionsEnded) {
      if (name == "--") {
        optionsEnded = true;
        continue;
      }
      if (name == "--help" || name == "-h") {
        parsed.help = true;
        continue;
      }
    }
    // An empty argument and a lone "-" are operands too. A dialect with `operands` set needs a
    // callable `operand`, because calling an empty std::function throws.
    if (dialect.operands && (optionsEnded || name.empty() || name[0] != '-' || name == "-")) {
      operand(name);
      continue;
    }
    // Only names with two dashes are split, at the first "=", so "--out=a=b" gives the value
    // "a=b". The value is taken before the name is cut, as both come from the same string.
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    const OptionDescription* description = findOption(descriptions, name);
    if (!description) throw OptionError{"unknown option \"" + arguments[i] + "\""};
    if (!task.empty() && !inGroup(*description, task)) {
      throw OptionError{name + " is not an option of the " + task + " task"};
    }
    const bool flag = description->value.kind == ValueKind::Flag;
    // The order of the tests matters: the name is recorded only when a second one would be
    // refused, so repeating rows, and flags unless `flagsOnce` is set, never reach the insert.
    if (!description->repeats && (!flag || dialect.flagsOnce) && !typed.insert(name).second) {
      throw OptionError{name + " is given twice"};
    }
    // Records the row's own name even when the alias was typed, so callers need to look for one
    // name only.
    parsed.given.insert(description->name);
    // Ends because `description` came from this same vector. The index is the one `apply` uses to
    // find the row's setter.
    std::size_t row = 0;
    while (descriptions[row] != description) ++row;
    if (flag) {
      if (inline_) throw OptionError{name + " takes no value"};
      apply(row, OptionValue{});
      continue;
    }
    if (!inline_) {
      if (i + 1 >= arguments.size()) throw OptionError{name + " needs a value"};
      // Moves `i` past the value, so the loop does not read it again as an option.
      value = arguments[++i];
      if (dialect.valueNotAnOption && looksLikeOption(value)) {
        throw OptionError{name + " needs a value, not the option \"" + value +
                          "\" (a file of that name is " + name + "=./" + value + ")"};
      }
    }
    apply(row, checkOptionValue(description->value, name, value));
  }
  return parsed;
}

std::vector<std::string> synopsisNames(const std::string& layout) {
  std::vector<std::string> names;
  // In "[{--step}]" the braces stand at 1 and 8, so 6 characters from 2 on give "--step". The
  // search then goes on from the closing brace.
  for (std::size_t at = layout.find('{'); at != std::string::npos; at = layout.find('{', at)) {
    const std::size_t end = layout.find('}', at);
    if (end == std::string::npos) throw std::logic_error("a synopsis name is not closed");
    names.push_back(layout.substr(at + 1, end - at - 1));
    at = end;
  }
  return names;
}

std::string synopsisText(const OptionDescriptions& descriptions, const std::string& layout) {
  std::string text;
  std::size_t from = 0;
  for (const std::string& name : synopsisNames(layout)) {
    // Always finds a brace, because synopsisNames has just walked the same layout in the same
    // order.
    const std::size_t at = layout.find('{', from);
    text += layout.substr(from, at - from);
    const OptionDescription* description = findOption(descriptions, name);
    if (!description) throw std::logic_error("the synopsis names " + name + ", which is no option");
    std::string placeholder = description->placeholder;
    if (placeholder.empty() && description->value.kind == ValueKind::Word) {
      placeholder = joined(description->value.words, "|");
    }
    text += description->name + (placeholder.empty() ? "" : " " + placeholder) +
            (description->repeats ? " ..." : "");
    // Continues after the closing brace, so the text between names is copied unchanged; the return
    // adds what follows the last name.
    from = layout.find('}', at) + 1;
  }
  return text + layout.substr(from);
}

std::string optionTableJson(const OptionDescriptions& descriptions) {
  // The ordered type keeps the keys in the order they are set below, where the plain json type
  // would sort them.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  auto orNull = [](const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
  };
  for (const OptionDescription* description : descriptions) {
    nlohmann::ordered_json row;
    row["name"] = description->name;
    row["kind"] = valueKindName(description->value.kind);
    row["placeholder"] = orNull(description->placeholder);
    row["default"] = orNull(description->defaultText);
    row["group"] = orNull(description->group);
    row["help"] = description->help;
    row["repeats"] = description->repeats;
    if (description->value.kind == ValueKind::Count ||
        description->value.kind == ValueKind::Numbers) {
      row["least"] = description->value.least;
      row["most"] = description->value.most;
    }
    if (description->value.largest > 0) row["largest"] = description->value.largest;
    if (description->value.ranged) {
      row["low"] = description->value.low;
      // JSON cannot express infinity, so a range without an upper bound has "low" but no "high".
      if (std::isfinite(description->value.high)) row["high"] = description->value.high;
    }
    if (description->value.kind == ValueKind::Word) row["words"] = description->value.words;
    rows.push_back(std::move(row));
  }
  return rows.dump(1) + "\n";
}

}  // namespace torvek::options
