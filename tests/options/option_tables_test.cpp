// Every row of both commands' tables of options, driven by the row itself: a good value of its
// kind is taken, bad values are refused in the words the row's kind promises (through the
// command line and through the row's own check, which the Python module calls for a keyword
// argument), a repeat and a missing value are refused as the table says, and a row's default is
// what the command takes without it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/shortest_text.h"
#include "options/analyse_options.h"
#include "options/option_table.h"
#include "options/synthesise_options.h"
#include "support/run_program.h"

namespace torvek::options {
namespace {

namespace fs = std::filesystem;

using Arguments = std::vector<std::string>;

// A value the row must refuse, and the refusal's words.
struct Refusal {
  std::string value;
  // Matched as a prefix of what the command line answers, so it may stop before a list that
  // follows, as the one for --columns does.
  std::string message;
};

// Values for the rows whose kind says nothing of what they take (a text or a file to read):
// a good one and the refusals. Every such row must have its entry here.
struct TextCases {
  std::string good;
  // May be empty, as for --function; the row is then still tried with its value missing.
  std::vector<Refusal> refusals;
};

// The good value of a row of a kind that says what it takes.
std::string goodValue(const OptionDescription& description) {
  // Each value sits on a limit or in an unusual but legal form where the kind has one, so a limit
  // that stopped being inclusive would show here. Flags, texts and input files fall to the default
  // and give an empty string, so callers handle those kinds first.
  const ValueRule& rule = description.value;
  switch (rule.kind) {
    case ValueKind::Number:
      // The lower bound itself must be taken. Without a range the value is -25, written with a
      // sign, a fraction and an exponent to try the whole number syntax.
      return rule.ranged ? shortestText(rule.low) : "-2.5e1";
    case ValueKind::Count:
      return std::to_string(rule.most);
    case ValueKind::Seconds:
      return "0.25";
    case ValueKind::Step:
      // A step may run backwards; zero is the one value kindRefusals lists for this kind beyond
      // the numeric ones.
      return "-5";
    case ValueKind::Positive:
      return "2";
    case ValueKind::Point:
      return "1,-2";
    case ValueKind::Numbers: {
      // Gives as many numbers as the row allows: with most at 3 the text is "1,2,3".
      std::string text = "1";
      for (int n = 1; n < rule.most; ++n) text += "," + std::to_string(n + 1);
      return text;
    }
    case ValueKind::Lengths:
      return "4,1,3.5,3";
    case ValueKind::Word:
      // The last word matters beyond this function: the six-bar command line in analyseCommand
      // leaves out --d0 to suit the word picked here.
      return rule.words.back();
    case ValueKind::OutputFile: {
      // Named for what the option writes ("FILE.svg": out.svg).
      const std::size_t dot = description.placeholder.find('.');
      return "out" +
             (dot == std::string::npos ? std::string() : description.placeholder.substr(dot));
    }
    default:
      return {};
  }
}

// The refusals a row's kind promises, in the commands' words.
std::vector<Refusal> kindRefusals(const OptionDescription& description) {
  const ValueRule& rule = description.value;
  const std::string& n = description.name;
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  std::vector<Refusal> out;
  // These five kinds read one number before looking at its range, so text that is no number gets
  // the same refusal from each of them.
  const bool numeric = rule.kind == ValueKind::Number || rule.kind == ValueKind::Count ||
                       rule.kind == ValueKind::Seconds || rule.kind == ValueKind::Step ||
                       rule.kind == ValueKind::Positive;
  if (numeric) {
    out.push_back({"ten", n + " wants a number, not \"ten\""});
    // The leading space must not be skipped, as the standard conversion functions would skip it.
    out.push_back({" 1", n + " wants a number, not \" 1\""});
    // Larger than a double can hold, so it overflows to infinity on reading and must be refused
    // for that and not for its range.
    out.push_back({"1e999", n + " \"1e999\" is not a finite number"});
  }
  // Zero means the row has no such bound.
  if (rule.largest > 0) {
    // A bounded number (an angle): past its bound either way, in the one set of words.
    for (const char* bad : {"1e308", "-1e308", "1000000.5"}) {
      // The message shows the number as read and printed again in its shortest form, not the text
      // as typed, so the expected words are built through stod and shortestText too.
      out.push_back({bad, n + " " + shortestText(std::stod(bad)) +
                              " is out of range: larger than " + shortestText(rule.largest)});
    }
  }
  switch (rule.kind) {
    case ValueKind::Number:
      if (rule.ranged) {
        // An infinite upper bound changes the wording to "at least" and leaves only the low side
        // to try.
        const std::string range = std::isinf(rule.high)
                                      ? " wants a number of at least " + shortestText(rule.low)
                                      : " wants a number from " + shortestText(rule.low) + " to " +
                                            shortestText(rule.high);
        // One unit outside each finite end: a row from 0 to 10 is tried with -1 and 11.
        std::vector<std::string> bad{shortestText(rule.low - 1)};
        if (std::isfinite(rule.high)) bad.push_back(shortestText(rule.high + 1));
        for (const std::string& b : bad) out.push_back({b, n + range + ", not " + quoted(b)});
      }
      break;
    case ValueKind::Count: {
      const std::string range = " wants a whole number from " + std::to_string(rule.least) +
                                " to " + std::to_string(rule.most) + ", not ";
      // For a row from 3 to 1000 these are "2", "1001" and "3.5": just below, just above, and
      // inside the range but not whole. The sum is made in long long because most + 1 would
      // overflow an int if most were the largest int.
      for (const std::string& bad :
           std::vector<std::string>{std::to_string(rule.least - 1),
                                    std::to_string(static_cast<long long>(rule.most) + 1),
                                    std::to_string(rule.least) + ".5"}) {
        out.push_back({bad, n + range + quoted(bad)});
      }
      break;
    }
    case ValueKind::Seconds:
      // A day has 86400 seconds, so 86401 is the first whole number past the limit, and 0 shows
      // that the lower end is exclusive.
      for (const std::string& bad : std::vector<std::string>{"0", "-1", "86401"}) {
        out.push_back(
            {bad, n + " wants seconds, more than 0 and at most a day, not " + quoted(bad)});
      }
      break;
    case ValueKind::Step:
      out.push_back({"0", n + " must not be zero"});
      break;
    case ValueKind::Positive:
      out.push_back({"0", n + " must be positive"});
      out.push_back({"-1", n + " must be positive"});
      break;
    case ValueKind::Point:
      // The wrong count of parts, too few, too many or none, is refused by quoting the whole
      // value.
      for (const std::string& bad : std::vector<std::string>{"1", "1,2,3", ""}) {
        out.push_back({bad, n + " wants two numbers X,Y, not " + quoted(bad)});
      }
      // Here the count is right, so the refusal names only the part that cannot be read.
      out.push_back({"1,y", n + " wants a number, not \"y\""});
      break;
    case ValueKind::Numbers: {
      std::string tooFew = "1", tooMany = "1", withNan;
      // tooFew ends with least - 1 numbers and tooMany with most + 1. For a row of 2 to 3 numbers
      // they are "1" and "1,1,1,1". This needs least to be 2 or more, since tooFew starts with one
      // number already.
      for (int k = 1; k < rule.least - 1; ++k) tooFew += ",1";
      for (int k = 0; k < rule.most; ++k) tooMany += ",1";
      // withNan holds most - 1 numbers and a trailing comma, so adding "nan" gives a permitted
      // count and the refusal must be about the value: with most at 3 it is "1,1,nan".
      for (int k = 1; k < rule.most; ++k) withNan += "1,";
      out.push_back({tooFew, n + " wants " + rule.form + ", not " + quoted(tooFew)});
      out.push_back({tooMany, n + " wants " + rule.form + ", not " + quoted(tooMany)});
      out.push_back({withNan + "nan", n + " \"nan\" is not a finite number"});
      break;
    }
    case ValueKind::Lengths:
      out.push_back(
          {"4,1,3.5", n + " wants four lengths GROUND,CRANK,COUPLER,ROCKER, not \"4,1,3.5\""});
      // The lengths must be strictly positive, and this refusal quotes the whole value, while the
      // one for an unreadable part quotes just that part.
      out.push_back({"4,1,0,3", n + " wants lengths greater than zero, not \"4,1,0,3\""});
      out.push_back({"4,1,x,3", n + " wants a number, not \"x\""});
      break;
    case ValueKind::Word: {
      std::string list;
      // Joins the words as the refusal lists them: a, b and c with a lastSeparator of " or " give
      // "a, b or c". The first word has nothing before it, so a single word stands alone.
      for (std::size_t i = 0; i < rule.words.size(); ++i) {
        list += (i == 0                       ? ""
                 : i + 1 == rule.words.size() ? rule.lastSeparator
                                              : ", ") +
                rule.words[i];
      }
      // Words are taken whole and in their case only.
      for (const std::string& bad :
           std::vector<std::string>{std::string("x"), rule.words[0] + " ", "CSV"}) {
        out.push_back({bad, n + " wants " + list + ", not " + quoted(bad)});
      }
      break;
    }
    case ValueKind::OutputFile:
      out.push_back({"", n + " needs a file name"});
      break;
    default:
      // Flags, texts and input files promise nothing here: the refusals test tries a flag with
      // "=1" and takes the others from textCases.
      break;
  }
  return out;
}

// A command's table as the test sees it: how to parse, a command line its rows are added to,
// and what the command took (for the defaults).
struct Command {
  // Also read by the tests, to choose the JSON to search and to apply the rules that differ
  // between the commands, such as a repeated flag.
  std::string name;
  OptionDescriptions descriptions;
  // Keyed by the option's full name, dashes included.
  std::map<std::string, TextCases> textCases;
  // The arguments that make a whole command line for a row of this group, but for the row.
  std::function<Arguments(const OptionDescription&)> base;
  // Refuses by throwing OptionError; the options it read are dropped, so use taken to look at
  // them.
  std::function<void(const Arguments&)> parse;
  // What the command took from a command line, as text.
  std::function<std::string(const Arguments&)> taken;
};

fs::path casesDirectory() {
  // Being static, the directory is set up once in the process, though commands() runs in several
  // tests and writes the case files into it each time.
  static const fs::path directory = testing::freshDirectory("option-tables");
  return directory;
}

std::string writeCaseFile(const std::string& name, const std::string& text) {
  const fs::path path = casesDirectory() / name;
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is handed to a parser.
  std::ofstream(path) << text;
  return path.string();
}

Arguments withoutOption(Arguments arguments, const std::string& name) {
  // Drops the first use of the option together with the word after it, so a test can add the row's
  // own value without giving it twice. Taking --lengths out of its two-word line leaves an empty
  // one; an option that is not there leaves the line as it was. It does not suit flags, which have
  // no value to drop.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == name) {
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                      arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
      break;
    }
  }
  return arguments;
}

