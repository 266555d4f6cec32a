// `torvek synthesise`: options in, every check made before a file is touched, then the task,
// the analysis core's verdict on every design, and the writers.
#include "app/synthesise_command.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <set>
#include <sstream>

#include "reports/linkage_input.h"
#include "reports/synthesis_writers.h"
#include "platform/output_files.h"
#include "reports/linkage_file.h"
#include "synthesis/expression.h"

namespace torvek::synthesis {

namespace {

constexpr int kOk = 0;
constexpr int kFatal = 1;
constexpr int kUsage = 64;         // a wrong option or a task that cannot be worked on
constexpr int kNoCandidate = 65;   // nothing found that passes the analysis
constexpr int kInterrupted = 130;  // Ctrl+C ended the search (the best found is reported)

SynthesiseError error(const std::string& message) {
  return SynthesiseError{message};
}

int parseCount(const std::string& option, const std::string& text, int least, int most) {
  return countValue(option, parseNumber(option, text), text, least, most);
}

// A small CSV of numbers, a row per target; a first row that does not start with a number is a
// header. Blank lines and lines starting with # are skipped.
std::vector<std::vector<double>> readRows(const std::string& option, const std::string& path,
                                          std::size_t least, std::size_t most, const char* form) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw error(option + ": cannot read " + path + ": " + std::strerror(errno));
  std::vector<std::vector<double>> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string compact;
    for (char c : line) {
      if (c != ' ' && c != '\t') compact += c;
    }
    if (rows.empty() && number == 1 && !compact.empty() &&
        !(std::isdigit(static_cast<unsigned char>(compact[0])) || compact[0] == '-' ||
          compact[0] == '+' || compact[0] == '.')) {
      continue;  // the header
    }
    try {
      rows.push_back(parseNumbers(option, compact, least, most, form));
    } catch (const SynthesiseError& e) {
      throw error(path + ":" + std::to_string(number) + ": " + e.message);
    }
    if (rows.size() > 100000) throw error(option + ": " + path + " has too many rows");
  }
  if (in.bad()) throw error(option + ": cannot read " + path + ": " + std::strerror(errno));
  return rows;
}

// A file whose first character that is not blank is a brace: JSON, a linkage file.
bool looksLikeJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char c = 0;
  while (in.get(c)) {
    if (!std::isspace(static_cast<unsigned char>(c))) return c == '{';
  }
  return false;
}

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) {
  interrupted.store(true);
}

// The progress line at a terminal: the best miss so far and the time.
void showProgress(double best, double seconds, double budget) {
  char line[160];
  if (std::isfinite(best)) {
    std::snprintf(line, sizeof line, "\rsearching: %.1f s of %.1f s, best miss %.3g of the size   ",
                  seconds, budget, best);
  } else {
    std::snprintf(line, sizeof line, "\rsearching: %.1f s of %.1f s, nothing near yet   ", seconds,
                  budget);
  }
  const ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek synthesise: %s\n", message.c_str());
  return status;
}

OutputPlan outputPlan(const SynthesiseOptions& o) {
  OutputPlan plan;
  for (const auto& [option, path] : o.inputs)
    plan.inputs.push_back({option, path, OutputKind::File});
  if (o.outputPath.empty()) {
    plan.outputs.push_back({"standard output", std::string(kStandardOutput), OutputKind::File});
  } else {
    plan.outputs.push_back({"--output", o.outputPath, OutputKind::File});
  }
  if (!o.plotPath.empty()) plan.outputs.push_back({"--plot", o.plotPath, OutputKind::WholeFile});
  if (!o.curvesPath.empty()) plan.outputs.push_back({"--curves", o.curvesPath, OutputKind::File});
  if (!o.saveDir.empty()) plan.outputs.push_back({"--save-dir", o.saveDir, OutputKind::Folder});
  return plan;
}

}  // namespace

