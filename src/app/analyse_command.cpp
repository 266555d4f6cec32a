// `torvek analyse`: options in, every check made before a file is touched, then one run of the
// core feeding each chosen writer.
#include "app/analyse_command.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include "reports/linkage_input.h"
#include "analysis/worker_pool.h"
#include "base/available_cores.h"
#include "base/message_text.h"
#include "base/shortest_text.h"
#include "platform/output_files.h"
#include "platform/stop_signals.h"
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

// An argument that reads as an option rather than a value: "--name", or "-" and a letter. A
// negative number ("-1,0", "-.5") is a value.
bool looksLikeOption(const std::string& text) {
  return text.size() > 1 && text[0] == '-' &&
         (text[1] == '-' || std::isalpha(static_cast<unsigned char>(text[1])));
}

// From this many positions on, the motion is solved ahead on helper threads: below it, starting
// them costs more than it saves.
constexpr std::int64_t kSolvedAheadFrom = 4096;

// The numbers an analysis works in: coordinates, sizes and rates whose squares and products
// stay far from the overflow and underflow of double precision (about 1e308 and 1e-308).
constexpr double kLargestMagnitude = 1e100;
constexpr double kSmallestSize = 1e-100;

// Why the first position or the driver's motion lies outside those numbers, or nothing.
std::optional<std::string> outOfRange(const Linkage& k, const Motion& motion) {
  const std::pair<const char*, Point> points[] = {
      {"A0", k.a0}, {"A1", k.a1}, {"B0", k.b0}, {"B1", k.b1}, {"P1", k.p1}};
  const std::string largest = shortestText(kLargestMagnitude);
  for (const auto& [name, p] : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kLargestMagnitude ||
        std::fabs(p.y) > kLargestMagnitude) {
      return std::string("out of range: ") + name + " at (" + shortestText(p.x) + ", " +
             shortestText(p.y) + ") has a coordinate larger than " + largest;
    }
  }
  double size = 0;
  for (const auto& [nameA, a] : points) {
    for (const auto& [nameB, b] : points) size = std::max(size, std::hypot(a.x - b.x, a.y - b.y));
  }
  if (size > 0 && size < kSmallestSize) {
    return "out of range: the linkage is " + shortestText(size) + " across, less than " +
           shortestText(kSmallestSize);
  }
  if (std::fabs(motion.speed) > kLargestMagnitude) {
    return "--speed " + shortestText(motion.speed) + " is out of range: larger than " + largest;
  }
  if (std::fabs(motion.acceleration) > kLargestMagnitude) {
    return "--acceleration " + shortestText(motion.acceleration) +
           " is out of range: larger than " + largest;
  }
  return std::nullopt;
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek analyse: %s\n", messageLine(message).c_str());
  return status;
}

// Memory ran out: the program's fatal stop, in one line that needs no memory of its own.
int outOfMemory() {
  std::fputs("torvek analyse: Out of memory\n", stderr);
  return kFatal;
}

// The outputs of the run as one plan: the rows (a file or standard output), the plot (whole or
// not there) and the facts; checked together before anything is written.
// The rows' file as a stream buffer that also takes whole rows in parts, for writev.
class FileRows : public RowPartsBuffer {
 public:
  explicit FileRows(OutputFile& file) : file_(file) {}
  void writeRowParts(const std::string_view* parts, std::size_t count) override {
    file_.writeLines(parts, count);
  }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char text = traits_type::to_char_type(ch);
    file_.write(std::string_view(&text, 1));
    return ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    file_.write(std::string_view(text, static_cast<std::size_t>(size)));
    return size;
  }
  int sync() override {
    file_.flush();
    return 0;
  }

 private:
  OutputFile& file_;
};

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
  if (!o.savePath.empty()) plan.outputs.push_back({"--save", o.savePath, OutputKind::WholeFile});
  // The linkage file has been read whole already; no output may take its place.
  if (!o.linkagePath.empty()) plan.inputs.push_back({"the linkage file", o.linkagePath});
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
  style.lineWidth = width;
  style.note =
      "Columns fitted to " + std::to_string(width) + " characters; --columns all shows all of them";
  return {kept, style};
}

int runAnalyse(int argc, char** argv);

