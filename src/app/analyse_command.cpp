// `torvek analyse`: options in, every check made before a file is touched, then one run of the
// core feeding each chosen writer.
#include "app/analyse_command.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/output_files.h"
#include "reports/report_writers.h"

namespace torvek::analysis {

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 64;           // a wrong option
constexpr int kCannotAssemble = 65;  // the linkage does not assemble in its first position
constexpr int kFatal = 1;            // out of memory

AnalyseError error(const std::string& message) {
  return AnalyseError{message};
}

double parseNumber(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() ||
      std::isspace(static_cast<unsigned char>(text[0]))) {
    throw error(option + " wants a number, not \"" + text + "\"");
  }
  if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1)) {
    throw error(option + " \"" + text + "\" is not a finite number");
  }
  return value;
}

Point parsePoint(const std::string& option, const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
    throw error(option + " wants two numbers X,Y, not \"" + text + "\"");
  }
  return {parseNumber(option, text.substr(0, comma)), parseNumber(option, text.substr(comma + 1))};
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek analyse: %s\n", message.c_str());
  return status;
}

// Memory ran out: the program's fatal stop, in one line that needs no memory of its own.
int outOfMemory() {
  std::fputs("torvek analyse: Out of memory\n", stderr);
  return kFatal;
}

// The outputs of the run as one plan: the rows (a file or standard output), the plot (whole or
// not there) and the facts; checked together before anything is written.
OutputPlan outputPlan(const AnalyseOptions& o) {
  OutputPlan plan;
  if (o.outputPath.empty()) {
    plan.outputs.push_back({"standard output", std::string(kStandardOutput), OutputKind::File});
  } else {
    plan.outputs.push_back({"--output", o.outputPath, OutputKind::File});
  }
  if (!o.plotPath.empty()) plan.outputs.push_back({"--plot", o.plotPath, OutputKind::WholeFile});
  if (!o.factsPath.empty()) plan.outputs.push_back({"--facts", o.factsPath, OutputKind::File});
  if (!o.chartsPath.empty()) {
    plan.outputs.push_back({"--charts", o.chartsPath, OutputKind::WholeFile});
  }
  return plan;
}

// Every output file's name against what its option writes; the rows' format taken from
// --output's name when --format does not give it.
void checkExtensions(AnalyseOptions& o) {
  if (!o.outputPath.empty()) {
    const OutputFormat* named = formatOfPath(o.outputPath);
    if (!o.format && named && named->option && std::string_view(named->option) == "--output") {
      o.format = named;
    }
    const OutputFormat& writes = o.format ? *o.format : *rowsFormat("csv");
    if (auto problem = extensionProblem("--output", o.outputPath, writes)) throw error(*problem);
  }
  const std::pair<const char*, const std::string*> files[] = {
      {"--facts", &o.factsPath}, {"--plot", &o.plotPath}, {"--charts", &o.chartsPath}};
  for (const auto& [option, path] : files) {
    if (path->empty()) continue;
    if (auto problem = extensionProblem(option, *path, *formatOf(option))) throw error(*problem);
  }
}

// The outputs and what each writes, from the table of formats.
std::string formatsHelp() {
  std::string text =
      "The outputs (the rows' format from --output's name when --format is not given; a file\n"
      "named for another format is refused):\n";
  for (const OutputFormat& f : outputFormats()) {
    if (!f.option) continue;
    const bool rows = std::string_view(f.option) == "--output";
    const std::string how =
        rows ? std::string("--format ") + f.name : std::string(f.option) + " FILE" + f.extension;
    char line[160];
    std::snprintf(line, sizeof line, "  %-18s %s%s%s%s\n", how.c_str(), f.help,
                  rows ? " (FILE" : "", rows ? f.extension : "", rows ? ")" : "");
    text += line;
  }
  return text;
}

// A comma-separated list broken after its commas into lines of at most `width`, indented.
std::string wrapped(const std::string& list, int indent, std::size_t width) {
  std::string text, line(indent, ' ');
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t comma = list.find(',', from);
    const std::size_t end = comma == std::string::npos ? list.size() : comma + 1;
    const std::string word = list.substr(from, end - from);
    if (line.size() + word.size() > width && line.size() > static_cast<std::size_t>(indent)) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    line += word;
    from = end;
  }
  return text + line + "\n";
}

// The width of the terminal on standard output: its own, else $COLUMNS, else 80.
int terminalWidth() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return 80;
}