SynthesiseOptions parseSynthesiseOptions(const std::vector<std::string>& arguments) {
  SynthesiseOptions o;
  if (arguments.empty()) throw error("give the task: motion, function or path (see --help)");
  std::size_t first = 1;
  const std::string& task = arguments[0];
  if (task == "--help" || task == "-h") {
    o.help = true;
    return o;
  }
  if (task.rfind("-", 0) == 0 && task != "--help" && task != "-h") {
    throw error("give the task first: motion, function or path (see --help)");
  }
  if (task == "motion") {
    o.task = Task::Motion;
  } else if (task == "function") {
    o.task = Task::Function;
  } else if (task == "path") {
    o.task = Task::Path;
  } else {
    throw error("the task is motion, function or path, not \"" + task + "\"");
  }
  std::set<std::string> seen;
  const std::set<std::string> repeated = {"--pose", "--pair", "--point"};
  const std::set<std::string> flags = {"--keep-defective", "--closed", "--help", "-h"};
  const std::set<std::string> motionOnly = {"--pose", "--poses", "--a0", "--a1", "--b0", "--b1"};
  const std::set<std::string> functionOnly = {
      "--pair",        "--function",     "--x",      "--input-range",  "--output-range",
      "--input-start", "--output-start", "--points", "--ground-length"};
  const std::set<std::string> pathOnly = {"--point", "--points-file", "--closed",
                                          "--time",  "--seed",        "--threads"};
  const std::set<std::string> common = {"--keep", "--format",   "--output",
                                        "--plot", "--save-dir", "--curves"};
  double xRange[2] = {0, 0};
  for (std::size_t i = first; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    const bool known = motionOnly.count(name) || functionOnly.count(name) || pathOnly.count(name) ||
                       common.count(name) || flags.count(name);
    if (!known) throw error("unknown option \"" + arguments[i] + "\"");
    if ((motionOnly.count(name) && o.task != Task::Motion) ||
        (functionOnly.count(name) && o.task != Task::Function) ||
        (pathOnly.count(name) && o.task != Task::Path)) {
      throw error(name + " is not an option of the " + task + " task");
    }
    if (!repeated.count(name) && !seen.insert(name).second) throw error(name + " is given twice");
    seen.insert(name);
    if (flags.count(name)) {
      if (inline_) throw error(name + " takes no value");
      if (name == "--help" || name == "-h") o.help = true;
      if (name == "--keep-defective") o.keepDefective = true;
      if (name == "--closed") o.path.closed = true;
      continue;
    }
    if (!inline_) {
      if (i + 1 >= arguments.size()) throw error(name + " needs a value");
      value = arguments[++i];
    }
    if (name == "--pose") {
      const auto v = parseNumbers(name, value, 3, 3, "X,Y,DEG");
      o.poses.push_back({{v[0], v[1]}, v[2]});
    } else if (name == "--poses") {
      o.inputs.push_back({name, value});
      if (looksLikeJson(value)) {
        // A linkage file with its task's poses, as --save-dir writes them.
        analysis::LinkageDocument d;
        try {
          d = readLinkageFile(value);
        } catch (const LinkageInputError& e) {
          throw error(e.message);
        }
        if (d.taskPoses.empty()) throw error(value + ": the linkage file has no task poses");
        for (const analysis::TaskPose& p : d.taskPoses)
          o.poses.push_back({p.point, p.angleDegrees});
      } else {
        for (const auto& row : readRows(name, value, 3, 3, "x,y,angle")) {
          o.poses.push_back({{row[0], row[1]}, row[2]});
        }
      }
    } else if (name == "--a0") {
      o.choices.a0 = parsePoint(name, value);
    } else if (name == "--a1") {
      o.choices.a1 = parsePoint(name, value);
    } else if (name == "--b0") {
      o.choices.b0 = parsePoint(name, value);
    } else if (name == "--b1") {
      o.choices.b1 = parsePoint(name, value);
    } else if (name == "--pair") {
      const auto v = parseNumbers(name, value, 2, 2, "IN,OUT in degrees");
      o.function.pairs.push_back({v[0], v[1]});
    } else if (name == "--function") {
      o.expression = value;
    } else if (name == "--x") {
      const auto v = parseNumbers(name, value, 2, 2, "X0,X1");
      xRange[0] = v[0];
      xRange[1] = v[1];
    } else if (name == "--input-range") {
      o.function.inputRange = parseNumber(name, value);
    } else if (name == "--output-range") {
      o.function.outputRange = parseNumber(name, value);
    } else if (name == "--input-start") {
      o.function.inputStart = parseNumber(name, value);
    } else if (name == "--output-start") {
      o.function.outputStart = parseNumber(name, value);
    } else if (name == "--points") {
      o.function.points = parseCount(name, value, 3, 1000);
    } else if (name == "--ground-length") {
      o.function.groundLength = positiveValue(name, parseNumber(name, value));
    } else if (name == "--point") {
      const auto v = parseNumbers(name, value, 2, 3, "X,Y or X,Y,DEG");
      PathPoint p{{v[0], v[1]}, std::nullopt};
      if (v.size() == 3) p.crankDegrees = v[2];
      o.path.points.push_back(p);
    } else if (name == "--points-file") {
      o.inputs.push_back({name, value});
      for (const auto& row : readRows(name, value, 2, 3, "x,y or x,y,crank")) {
        PathPoint p{{row[0], row[1]}, std::nullopt};
        if (row.size() == 3) p.crankDegrees = row[2];
        o.path.points.push_back(p);
      }
    } else if (name == "--time") {
      o.path.seconds = secondsValue(name, parseNumber(name, value), value);
    } else if (name == "--seed") {
      o.path.seed = static_cast<unsigned>(parseCount(name, value, 0, 2147483647));
    } else if (name == "--threads") {
      o.path.threads = parseCount(name, value, 1, 1024);
    } else if (name == "--keep") {
      o.keep = parseCount(name, value, 1, 1000);
    } else if (name == "--format") {
      if (value == "table") {
        o.format = OutputFormat::Table;
      } else if (value == "csv") {
        o.format = OutputFormat::Csv;
      } else if (value == "json") {
        o.format = OutputFormat::Json;
      } else {
        throw error("--format wants table, csv or json, not \"" + value + "\"");
      }
    } else if (value.empty()) {
      throw error(name + " needs a file name");
    } else if (name == "--output") {
      o.outputPath = value;
    } else if (name == "--plot") {
      o.plotPath = value;
    } else if (name == "--save-dir") {
      o.saveDir = value;
    } else if (name == "--curves") {
      o.curvesPath = value;
    }
  }
  if (o.help) return o;
  if (o.task == Task::Function) {
    const bool byFunction = !o.expression.empty() || seen.count("--x") ||
                            seen.count("--input-range") || seen.count("--output-range");
    if (byFunction && !o.function.pairs.empty()) {
      throw error(kPairsOrFunction);
    }
    if (byFunction) {
      for (const char* needed : {"--function", "--x", "--input-range", "--output-range"}) {
        if (!seen.count(needed)) throw error(functionNeeds(needed));
      }
      o.function.x0 = xRange[0];
      o.function.x1 = xRange[1];
    } else if (seen.count("--points") || seen.count("--input-start") ||
               seen.count("--output-start")) {
      throw error(kOnlyWithFunction);
    }
  }
  if (o.task == Task::Path && seen.count("--point") && seen.count("--points-file")) {
    throw error("give the points with --point or with --points-file, not both");
  }
  if (!o.curvesPath.empty() && o.task == Task::Path) {
    throw error(
        "--curves is for motion (the Burmester curves) and function (the structural "
        "error)");
  }
  if (!o.curvesPath.empty() && o.task == Task::Motion && o.poses.size() != 4 &&
      o.poses.size() != 5) {
    throw error("--curves writes the Burmester curves of 4 poses or the points of 5");
  }
  o.path.keep = o.keep;
  return o;
}