Command analyseCommand() {
  // The base line depends on the row's group, because each kind of linkage needs its own inputs.
  // Whichever option is under test is taken out of it, and the test puts it back with the value it
  // wants to try.
  Command c;
  c.name = "analyse";
  c.descriptions = descriptionsOf(options::analyseOptionTable());
  c.textCases["--unit"] = {"mm",
                           {{"a,b",
                             "--unit wants a short name (1 to 16 characters, none of , \" "
                             "\\ < > &), not \"a,b\""},
                            {"",
                             "--unit wants a short name (1 to 16 characters, none of , \" \\ "
                             "< > &), not \"\""}}};
  c.textCases["--columns"] = {"step,rocker_w", {{"nope", "--columns: no column \"nope\""}}};
  c.base = [](const OptionDescription& description) {
    const Arguments points = {"--a0", "0,0", "--a1", "0,2", "--b0", "5,0", "--b1", "3,4"};
    const Arguments lengths = {"--lengths", "4,1,3.5,3"};
    if (description.group == "slider-crank") {
      return withoutOption({"--slider-crank", "1,3"}, description.name);
    }
    if (description.group == "six-bar") {
      // The row's good value is its last word, the slider, which has no --d0.
      Arguments sixBar = points;
      // For --six-bar itself this word is taken out again below and the test supplies another; the
      // remaining rows of the group keep watt-ii and so get --d0 as well.
      sixBar.insert(sixBar.end(), {"--six-bar", "watt-ii", "--d1", "7,2.5"});
      if (description.name != "--six-bar") sixBar.insert(sixBar.end(), {"--d0", "7.5,-0.5"});
      return withoutOption(sixBar, description.name);
    }
    if (description.group == "inverted-slider-crank") {
      return withoutOption({"--inverted-slider-crank", "1,2,4"}, description.name);
    }
    // Rows outside the groups above are tried on the four points, apart from the lengths group,
    // which describes the same kind of input by its four lengths.
    return withoutOption(description.group == "lengths" ? lengths : points, description.name);
  };
  c.parse = [](const Arguments& a) { options::parseAnalyseOptions(a); };
  c.taken = [](const Arguments& a) {
    const options::AnalyseOptions o = options::parseAnalyseOptions(a);
    const analysis::Motion& m = o.motion;
    const reports::LengthsForm& l = o.input.lengths;
    std::ostringstream text;
    // A fingerprint of the settings that defaults can touch. A row with a default needs its
    // setting written here: otherwise the defaults test finds no difference between the default
    // and another value, and fails.
    text << static_cast<int>(m.driver) << ' ' << m.rangeDegrees << ' ' << m.stepDegrees << ' '
         << m.speed << ' ' << m.acceleration << ' ' << m.throughLimits << ' '
         << m.otherFormAtSingular << ' ' << m.wholeCircuit << ' ' << l.crankAngle << ' '
         << l.groundAngle << ' ' << static_cast<int>(l.assembly) << ' ' << o.format << ' '
         << o.columns.size();
    // Written only when a mechanism was given, as reading an empty optional is undefined.
    if (o.mechanism) {
      text << ' ' << o.mechanism->slideAngle << ' ' << o.mechanism->bySlider << ' '
           << o.mechanism->crankAngle << ' ' << o.mechanism->groundAngle << ' ' << o.mechanism->kind
           << ' ' << o.mechanism->c1.x << ',' << o.mechanism->c1.y << ' ' << o.mechanism->d1.x
           << ',' << o.mechanism->d1.y << ' ' << o.mechanism->d0.x << ',' << o.mechanism->d0.y;
    }
    return text.str();
  };
  return c;
}