// The columns of a table fitted to a terminal this wide: every column when they all fit, else
// those that matter most, as many as fit (the step and the driver at least).
std::pair<ColumnList, TableStyle> fittedTable(Driver driver, int width) {
  auto used = [](const ColumnList& list, bool compact) {
    int chars = -1;
    for (const Column* c : list) chars += 1 + (compact ? c->compactWidth : c->width);
    return chars;
  };
  ColumnList all = defaultColumns();
  if (used(all, false) <= width) return {all, {}};
  ColumnList kept;
  for (const Column* c : terminalColumns(driver)) {
    kept.push_back(c);
    if (kept.size() > 2 && used(kept, true) > width) {
      kept.pop_back();
      break;
    }
  }
  TableStyle style;
  style.compact = true;
  style.note =
      "Columns fitted to " + std::to_string(width) + " characters; --columns all shows all of them";
  return {kept, style};
}

int runAnalyse(int argc, char** argv);

}  // namespace

AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments) {
  AnalyseOptions o;
  std::set<std::string> seen;
  bool rangeGiven = false;
  Point* pivots[] = {&o.linkage.a0, &o.linkage.a1, &o.linkage.b0, &o.linkage.b1, &o.linkage.p1};
  const char* pivotNames[] = {"--a0", "--a1", "--b0", "--b1", "--p1"};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--through-limits") {
      if (inline_) throw error("--through-limits takes no value");
      o.motion.throughLimits = true;
      continue;
    }
    static const std::set<std::string> valued = {
        "--a0",    "--a1",    "--b0",      "--b1",           "--p1",     "--driver",
        "--range", "--step",  "--speed",   "--acceleration", "--format", "--output",
        "--plot",  "--facts", "--columns", "--charts"};
    if (!valued.count(name)) throw error("unknown option \"" + arguments[i] + "\"");
    if (!seen.insert(name).second) throw error(name + " is given twice");
    if (!inline_) {
      if (i + 1 >= arguments.size()) throw error(name + " needs a value");
      value = arguments[++i];
    }
    bool done = false;
    for (int n = 0; n < 5; ++n) {
      if (name == pivotNames[n]) {
        *pivots[n] = parsePoint(name, value);
        done = true;
      }
    }
    if (done) continue;
    if (name == "--driver") {
      if (value == "coupler") {
        o.motion.driver = Driver::Coupler;
      } else if (value == "crank") {
        o.motion.driver = Driver::Crank;
      } else if (value == "rocker") {
        o.motion.driver = Driver::Rocker;
      } else {
        throw error("--driver wants coupler, crank or rocker, not \"" + value + "\"");
      }
    } else if (name == "--range") {
      o.motion.rangeDegrees = parseNumber(name, value);
      rangeGiven = true;
    } else if (name == "--step") {
      o.motion.stepDegrees = parseNumber(name, value);
      if (o.motion.stepDegrees == 0) throw error("--step must not be zero");
    } else if (name == "--speed") {
      o.motion.speed = parseNumber(name, value);
    } else if (name == "--acceleration") {
      o.motion.acceleration = parseNumber(name, value);
    } else if (name == "--format") {
      o.format = rowsFormat(value);
      if (!o.format) {
        throw error("--format wants " + formatNames("--output", ", ") + ", not \"" + value + "\"");
      }
    } else if (name == "--columns") {
      if (value == "all") {
        o.columns = defaultColumns();
      } else {
        try {
          o.columns = parseColumnList(value);
        } catch (const std::invalid_argument& e) {
          throw error("--columns: " + std::string(e.what()));
        }
      }
    } else if (value.empty()) {
      throw error(name + " needs a file name");
    } else if (name == "--output") {
      o.outputPath = value;
    } else if (name == "--plot") {
      o.plotPath = value;
    } else if (name == "--charts") {
      o.chartsPath = value;
    } else {
      o.factsPath = value;
    }
  }
  if (o.help) return o;
  const char* meanings[] = {"the first fixed pivot", "the first moving pivot",
                            "the second fixed pivot", "the second moving pivot"};
  for (int n = 0; n < 4; ++n) {
    if (!seen.count(pivotNames[n])) {
      throw error(std::string(pivotNames[n]) + " is missing: give " + meanings[n] + " as " +
                  pivotNames[n] + " X,Y");
    }
  }
  o.couplerPointGiven = seen.count("--p1") > 0;
  if (!o.couplerPointGiven) {
    o.linkage.p1 = {(o.linkage.a1.x + o.linkage.b1.x) / 2, (o.linkage.a1.y + o.linkage.b1.y) / 2};
  }
  o.motion.wholeCircuit = o.motion.throughLimits && !rangeGiven;
  checkExtensions(o);
  return o;
}