// SIGINT, SIGTERM and SIGHUP during the run are recorded, not acted on at once: the run stops
// at the next check, every output is left at its last whole row, and then the process ends by
// the signal. (Ended at once by the signal's default action, a row being written was cut in
// the middle.) A signal the command was started with ignored stays ignored.
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = recordStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

struct StopRequested {
  int signal = 0;
};

}  // namespace

std::optional<std::string> resolveFirstPosition(AnalyseOptions& o) {
  if (!o.input.byLengths) return std::nullopt;
  const FirstPosition first = firstPositionOf(o.input);
  if (!first.linkage) return first.problem;
  o.linkage = *first.linkage;
  return std::nullopt;
}

namespace {

// The options as the command line gives them, before the linkage file (if any) is taken under
// them: each is set only when it was given.
struct Given {
  std::optional<Point> a0, a1, b0, b1, p1, couplerPoint;
  std::optional<LinkLengths> lengths;
  std::optional<double> crankAngle, groundAngle;
  std::optional<Assembly> assembly;
  std::optional<Driver> driver;
  std::optional<double> range, step, speed, acceleration;
  std::optional<bool> throughLimits;
  std::optional<bool> otherForm;
  std::optional<std::string> unit;
};

LinkLengths parseLengths(const std::string& option, const std::string& text) {
  std::vector<double> values;
  for (const std::string& field : commaFields(text)) values.push_back(parseNumber(option, field));
  return lengthsValue(option, values, text);
}

std::string fileName(const std::string& option, const std::string& value) {
  if (value.empty()) throw error(option + " needs a file name");
  return value;
}

// One row per option: its name, whether it takes a value, and what it sets.
struct OptionRule {
  const char* name;
  bool takesValue;
  void (*apply)(Given& given, AnalyseOptions& o, const std::string& name, const std::string& value);
};

constexpr OptionRule kOptionRules[] = {
    // The first position: the points, as on the dialogue ...
    {"--a0", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.a0 = parsePoint(n, v);
     }},
    {"--a1", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.a1 = parsePoint(n, v);
     }},
    {"--b0", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.b0 = parsePoint(n, v);
     }},
    {"--b1", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.b1 = parsePoint(n, v);
     }},
    // ... or the lengths, as a textbook gives them.
    {"--lengths", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.lengths = parseLengths(n, v);
     }},
    {"--crank-angle", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.crankAngle = parseNumber(n, v);
     }},
    {"--assembly", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.assembly = parseAssembly(n, v);
     }},
    {"--ground-angle", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.groundAngle = parseNumber(n, v);
     }},
    // The coupler point, in the fixed plane or in the coupler's frame.
    {"--p1", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.p1 = parsePoint(n, v);
     }},
    {"--coupler-point", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.couplerPoint = parsePoint(n, v);
     }},
    {"--unit", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       if (!isUsableUnitName(v)) {
         throw error(n + " wants a short name (1 to 16 characters, none of , \" \\ < > &), not \"" +
                     v + "\"");
       }
       g.unit = v;
     }},
    // The motion.
    {"--driver", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.driver = parseDriver(n, v);
     }},
    {"--range", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.range = parseNumber(n, v);
     }},
    {"--step", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.step = stepValue(n, parseNumber(n, v));
     }},
    {"--speed", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.speed = parseNumber(n, v);
     }},
    {"--acceleration", true,
     [](Given& g, AnalyseOptions&, const std::string& n, const std::string& v) {
       g.acceleration = parseNumber(n, v);
     }},
    {"--through-limits", false,
     [](Given& g, AnalyseOptions&, const std::string&, const std::string&) {
       if (g.throughLimits == false) throw error("--through-limits and --stop-at-limits disagree");
       g.throughLimits = true;
     }},
    // The other way, for a linkage file that goes through them.
    {"--stop-at-limits", false,
     [](Given& g, AnalyseOptions&, const std::string&, const std::string&) {
       if (g.throughLimits == true) throw error("--through-limits and --stop-at-limits disagree");
       g.throughLimits = false;
     }},
    // Through a singular position the form is kept by continuity; this takes the other one.
    {"--other-form", false,
     [](Given& g, AnalyseOptions&, const std::string&, const std::string&) { g.otherForm = true; }},
    // The outputs.
    {"--format", true,
     [](Given&, AnalyseOptions& o, const std::string& n, const std::string& v) {
       o.format = rowsFormat(v);
       if (!o.format) {
         throw error(n + " wants " + formatNames("--output", ", ") + ", not \"" + v + "\"");
       }
     }},
    {"--columns", true,
     [](Given&, AnalyseOptions& o, const std::string&, const std::string& v) {
       if (v == "all") {
         o.columns = defaultColumns();
         return;
       }
       try {
         o.columns = parseColumnList(v);
       } catch (const std::invalid_argument& e) {
         throw error("--columns: " + std::string(e.what()));
       }
     }},
    {"--output", true,
     [](Given&, AnalyseOptions& o, const std::string& n, const std::string& v) {
       o.outputPath = fileName(n, v);
     }},
    {"--plot", true,
     [](Given&, AnalyseOptions& o, const std::string& n, const std::string& v) {
       o.plotPath = fileName(n, v);
     }},
    {"--facts", true,
     [](Given&, AnalyseOptions& o, const std::string& n,
        const std::string& v) { o.factsPath = fileName(n, v); }},
    {"--charts", true,
     [](Given&, AnalyseOptions& o, const std::string& n,
        const std::string& v) { o.chartsPath = fileName(n, v); }},
    {"--save", true,
     [](Given&, AnalyseOptions& o, const std::string& n,
        const std::string& v) { o.savePath = fileName(n, v); }},
};