Command synthesiseCommand() {
  Command c;
  c.name = "synthesise";
  c.descriptions = descriptionsOf(options::synthesiseOptionTable());
  // The heading line is part of the case: a file of poses may start with column names.
  const std::string poses = writeCaseFile("poses.csv", "x,y,angle\n0,0,0\n1,0,10\n2,1,20\n");
  const std::string shortPoses = writeCaseFile("short-poses.csv", "0,0,0\n1,2\n");
  const std::string points = writeCaseFile("points.csv", "0,0\n1,0\n1,1\n");
  const std::string badPoints = writeCaseFile("bad-points.csv", "# x,y\n0,0\n1,2,3,4\n");
  // A linkage file that reads well but holds no poses: the refusal concerns the file as a whole
  // and so has no line number.
  const std::string noPoses = writeCaseFile("no-poses.json",
                                            "{\"torvek\": 1, \"linkage\": "
                                            "{\"a0\": [0,0], \"a1\": [0,1], "
                                            "\"b0\": [3,0], \"b1\": [3,2]}}\n");
  c.textCases["--poses"] = {poses,
                            {{shortPoses, shortPoses + ":2: --poses wants x,y,angle, not \"1,2\""},
                             {noPoses, noPoses + ": the linkage file has no task poses"}}};
  c.textCases["--points-file"] = {
      points,
      {{badPoints, badPoints + ":3: --points-file wants x,y or x,y,crank, not \"1,2,3,4\""}}};
  // No refusals are listed, so for this row only a good, a repeated and a missing value are tried.
  c.textCases["--function"] = {"log10(x)", {}};
  c.base = [](const OptionDescription& description) -> Arguments {
    // The options of every task with a function's pairs, where --curves goes too.
    if (description.group == "function" || description.group.empty()) {
      // --pair need not be taken out of this line, since it may be given many times; the row's
      // value simply becomes a third pair.
      if (description.name == "--pair" || description.group.empty()) {
        return {"function", "--pair", "10,20", "--pair", "30,35"};
      }
      return withoutOption({"function", "--function", "x", "--x", "1,2", "--input-range", "90",
                            "--output-range", "90"},
                           description.name);
    }
    // A row of several tasks ("motion,path") on its first.
    return {description.group.substr(0, description.group.find(','))};
  };
  c.parse = [](const Arguments& a) { options::parseSynthesiseOptions(a); };
  c.taken = [](const Arguments& a) {
    const options::SynthesiseOptions o = options::parseSynthesiseOptions(a);
    std::ostringstream text;
    // A start that was not given is written as -1e300, so that it cannot be mistaken for a start
    // of 0.
    text << o.keep << ' ' << (o.format ? o.format->name : "-") << ' ' << o.function.points << ' '
         << o.function.groundLength << ' ' << o.function.inputStart.value_or(-1e300) << ' '
         << o.function.outputStart.value_or(-1e300) << ' '
         << synthesis::functionFitName(o.function.fit) << ' ' << o.function.groundAngleDegrees
         << ' ' << o.function.a0.x << ',' << o.function.a0.y << ' ' << o.path.seconds << ' '
         << o.path.seed << ' ' << o.path.threads;
    return text.str();
  };
  return c;
}