std::string synthesiseUsageText() {
  return "usage: torvek synthesise motion --pose X,Y,DEG ... | --poses FILE.csv\n"
         "                 [--a1 X,Y --b1 X,Y | --a0 X,Y --b0 X,Y]   (2 or 3 poses)\n"
         "       torvek synthesise function --pair IN,OUT ... |\n"
         "                 --function EXPR --x X0,X1 --input-range DEG --output-range DEG\n"
         "                 [--input-start DEG] [--output-start DEG] [--points N]\n"
         "                 [--ground-length L]\n"
         "       torvek synthesise path --point X,Y[,DEG] ... | --points-file FILE.csv\n"
         "                 [--closed] [--time S] [--threads N] [--seed N]\n"
         "   and for every task: [--keep N] [--keep-defective] [--format table|csv|json]\n"
         "                 [--output FILE] [--plot FILE.svg] [--save-dir DIR] [--curves FILE.csv]\n"
         "Designs a four-bar for the task: the coupler through 2 to 5 poses (motion), the\n"
         "follower's angle as a function of the crank's (function), or the coupler point through\n"
         "points (path). Every design is checked by the analysis: it must reach the targets in\n"
         "order on one branch with its driver turning one way; designs with a defect are left\n"
         "out unless --keep-defective. --save-dir writes each design as a linkage file\n"
         "(001.json, best first) that `torvek analyse FILE` opens.\n";
}

