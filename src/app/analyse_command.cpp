// `torvek analyse`: options in, every check made before a file is touched, then one run of the
// core feeding each chosen writer.
#include "app/analyse_command.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "analysis/worker_pool.h"
#include "app/mechanism_analyse.h"
#include "base/available_cores.h"
#include "base/message_text.h"
#include "platform/output_files.h"
#include "platform/stop_signals.h"
#include "reports/linkage_input.h"
#include "reports/report_writers.h"

namespace torvek::app {

using analysis::analyseMotionInChunks;
using analysis::assemblyProblem;
using analysis::ChunkedRun;
using analysis::Driver;
using analysis::Linkage;
using analysis::Motion;
using analysis::outOfRange;
using analysis::Position;
using analysis::positionCount;
using analysis::PositionSink;
using analysis::Summary;
using analysis::WorkerPool;
using options::AnalyseError;
using options::AnalyseOptions;
using options::analyseUsageText;
using options::parseAnalyseOptions;
using options::positionCountProblem;
using options::writeHelpText;
using reports::AnalysisReport;
using reports::AnalysisWriter;
using reports::cannotAssembleMessage;
using reports::Column;
using reports::ColumnList;
using reports::defaultColumns;
using reports::FirstPosition;
using reports::makeTableWriter;
using reports::RowPartsBuffer;
using reports::stopSentence;
using reports::TableStyle;
using reports::terminalColumns;
using reports::writeLinkageDocument;

namespace {

constexpr int kOk = 0;
constexpr int kUsage = 64;           // a wrong option
constexpr int kCannotAssemble = 65;  // the linkage does not assemble in its first position
constexpr int kFatal = 1;            // out of memory

// From this many positions on, the motion is solved ahead on helper threads: below it, starting
// them costs more than it saves.
constexpr std::int64_t kSolvedAheadFrom = 4096;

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

}  // namespace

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
  if (!o.dxfPath.empty()) plan.outputs.push_back({"--dxf", o.dxfPath, OutputKind::WholeFile});
  if (!o.savePath.empty()) plan.outputs.push_back({"--save", o.savePath, OutputKind::WholeFile});
  // The linkage file has been read whole already; no output may take its place.
  if (!o.linkagePath.empty()) plan.inputs.push_back({"the linkage file", o.linkagePath});
  return plan;
}

namespace {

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

int runAnalyseCommand(int argc, char** argv) {
  try {
    return runAnalyse(argc, argv);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

namespace {

// Every writer given every position in turn; a long motion's positions are solved ahead on
// helper threads, the writers fed here.
Summary analyseByPosition(const AnalysisReport& report,
                          std::vector<std::unique_ptr<AnalysisWriter>>& writers) {
  std::int64_t solved = 0;
  const PositionSink sink = [&](const Position& p) {
    if (++solved % kStepsBetweenStopChecks == 0) {
      if (const int signal = pendingStopSignal()) throw StopRequested{signal};
    }
    for (auto& w : writers) w->position(p);
  };
  const std::unique_ptr<WorkerPool> pool =
      positionCount(report.facts, report.motion) >= kSolvedAheadFrom
          ? WorkerPool::start(shareCores(availableCores()).solvingHelpers)
          : nullptr;
  return pool ? analyseMotion(report.linkage, report.facts, report.motion, sink,
                              [&](std::size_t count, const WorkerPool::Task& task) {
                                pool->run(count, task);
                              })
              : analyseMotion(report.linkage, report.facts, report.motion, sink);
}

// The rows of a writer whose rows stand apart, made side by side in chunks of positions and
// written in order, a batch of chunks to a writev; a stop signal is looked for after each batch.
Summary analyseInChunks(const AnalysisReport& report, const AnalysisWriter& writer,
                        RowPartsBuffer& rows) {
  ChunkedRun run;
  run.text = [&](const Position* positions, std::size_t count, std::string& text) {
    writer.appendRows(text, positions, count);
  };
  run.handOn = [&](const std::string_view* texts, std::size_t count) {
    rows.writeRowParts(texts, count);
    if (const int signal = pendingStopSignal()) throw StopRequested{signal};
  };
  const std::size_t cores = availableCores();
  run.workers =
      positionCount(report.facts, report.motion) >= kSolvedAheadFrom && cores > 1 ? cores : 0;
  return analyseMotionInChunks(report.linkage, report.facts, report.motion, run);
}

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
  if (o.mechanism) {
    catchStopSignals();
    return runMechanismAnalyse(o);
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
  AnalysisReport report{o.linkage, o.motion, linkageFacts(o.linkage, o.motion)};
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

  // The writers, from the registry: the rows' format and the single one of each other output.
  const auto rowsFormat = [](const char* name) {
    return reports::formatNamed(name, reports::kPositions, "--output");
  };
  const auto formatOf = [](const char* option) {
    return reports::formatOf(option, reports::kPositions | reports::kFacts);
  };
  const reports::Format* format = o.format;
  if (!format) {
    format = rowsFormat(o.outputPath.empty() && ::isatty(STDOUT_FILENO) ? "table" : "csv");
  }
  const bool table = format == rowsFormat("table");
  Summary summary;
  try {
    FileRows mainRows(*outputs.file(plan.outputs.front().option));
    std::ostream main(&mainRows);
    main.exceptions(std::ios::badbit);  // a failed write throws its OutputError
    std::optional<OutputFileStream> plot, facts, charts, dxf;
    if (OutputFile* file = outputs.file("--plot")) plot.emplace(*file);
    if (OutputFile* file = outputs.file("--dxf")) dxf.emplace(*file);
    if (OutputFile* file = outputs.file("--charts")) charts.emplace(*file);
    if (OutputFile* file = outputs.file("--facts")) facts.emplace(*file);
    // The linkage and motion as given (the points a lengths input came out as included).
    if (OutputFile* save = outputs.file("--save")) save->write(writeLinkageDocument(o.input));
    std::vector<std::unique_ptr<AnalysisWriter>> writers;
    const ColumnList columns = o.columns.empty() ? defaultColumns() : o.columns;
    if (table && o.columns.empty() && o.outputPath.empty() && ::isatty(STDOUT_FILENO)) {
      auto [fitted, style] = fittedTable(o.motion.driver, terminalWidth());
      writers.push_back(makeTableWriter(main, fitted, style));
    } else {
      writers.push_back(format->analysis(main, columns));
    }
    if (plot) writers.push_back(formatOf("--plot")->analysis(*plot, columns));
    if (charts) writers.push_back(formatOf("--charts")->analysis(*charts, columns));
    if (facts) writers.push_back(formatOf("--facts")->analysis(*facts, columns));
    if (dxf) writers.push_back(formatOf("--dxf")->analysis(*dxf, columns));

    for (auto& w : writers) w->begin(report);
    // Rows that stand apart are made side by side by data when no other writer needs the
    // positions (the facts need only the summary).
    const bool byChunks =
        writers.front()->rowsApart() &&
        std::none_of(writers.begin() + 1, writers.end(),
                     [](const std::unique_ptr<AnalysisWriter>& w) { return w->needsPositions(); });
    if (byChunks) {
      summary = analyseInChunks(report, *writers.front(), mainRows);
    } else {
      summary = analyseByPosition(report, writers);
    }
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

}  // namespace torvek::app