std::vector<Command> commands() {
  // TheSynopsisNamesEveryRowOnceAndNoOtherOption pairs its synopses with this list by position, so
  // the order here and there must agree.
  return {analyseCommand(), synthesiseCommand()};
}

// The refusal of a command line, or "" when it is taken.
std::string refusalOf(const Command& c, const Arguments& arguments) {
  // Only OptionError counts as a refusal. Another kind of exception passes through and fails the
  // test instead of looking like an answer.
  try {
    c.parse(arguments);
  } catch (const OptionError& e) {
    return e.message;
  }
  return {};
}

Arguments plus(Arguments arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

bool takesText(const OptionDescription& description) {
  // These are the kinds for which goodValue and kindRefusals have nothing to offer; their values
  // come from textCases.
  return description.value.kind == ValueKind::Text ||
         description.value.kind == ValueKind::InputFile;
}

TEST(OptionTables, EveryRowTakesAGoodValueOfItsKind) {
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      SCOPED_TRACE(c.name + " " + description->name);
      if (description->name == "--help") continue;
      Arguments line = c.base(*description);
      if (description->value.kind == ValueKind::Flag) {
        line.push_back(description->name);
      } else if (takesText(*description)) {
        // A fatal check, so a new row without an entry is reported here by name before at() could
        // throw.
        ASSERT_TRUE(c.textCases.count(description->name)) << "no values to try for this row";
        line = plus(line, {description->name, c.textCases.at(description->name).good});
      } else {
        // Both ways of giving a value: a word of its own and after "=".
        EXPECT_EQ(refusalOf(c, plus(line, {description->name + "=" + goodValue(*description)})),
                  "");
        line = plus(line, {description->name, goodValue(*description)});
      }
      EXPECT_EQ(refusalOf(c, line), "");
    }
  }
}