namespace {

int runSynthesise(int argc, char** argv) {
  SynthesiseOptions o;
  try {
    o = parseSynthesiseOptions(std::vector<std::string>(argv, argv + argc));
  } catch (const SynthesiseError& e) {
    return fail(kUsage, e.message);
  } catch (const std::bad_alloc&) {
    return fail(kFatal, "Out of memory");
  }
  if (o.help) {
    if (const auto problem = writeHelpText(synthesiseUsageText())) return fail(kFatal, *problem);
    return kOk;
  }
  if (o.task == Task::Function && !o.expression.empty()) {
    try {
      o.function.function = compileExpression(o.expression);
    } catch (const TaskError& e) {
      return fail(kUsage, e.message);
    }
  }

  // Every output is checked and opened before the work starts.
  const OutputPlan plan = outputPlan(o);
  Outputs outputs;
  try {
    outputs = Outputs::open(plan);
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }

  Report report;
  report.task = o.task;
  bool wasInterrupted = false;
  try {
    switch (o.task) {
      case Task::Motion: {
        MotionResult r = synthesiseMotion(o.poses, o.choices);
        report.method = r.method;
        report.candidates = std::move(r.candidates);
        report.motion = std::move(r);
        report.poses = o.poses;
        break;
      }
      case Task::Function: {
        FunctionResult r = synthesiseFunction(o.function);
        report.method = r.method;
        report.candidates = std::move(r.candidates);
        report.function = std::move(r);
        break;
      }
      case Task::Path: {
        struct sigaction action {
        }, previous{};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous);
        o.path.stop = &interrupted;
        const bool terminal = ::isatty(STDERR_FILENO);
        const double budget = o.path.seconds;
        if (terminal) {
          o.path.progress = [budget](double best, double seconds) {
            showProgress(best, seconds, budget);
          };
        }
        PathResult r;
        try {
          r = synthesisePath(o.path);
        } catch (...) {
          ::sigaction(SIGINT, &previous, nullptr);
          throw;
        }
        ::sigaction(SIGINT, &previous, nullptr);
        if (terminal) {
          const char* clear = "\r\033[K";
          const ssize_t ignored = ::write(STDERR_FILENO, clear, std::strlen(clear));
          (void)ignored;
        }
        wasInterrupted = r.stopped;
        report.method = r.method;
        report.candidates = std::move(r.candidates);
        for (const PathPoint& p : o.path.points) report.points.push_back(p);
        report.path = std::move(r);
        break;
      }
    }
  } catch (const TaskError& e) {
    outputs.discard();
    return fail(kUsage, e.message);
  } catch (const std::bad_alloc&) {
    outputs.discard();
    return fail(kFatal, "Out of memory");
  }