// The file's linkage and motion (or none) with the command line's options over them.
LinkageDocument combined(LinkageDocument d, const Given& g, bool fromFile) {
  const bool pointGiven = g.a1 || g.b0 || g.b1;
  if (g.lengths && pointGiven) {
    throw error(std::string(g.a1   ? "--a1"
                            : g.b0 ? "--b0"
                                   : "--b1") +
                " and --lengths are two first positions: give the points or the lengths");
  }
  if (g.lengths && !d.byLengths) {
    d.byLengths = true;
    d.lengths = {};
    d.lengths.a0 = d.points.a0;  // a file's A0 stays where it was
  } else if (pointGiven && d.byLengths) {
    // The file's lengths give way to the points given here, over the points the lengths came
    // out as when the file has them.
    d.byLengths = false;
    fromFile = d.cameOutAs.has_value();
    d.points = d.cameOutAs.value_or(PivotPoints{});
    d.cameOutAs.reset();
  }
  if (d.byLengths) {
    LengthsForm& l = d.lengths;
    if (g.lengths) l.lengths = *g.lengths;
    if (g.a0) l.a0 = *g.a0;
    if (g.crankAngle) l.crankAngle = *g.crankAngle;
    if (g.groundAngle) l.groundAngle = *g.groundAngle;
    if (g.assembly) l.assembly = *g.assembly;
    // Points given with the file are those of the file's lengths; these may differ now.
    if (g.lengths || g.a0 || g.crankAngle || g.groundAngle || g.assembly) d.cameOutAs.reset();
  } else {
    for (const char* lengthsOnly : {"--crank-angle", "--ground-angle", "--assembly"}) {
      const bool given = lengthsOnly[2] == 'c'   ? g.crankAngle.has_value()
                         : lengthsOnly[2] == 'g' ? g.groundAngle.has_value()
                                                 : g.assembly.has_value();
      if (given) {
        throw error(std::string(lengthsOnly) + " goes with --lengths GROUND,CRANK,COUPLER,ROCKER");
      }
    }
    const std::pair<const char*, const std::optional<Point>*> pivots[] = {
        {"--a0", &g.a0}, {"--a1", &g.a1}, {"--b0", &g.b0}, {"--b1", &g.b1}};
    const char* meanings[] = {"the first fixed pivot", "the first moving pivot",
                              "the second fixed pivot", "the second moving pivot"};
    Point* points[] = {&d.points.a0, &d.points.a1, &d.points.b0, &d.points.b1};
    for (int n = 0; n < 4; ++n) {
      if (*pivots[n].second) {
        *points[n] = **pivots[n].second;
      } else if (!fromFile) {
        throw error(std::string(pivots[n].first) + " is missing: give " + meanings[n] + " as " +
                    pivots[n].first +
                    " X,Y (or the linkage as --lengths GROUND,CRANK,COUPLER,ROCKER, or a file)");
      }
    }
  }
  if (g.p1 && g.couplerPoint) {
    throw error(kTwoCouplerPoints);
  }
  if (g.p1) d.couplerPoint = {CouplerPointForm::Fixed, *g.p1};
  if (g.couplerPoint) d.couplerPoint = {CouplerPointForm::Frame, *g.couplerPoint};
  if (g.unit) d.unit = *g.unit;
  Motion& m = d.motion;
  if (g.driver) m.driver = *g.driver;
  if (g.range) {
    m.rangeDegrees = *g.range;
    d.rangeGiven = true;
  }
  if (g.step) m.stepDegrees = *g.step;
  if (g.speed) m.speed = *g.speed;
  if (g.acceleration) m.acceleration = *g.acceleration;
  if (g.throughLimits) m.throughLimits = *g.throughLimits;
  if (g.otherForm) m.otherFormAtSingular = *g.otherForm;
  m.wholeCircuit = m.throughLimits && !d.rangeGiven;
  return d;
}

}  // namespace

AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments) {
  AnalyseOptions o;
  Given given;
  std::set<std::string> seen;
  bool optionsEnded = false;  // after "--" every argument is a file
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i], value;
    if (!optionsEnded && name == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && (name == "--help" || name == "-h")) {
      o.help = true;
      continue;
    }
    if (optionsEnded || name.empty() || name[0] != '-' || name == "-") {
      // The one argument that is not an option: the linkage file.
      if (!o.linkagePath.empty()) {
        throw error("\"" + name + "\" is a second linkage file after \"" + o.linkagePath + "\"");
      }
      o.linkagePath = name;
      continue;
    }
    const bool inline_ = name.rfind("--", 0) == 0 && name.find('=') != std::string::npos;
    if (inline_) {
      value = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : kOptionRules) {
      if (name == r.name) rule = &r;
    }
    if (!rule) throw error("unknown option \"" + arguments[i] + "\"");
    if (!rule->takesValue && inline_) throw error(name + " takes no value");
    if (rule->takesValue) {
      if (!seen.insert(name).second) throw error(name + " is given twice");
      if (!inline_) {
        if (i + 1 >= arguments.size()) throw error(name + " needs a value");
        value = arguments[++i];
        if (looksLikeOption(value)) {
          throw error(name + " needs a value, not the option \"" + value +
                      "\" (a file of that name is " + name + "=./" + value + ")");
        }
      }
    }
    rule->apply(given, o, name, value);
  }
  if (o.help) return o;
  LinkageDocument fromFile;
  if (!o.linkagePath.empty()) {
    try {
      fromFile = readLinkageFile(o.linkagePath);
    } catch (const LinkageInputError& e) {
      throw error(e.message);
    }
  }
  o.input = combined(std::move(fromFile), given, !o.linkagePath.empty());
  o.motion = o.input.motion;
  o.couplerPointGiven = o.input.couplerPoint.form != CouplerPointForm::Middle;
  if (!o.input.byLengths) o.linkage = *firstPositionOf(o.input).linkage;
  checkExtensions(o);
  return o;
}