TEST(OptionTables, EveryRowRefusesABadValueInTheWordsOfItsKind) {
  // Counted so that the test cannot pass on tables or lists of refusals that have become empty.
  int refusals = 0;
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      SCOPED_TRACE(c.name + " " + description->name);
      const Arguments line = c.base(*description);
      if (description->value.kind == ValueKind::Flag) {
        EXPECT_EQ(refusalOf(c, plus(line, {description->name + "=1"})),
                  description->name + " takes no value");
        continue;
      }
      std::vector<Refusal> bad = kindRefusals(*description);
      if (takesText(*description)) bad = c.textCases.at(description->name).refusals;
      for (const Refusal& r : bad) {
        SCOPED_TRACE("value \"" + r.value + "\"");
        ++refusals;
        // With "=" the value stays in the option's own argument, even when it is empty or starts
        // with a dash as "-1" does.
        const std::string got = refusalOf(c, plus(line, {description->name + "=" + r.value}));
        // A list of names may follow the refusal (--columns names every column).
        EXPECT_EQ(got.substr(0, r.message.size()), r.message);
        // The row's own check, as the Python module makes it for a keyword argument, refuses
        // it in the same words.
        if (!takesText(*description)) {
          try {
            checkOptionValue(description->value, description->name, r.value);
            ADD_FAILURE() << "the row's check takes it";
          } catch (const OptionError& e) {
            // Compared with the command's whole answer, not the expected prefix, so the two routes
            // may not differ by a single character.
            EXPECT_EQ(e.message, got);
          }
        }
      }
      // The name is the last word of the line, so there is nothing after it to take as its value.
      EXPECT_EQ(refusalOf(c, plus(line, {description->name})),
                description->name + " needs a value");
    }
  }
  EXPECT_GT(refusals, 100);
}