  // Defective designs are marked and left out unless asked for; the rest are already ranked.
  const std::size_t tried = report.candidates.size();
  std::size_t defective = 0;
  std::vector<Candidate> shown;
  for (Candidate& c : report.candidates) {
    defective += !c.defect.empty();
    if (c.defect.empty() || o.keepDefective) shown.push_back(std::move(c));
  }
  if (shown.size() > static_cast<std::size_t>(o.keep)) shown.resize(o.keep);
  report.candidates = std::move(shown);
  report.tried = tried;
  report.defective = defective;

  if (report.candidates.empty()) {
    std::string what = report.method + ": ";
    if (tried == 0) {
      what += "no design came out";
    } else {
      what += std::to_string(tried) + " design" + (tried == 1 ? "" : "s") + " tried, " +
              std::to_string(defective) + " with a defect (--keep-defective shows them)";
    }
    if (report.path) {
      what += "; " + std::to_string(report.path->starts) + " local searches in " +
              shortNumber(std::round(report.path->seconds * 100) / 100) + " s" +
              (wasInterrupted ? ", stopped by Ctrl+C" : "");
    }
    outputs.discard();
    std::fprintf(stderr, "torvek synthesise: no candidate: %s\n", what.c_str());
    return wasInterrupted ? kInterrupted : kNoCandidate;
  }

  OutputFormat format = o.format;
  if (format == OutputFormat::Automatic) {
    format =
        o.outputPath.empty() && ::isatty(STDOUT_FILENO) ? OutputFormat::Table : OutputFormat::Csv;
  }
  try {
    OutputFileStream main(*outputs.file(plan.outputs.front().option));
    if (format == OutputFormat::Table) {
      writeTable(main, report);
    } else if (format == OutputFormat::Json) {
      writeJson(main, report);
    } else {
      writeCsv(main, report);
    }
    main.flush();
    if (OutputFile* file = outputs.file("--plot")) {
      OutputFileStream plot(*file);
      writeSvg(plot, report);
      plot.flush();
    }
    if (OutputFile* file = outputs.file("--curves")) {
      OutputFileStream curves(*file);
      writeCurvesCsv(curves, report);
      curves.flush();
    }
    if (OutputFolder* folder = outputs.folder("--save-dir")) {
      for (std::size_t i = 0; i < report.candidates.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.json", i + 1);
        folder->writeWhole(name, analysis::writeLinkageDocument(
                                     designDocument(report.candidates[i], i + 1, report)));
      }
    }
    outputs.close();
  } catch (const OutputError& e) {
    outputs.flushWholeLines();
    return fail(e.status, e.message);
  } catch (const std::bad_alloc&) {
    outputs.flushWholeLines();
    return fail(kFatal, "Out of memory");
  }
  if (wasInterrupted) {
    std::fprintf(stderr, "torvek synthesise: stopped by Ctrl+C; the best found so far is shown\n");
    return kInterrupted;
  }
  if (report.path && report.path->timedOut && format != OutputFormat::Table) {
    std::fprintf(stderr, "torvek synthesise: the time budget ran out; the best found is shown\n");
  }
  return kOk;
}

}  // namespace

int runSynthesiseCommand(int argc, char** argv) {
  try {
    return runSynthesise(argc, argv);
  } catch (const std::bad_alloc&) {
    // Wherever memory ran out (opening the outputs, say): one line that needs none of its own.
    std::fputs("torvek synthesise: Out of memory\n", stderr);
    return kFatal;
  }
}

}  // namespace torvek::synthesis
