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
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>

#include "reports/report_writers.h"

namespace torvek::analysis {

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 64;           // a wrong option
constexpr int kCannotAssemble = 65;  // the linkage does not assemble in its first position
constexpr int kCannotCreate = 73;    // an output cannot be written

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

// Output paths compared as the files they name, so that two spellings of one file are caught.
std::string fileKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

struct Outputs {
  std::ostream* main = nullptr;
  std::unique_ptr<std::ofstream> mainFile, plotFile, factsFile, chartsFile;
};

std::unique_ptr<std::ofstream> openOutput(const std::string& path, std::string& problem) {
  auto file = std::make_unique<std::ofstream>();
  // Unbuffered: the writers hand over whole rows, and each hand-over is one write.
  file->rdbuf()->pubsetbuf(nullptr, 0);
  file->open(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    problem = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return file;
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
      if (value == "table") {
        o.format = Format::Table;
      } else if (value == "csv") {
        o.format = Format::Csv;
      } else if (value == "json") {
        o.format = Format::Json;
      } else {
        throw error("--format wants table, csv or json, not \"" + value + "\"");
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
  const std::string* paths[] = {&o.outputPath, &o.plotPath, &o.factsPath, &o.chartsPath};
  const char* pathNames[] = {"--output", "--plot", "--facts", "--charts"};
  for (int x = 0; x < 4; ++x) {
    for (int y = x + 1; y < 4; ++y) {
      if (!paths[x]->empty() && !paths[y]->empty() && fileKey(*paths[x]) == fileKey(*paths[y])) {
        throw error(std::string(pathNames[y]) + " names the same file as " + pathNames[x]);
      }
    }
  }
  return o;
}

std::string analyseUsageText() {
  return "usage: torvek analyse --a0 X,Y --a1 X,Y --b0 X,Y --b1 X,Y [--p1 X,Y]\n"
         "         [--driver coupler|crank|rocker] [--range DEG] [--step DEG]\n"
         "         [--speed W] [--acceleration E] [--through-limits]\n"
         "         [--format table|csv|json] [--columns NAME,...|all] [--output FILE]\n"
         "         [--facts FILE.csv] [--plot FILE.svg] [--charts FILE.svg]\n"
         "Turns the driver through the range and reports, per position, the angles, pivots,\n"
         "coupler point, instant centre, transmission angle and the rates of every link, with\n"
         "the linkage's Grashof type, limit positions and transmission extremes.\n"
         "--columns chooses the columns of the rows and their order (all: every one, the\n"
         "default except in a table at a terminal, which shows those that fit). The columns:\n" +
         wrapped(columnNames(), 2, 88);
}

int runAnalyseCommand(int argc, char** argv) {
  auto fail = [](int status, const std::string& message) {
    std::fprintf(stderr, "torvek analyse: %s\n", message.c_str());
    return status;
  };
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
  Report report{o.linkage, o.motion, linkageFacts(o.linkage, o.motion.driver)};
  report.facts.couplerPointGiven = o.couplerPointGiven;
  const std::int64_t count = positionCount(report.facts, o.motion);
  if (count > kMaxPositions) {
    return fail(
        kUsage,
        "--step " + std::to_string(o.motion.stepDegrees) + " over the range makes " +
            (count >= kMaxPositions * 1000 ? std::string("billions of") : std::to_string(count)) +
            " positions, more than " + std::to_string(kMaxPositions));
  }

  // Every output is opened before the run, so that a run never starts that cannot be kept.
  Outputs out;
  std::string problem;
  if (!o.outputPath.empty()) {
    out.mainFile = openOutput(o.outputPath, problem);
    if (!out.mainFile) return fail(kCannotCreate, problem);
    out.main = out.mainFile.get();
  } else {
    out.main = &std::cout;
  }
  if (!o.plotPath.empty()) {
    out.plotFile = openOutput(o.plotPath, problem);
    if (!out.plotFile) return fail(kCannotCreate, problem);
  }
  if (!o.factsPath.empty()) {
    out.factsFile = openOutput(o.factsPath, problem);
    if (!out.factsFile) return fail(kCannotCreate, problem);
  }
  if (!o.chartsPath.empty()) {
    out.chartsFile = openOutput(o.chartsPath, problem);
    if (!out.chartsFile) return fail(kCannotCreate, problem);
  }

  Format format = o.format;
  if (format == Format::Automatic) {
    format = o.outputPath.empty() && ::isatty(STDOUT_FILENO) ? Format::Table : Format::Csv;
  }
  std::vector<std::unique_ptr<ReportWriter>> writers;
  const ColumnList columns = o.columns.empty() ? defaultColumns() : o.columns;
  if (format == Format::Table) {
    if (o.columns.empty() && o.outputPath.empty() && ::isatty(STDOUT_FILENO)) {
      auto [fitted, style] = fittedTable(o.motion.driver, terminalWidth());
      writers.push_back(makeTableWriter(*out.main, fitted, style));
    } else {
      writers.push_back(makeTableWriter(*out.main, columns));
    }
  } else {
    writers.push_back(format == Format::Json ? makeJsonWriter(*out.main, columns)
                                             : makeCsvWriter(*out.main, columns));
  }
  if (out.plotFile) writers.push_back(makeSvgWriter(*out.plotFile));
  if (out.chartsFile) writers.push_back(makeChartsWriter(*out.chartsFile));
  if (out.factsFile) writers.push_back(makeFactsCsvWriter(*out.factsFile));

  for (auto& w : writers) w->begin(report);
  const Summary summary = analyseMotion(o.linkage, report.facts, o.motion, [&](const Position& p) {
    for (auto& w : writers) w->position(p);
  });
  for (auto& w : writers) w->end(summary);

  struct Check {
    std::ostream* stream;
    const std::string* path;
  };
  const std::string standardOutput = "standard output";
  for (const Check& c :
       {Check{out.main, o.outputPath.empty() ? &standardOutput : &o.outputPath},
        Check{out.plotFile.get(), &o.plotPath}, Check{out.factsFile.get(), &o.factsPath},
        Check{out.chartsFile.get(), &o.chartsPath}}) {
    if (c.stream && !*c.stream) return fail(kCannotCreate, "cannot write " + *c.path);
  }
  if (summary.stop && format != Format::Table) {
    std::fprintf(stderr, "torvek analyse: %s\n", stopSentence(report, *summary.stop).c_str());
  }
  return kOk;
}

}  // namespace torvek::analysis