TEST(OptionTables, EveryRowOfOneAngleIsBoundedAsAnAngle) {
  // A row whose value is one angle in degrees (its placeholder DEG) takes at most the largest
  // angle, and only those rows are bounded.
  int angles = 0;
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      SCOPED_TRACE(c.name + " " + description->name);
      const bool angle = description->placeholder == "DEG";
      // The bool adds 1 for each row of an angle.
      angles += angle;
      EXPECT_EQ(description->value.largest, angle ? kLargestAngleDegrees : 0.0);
      if (!angle) continue;
      // The bound itself is allowed, with either sign: kindRefusals tries 1000000.5 and this tries
      // exactly -1000000.
      EXPECT_EQ(refusalOf(c, plus(c.base(*description), {description->name, "-1e6"})), "");
      const std::string json = c.name == "analyse" ? analyseOptionsJson() : synthesiseOptionsJson();
      const std::size_t row = json.find("\"name\": \"" + description->name + "\"");
      ASSERT_NE(row, std::string::npos);
      // The bound must appear before the next row's name, and so within this row. After the last
      // row the second search gives npos, the largest size_t, which still passes when the bound is
      // there; a missing bound gives npos on the left and fails.
      EXPECT_LT(json.find("\"largest\": 1000000", row), json.find("\"name\"", row + 1));
    }
  }
  EXPECT_GE(angles, 8);
}

TEST(OptionTables, ANumberAlreadyReadIsCheckedAsItsTextIs) {
  // The Python module passes numbers, not text: the row's check of the number refuses and
  // takes as the check of its text does.
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      const ValueKind k = description->value.kind;
      if (k != ValueKind::Count && k != ValueKind::Seconds && k != ValueKind::Step &&
          k != ValueKind::Positive && k != ValueKind::Number) {
        continue;
      }
      SCOPED_TRACE(c.name + " " + description->name);
      // Picked around the limits of the five kinds: zero and a negative, a fraction for the whole
      // numbers, one second over a day, and 2147483648, which is one more than a 32-bit int holds.
      for (const double value : {0.0, -1.0, 1.0, 2.5, 3.0, 86401.0, 1e6, 2147483648.0}) {
        std::ostringstream text;
        // Seventeen digits bring a double back exactly; at the stream's usual six, 2147483648
        // would be written 2.14748e+09 and the two checks would see different numbers.
        text.precision(17);
        text << value;
        std::string fromText, fromNumber;
        try {
          // A value taken becomes its number and a value refused becomes its message, so one
          // comparison also catches a value that one check takes and the other refuses.
          fromText = std::to_string(
              checkOptionValue(description->value, description->name, text.str()).number);
        } catch (const OptionError& e) {
          fromText = e.message;
        }
        try {
          fromNumber = std::to_string(
              checkOptionNumber(description->value, description->name, value, text.str()).number);
        } catch (const OptionError& e) {
          fromNumber = e.message;
        }
        EXPECT_EQ(fromNumber, fromText) << value;
      }
    }
  }
}

// What a check of numbers between commas gave: the numbers read, or the refusal.
std::string numbersOutcome(const OptionValue& v) {
  std::ostringstream out;
  out.precision(17);
  // Writes the point, the lengths and the list whatever the row's kind, so numbers stored in the
  // wrong member show up as a difference.
  out << v.point.x << ";" << v.point.y << ";" << v.lengths.ground << ";" << v.lengths.crank << ";"
      << v.lengths.coupler << ";" << v.lengths.rocker;
  for (const double n : v.numbers) out << ";" << n;
  return out.str();
}