std::string analyseUsageText() {
  return "usage: torvek analyse --a0 X,Y --a1 X,Y --b0 X,Y --b1 X,Y [--p1 X,Y]\n"
         "         [--driver coupler|crank|rocker] [--range DEG] [--step DEG]\n"
         "         [--speed W] [--acceleration E] [--through-limits|--stop-at-limits]\n"
         "         [--other-form]\n"
         "         [--format " +
         formatNames("--output", "|") + "] [--columns NAME,...|all] [--output FILE]\n" +
         "         [--facts FILE" + formatOf("--facts")->extension + "] [--plot FILE" +
         formatOf("--plot")->extension + "] [--charts FILE" + formatOf("--charts")->extension +
         "]\n"
         "         [--unit NAME] [--save FILE]\n"
         "   or: torvek analyse --lengths GROUND,CRANK,COUPLER,ROCKER [--crank-angle DEG]\n"
         "         [--assembly open|crossed] [--a0 X,Y] [--ground-angle DEG]\n"
         "         [--p1 X,Y | --coupler-point U,V] [the options above]\n"
         "   or: torvek analyse FILE [the options above, over the linkage file's]\n"
         "(torvek analyze is the same.) With --lengths, A0 is at the origin (or --a0), B0 along\n"
         "+x (or --ground-angle), the crank at --crank-angle from A0->B0; open: B1 left of the\n"
         "line A1->B0, crossed: mirrored in it. --coupler-point U,V: origin A1, u along A1->B1,\n"
         "v to its left. --save writes the linkage and motion as given as a linkage file;\n"
         "--stop-at-limits undoes a linkage file's through_limits.\n"
         "--speed and --acceleration are the driver's along the motion: with a negative step\n"
         "it turns clockwise, so its own angular velocity is -W.\n"
         "At a singular position (a change point's, where the driven dyad lies in line and its\n"
         "two forms meet) the motion keeps its form by continuity: a parallelogram stays a\n"
         "parallelogram; --other-form takes the other form there. Rows at singular positions\n"
         "and at limits give no rates (empty in CSV, null in JSON, \"singular\" in a table).\n"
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
    if (const auto problem = writeHelpText(analyseUsageText())) return fail(1, *problem);
    return kOk;
  }
  try {
    if (const auto problem = resolveFirstPosition(o)) return fail(kCannotAssemble, *problem);
  } catch (const AnalyseError& e) {
    return fail(kUsage, e.message);
  }
  if (const auto problem = outOfRange(o.linkage, o.motion)) return fail(kUsage, *problem);
  if (const auto problem = assemblyProblem(o.linkage, o.motion.driver)) {
    return fail(kCannotAssemble, cannotAssembleMessage(*problem));
  }
  Report report{o.linkage, o.motion, linkageFacts(o.linkage, o.motion)};
  report.facts.couplerPointGiven = o.couplerPointGiven;
  report.lengthUnit = o.input.unit;
  report.firstPositionFromLengths = o.input.byLengths;
  const std::int64_t count = positionCount(report.facts, o.motion);
  if (const auto problem = positionCountProblem(o.motion.stepDegrees, count)) {
    return fail(kUsage, *problem);
  }

  // Every output is checked and opened before the run, so that a run never starts that cannot
  // be kept; nothing is truncated until all have passed.
  const OutputPlan plan = outputPlan(o);
  Outputs outputs;
  catchStopSignals();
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
    FileRows mainRows(*outputs.file(plan.outputs.front().option));
    std::ostream main(&mainRows);
    main.exceptions(std::ios::badbit);  // a failed write throws its OutputError
    std::optional<OutputFileStream> plot, facts, charts;
    if (OutputFile* file = outputs.file("--plot")) plot.emplace(*file);
    if (OutputFile* file = outputs.file("--charts")) charts.emplace(*file);
    if (OutputFile* file = outputs.file("--facts")) facts.emplace(*file);
    // The linkage and motion as given (the points a lengths input came out as included).
    if (OutputFile* save = outputs.file("--save")) save->write(writeLinkageDocument(o.input));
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
    std::int64_t solved = 0;
    const PositionSink sink = [&](const Position& p) {
      if (++solved % kStepsBetweenStopChecks == 0) {
        if (const int signal = pendingStopSignal()) throw StopRequested{signal};
      }
      for (auto& w : writers) w->position(p);
    };
    // A long motion's positions are solved ahead on helper threads, the writers fed here.
    const std::unique_ptr<WorkerPool> pool =
        positionCount(report.facts, o.motion) >= kSolvedAheadFrom
            ? WorkerPool::start(shareCores(availableCores()).solvingHelpers)
            : nullptr;
    summary = pool ? analyseMotion(o.linkage, report.facts, o.motion, sink,
                                   [&](std::size_t count, const WorkerPool::Task& task) {
                                     pool->run(count, task);
                                   })
                   : analyseMotion(o.linkage, report.facts, o.motion, sink);
    for (auto& w : writers) w->end(summary);
    outputs.close();
  } catch (const OutputError& e) {
    // The others keep their whole rows; the plot is whole or not there.
    outputs.flushWholeLines();
    return fail(e.status, e.message);
  } catch (const std::bad_alloc&) {
    outputs.flushWholeLines();
    return outOfMemory();
  } catch (const StopRequested& stop) {
    outputs.flushWholeLines();
    endByStopSignal(stop.signal);
  }
  if (const int signal = pendingStopSignal()) endByStopSignal(signal);
  if (summary.stop && !table) {
    std::fprintf(stderr, "torvek analyse: %s\n", stopSentence(report, *summary.stop).c_str());
  }
  return kOk;
}

}  // namespace

}  // namespace torvek::analysis