std::string analyseUsageText() {
  return "usage: torvek analyse --a0 X,Y --a1 X,Y --b0 X,Y --b1 X,Y [--p1 X,Y]\n"
         "         [--driver coupler|crank|rocker] [--range DEG] [--step DEG]\n"
         "         [--speed W] [--acceleration E] [--through-limits]\n"
         "         [--format " +
         formatNames("--output", "|") + "] [--columns NAME,...|all] [--output FILE]\n" +
         "         [--facts FILE" + formatOf("--facts")->extension + "] [--plot FILE" +
         formatOf("--plot")->extension + "] [--charts FILE" + formatOf("--charts")->extension +
         "]\n"
         "Turns the driver through the range and reports, per position, the angles, pivots,\n"
         "coupler point, instant centre, transmission angle and the rates of every link, with\n"
         "the linkage's Grashof type, limit positions and transmission extremes.\n" +
         formatsHelp() +
         "--columns chooses the columns of the rows and their order (all: every one, the\n"
         "default except in a table at a terminal, which shows those that fit). The columns:\n" +
         wrapped(columnNames(), 2, 88);
}

int runAnalyseCommand(int argc, char** argv) {
  try {
    return runAnalyse(argc, argv);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

namespace {

int runAnalyse(int argc, char** argv) {
  AnalyseOptions o;
  try {
    o = parseAnalyseOptions(std::vector<std::string>(argv, argv + argc));
  } catch (const AnalyseError& e) {
    return fail(kUsage, e.message);
  }
  if (o.help) {
    // As the program's own --help: a text that cannot be written is status 1 and a message.
    std::fputs(analyseUsageText().c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      return fail(1, std::string("cannot write to standard output: ") + std::strerror(errno));
    }
    return kOk;
  }
  if (const auto problem = assemblyProblem(o.linkage, o.motion.driver)) {
    return fail(kCannotAssemble,
                "the linkage cannot be assembled in its first position: " + *problem);
  }
  Report report{o.linkage, o.motion, linkageFacts(o.linkage, o.motion)};
  report.facts.couplerPointGiven = o.couplerPointGiven;
  const std::int64_t count = positionCount(report.facts, o.motion);
  if (count > kMaxPositions) {
    return fail(
        kUsage,
        "--step " + std::to_string(o.motion.stepDegrees) + " over the range makes " +
            (count >= kMaxPositions * 1000 ? std::string("billions of") : std::to_string(count)) +
            " positions, more than " + std::to_string(kMaxPositions));
  }

  // Every output is checked and opened before the run, so that a run never starts that cannot
  // be kept; nothing is truncated until all have passed.
  const OutputPlan plan = outputPlan(o);
  Outputs outputs;
  try {
    outputs = Outputs::open(plan);
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }

  const OutputFormat* format = o.format;
  if (!format) {
    format = rowsFormat(o.outputPath.empty() && ::isatty(STDOUT_FILENO) ? "table" : "csv");
  }
  const bool table = format == rowsFormat("table");
  Summary summary;
  try {
    OutputFileStream main(*outputs.file(plan.outputs.front().option));
    std::optional<OutputFileStream> plot, facts, charts;
    if (OutputFile* file = outputs.file("--plot")) plot.emplace(*file);
    if (OutputFile* file = outputs.file("--charts")) charts.emplace(*file);
    if (OutputFile* file = outputs.file("--facts")) facts.emplace(*file);
    std::vector<std::unique_ptr<ReportWriter>> writers;
    const ColumnList columns = o.columns.empty() ? defaultColumns() : o.columns;
    if (table && o.columns.empty() && o.outputPath.empty() && ::isatty(STDOUT_FILENO)) {
      auto [fitted, style] = fittedTable(o.motion.driver, terminalWidth());
      writers.push_back(makeTableWriter(main, fitted, style));
    } else {
      writers.push_back(format->make(main, columns));
    }
    if (plot) writers.push_back(formatOf("--plot")->make(*plot, columns));
    if (charts) writers.push_back(formatOf("--charts")->make(*charts, columns));
    if (facts) writers.push_back(formatOf("--facts")->make(*facts, columns));

    for (auto& w : writers) w->begin(report);
    summary = analyseMotion(o.linkage, report.facts, o.motion, [&](const Position& p) {
      for (auto& w : writers) w->position(p);
    });
    for (auto& w : writers) w->end(summary);
    outputs.close();
  } catch (const OutputError& e) {
    // The others keep their whole rows; the plot is whole or not there.
    outputs.flushWholeLines();
    return fail(e.status, e.message);
  } catch (const std::bad_alloc&) {
    outputs.flushWholeLines();
    return outOfMemory();
  }
  if (summary.stop && !table) {
    std::fprintf(stderr, "torvek analyse: %s\n", stopSentence(report, *summary.stop).c_str());
  }
  return kOk;
}

}  // namespace

}  // namespace torvek::analysis