TEST(OptionTables, NumbersAlreadyReadAreCheckedAsTheirTextIs) {
  // The Python module passes a sequence of numbers: the row's check of the numbers (and its
  // refusal of a sequence of the wrong length) refuses and takes as the check of the text does.
  const std::vector<std::vector<double>> lists = {{},
                                                  {1},
                                                  {1, -2.5},
                                                  {0, 3, 4},
                                                  {4, 1, 3.5, 3},
                                                  {4, 0, 3.5, 3},
                                                  {4, 1, 3.5, -3},
                                                  {1, 2, 3, 4, 5}};
  int compared = 0;
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      const ValueKind k = description->value.kind;
      if (k != ValueKind::Point && k != ValueKind::Numbers && k != ValueKind::Lengths) continue;
      SCOPED_TRACE(c.name + " " + description->name);
      for (const std::vector<double>& list : lists) {
        // No numbers would give an empty text, which is left out of this comparison.
        if (list.empty()) continue;
        std::ostringstream text;
        for (std::size_t i = 0; i < list.size(); ++i) text << (i ? "," : "") << list[i];
        std::string fromText, fromNumbers;
        try {
          fromText =
              numbersOutcome(checkOptionValue(description->value, description->name, text.str()));
        } catch (const OptionError& e) {
          fromText = e.message;
        }
        const std::size_t n = list.size();
        // For points and lists the caller compares the count with least and most first and asks
        // notTheNumbers for the refusal when it does not fit: one number for a row of 2 to 3 goes
        // that way. Lengths are passed on whatever their count, so checkOptionNumbers itself must
        // refuse a wrong one.
        const bool fits =
            k == ValueKind::Lengths || (n >= static_cast<std::size_t>(description->value.least) &&
                                        n <= static_cast<std::size_t>(description->value.most));
        if (fits) {
          try {
            fromNumbers = numbersOutcome(
                checkOptionNumbers(description->value, description->name, list, text.str()));
          } catch (const OptionError& e) {
            fromNumbers = e.message;
          }
        } else {
          // notTheNumbers returns the error instead of throwing it, and takes the value with its
          // quotation marks already on.
          fromNumbers =
              notTheNumbers(description->value, description->name, "\"" + text.str() + "\"")
                  .message;
        }
        EXPECT_EQ(fromNumbers, fromText) << text.str();
        ++compared;
      }
    }
  }
  // Seven lists are compared for each row, so more than 60 needs at least nine rows of these kinds
  // over both commands.
  EXPECT_GT(compared, 60);
}

TEST(OptionTables, ARowGivenTwiceOrOutsideItsTaskIsRefused) {
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      if (description->name == "--help") continue;
      SCOPED_TRACE(c.name + " " + description->name);
      const bool flag = description->value.kind == ValueKind::Flag;
      const std::string value = flag                      ? ""
                                : takesText(*description) ? c.textCases.at(description->name).good
                                                          : goodValue(*description);
      Arguments once = c.base(*description);
      if (flag) {
        once.push_back(description->name);
      } else {
        once = plus(once, {description->name, value});
      }
      // The same value is given both times: a repeat is refused even when it changes nothing.
      const Arguments twice =
          flag ? plus(once, {description->name}) : plus(once, {description->name, value});
      const std::string got = refusalOf(c, twice);
      // Permission to repeat comes first, then the exception for the flags of analyse; what is
      // left, the flags of synthesise included, must be refused.
      if (description->repeats) {
        EXPECT_EQ(got, "");
      } else if (flag && c.name == "analyse") {
        // A flag of analyse says the same thing again.
        EXPECT_EQ(got, "");
      } else {
        EXPECT_EQ(got, description->name + " is given twice");
      }
      // Only synthesise has tasks, and a row with an empty group belongs to all of them, so there
      // is no wrong task to try it on.
      if (c.name != "synthesise" || description->group.empty()) continue;
      for (const char* task : {"motion", "function", "path"}) {
        if (options::inGroup(*description, task)) continue;
        // The line holds nothing but the task and the option, so the refusal of a misplaced option
        // must come before any complaint about missing inputs.
        Arguments elsewhere = {task, description->name};
        if (!flag) elsewhere.push_back(value);
        EXPECT_EQ(refusalOf(c, elsewhere),
                  description->name + " is not an option of the " + std::string(task) + " task");
      }
    }
  }
}

TEST(OptionTables, ARowsDefaultIsWhatTheCommandTakesWithoutIt) {
  int defaults = 0;
  for (const Command& c : commands()) {
    for (const OptionDescription* description : c.descriptions) {
      if (description->defaultText.empty()) continue;
      SCOPED_TRACE(c.name + " " + description->name + " " + description->defaultText);
      ++defaults;
      const Arguments without = c.base(*description);
      // Giving the default in words must leave the same settings as not giving the option at all;
      // the base line must therefore not contain the row already.
      EXPECT_EQ(c.taken(plus(without, {description->name, description->defaultText})),
                c.taken(without));
      // And the check is not blind: a value other than the default is taken differently.
      if (description->value.kind == ValueKind::Word) continue;
      // This relies on goodValue differing from the default. A row whose default is its lowest
      // number, or its highest count, would fail here and need another value to try.
      EXPECT_NE(c.taken(plus(without, {description->name, goodValue(*description)})),
                c.taken(without));
    }
  }
  EXPECT_GE(defaults, 14);
}

TEST(OptionTables, TheSynopsisNamesEveryRowOnceAndNoOtherOption) {
  // In the order of commands(), as the loop below matches them by index.
  const std::pair<std::string, std::string> synopses[] = {
      {"analyse", options::analyseSynopsis()}, {"synthesise", options::synthesiseSynopsis()}};
  const std::vector<Command> all = commands();
  for (std::size_t n = 0; n < all.size(); ++n) {
    const Command& c = all[n];
    const std::string& synopsis = synopses[n].second;
    for (const OptionDescription* description : c.descriptions) {
      SCOPED_TRACE(c.name + " " + description->name);
      std::string placeholder = description->placeholder;
      // A row of words shows them as its placeholder, joined by bars: coupler, crank and rocker
      // become "coupler|crank|rocker".
      for (const std::string& word : description->value.words) {
        placeholder += (placeholder.empty() ? "" : "|") + word;
      }
      const std::string shown = description->name + (placeholder.empty() ? "" : " " + placeholder);
      if (!description->inSynopsis) {
        // The search is for plain text anywhere, so a row kept out of the synopsis must not have a
        // name that begins the name of a shown one.
        EXPECT_EQ(synopsis.find(description->name), std::string::npos);
        continue;
      }
      EXPECT_NE(synopsis.find(shown), std::string::npos) << synopsis;
    }
    // Every option the synopsis names is a row.
    std::istringstream words(synopsis);
    for (std::string word; words >> word;) {
      const std::size_t at = word.find("--");
      if (at == std::string::npos) continue;
      // Strips the brackets around an option: "[--name]" loses its "[" here and its "]" on the
      // next line. Without either mark the search gives npos and the name is kept whole.
      std::string name = word.substr(at);
      name = name.substr(0, name.find_first_of("]|"));
      EXPECT_NE(findOption(c.descriptions, name), nullptr)
          << name << " in the " << c.name << " synopsis";
    }
  }
  // A layout naming no row is a mistake in the program, caught before it is shown.
  EXPECT_THROW(synopsisText(descriptionsOf(options::analyseOptionTable()), "[{--nothing}]"),
               std::logic_error);
}

TEST(OptionTables, TheTableAsJsonListsEveryRowWithItsFields) {
  const std::string json = options::synthesiseOptionsJson();
  for (const OptionDescription* description : descriptionsOf(options::synthesiseOptionTable())) {
    EXPECT_NE(json.find("\"name\": \"" + description->name + "\""), std::string::npos)
        << description->name;
  }
  // Fixes the order of the fields and their indentation as well as their values, so a change to
  // the layout of the JSON has to be made here too.
  EXPECT_NE(json.find("\"name\": \"--points\",\n  \"kind\": \"count\",\n  \"placeholder\": "
                      "\"N\",\n  \"default\": \"3\",\n  \"group\": \"function\""),
            std::string::npos)
      << json;
  // The limits are written as numbers, while a default is text in quotation marks even when it is
  // a number.
  EXPECT_NE(json.find("\"least\": 3,\n  \"most\": 1000"), std::string::npos);
  const std::string analyse = options::analyseOptionsJson();
  EXPECT_NE(analyse.find("\"words\": [\n   \"coupler\",\n   \"crank\",\n   \"rocker\"\n  ]"),
            std::string::npos)
      << analyse;
}

}  // namespace
}  // namespace torvek::options
