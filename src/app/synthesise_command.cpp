// `torvek synthesise`: options in, every check made before a file is touched, then the task,
// the analysis core's verdict on every design, and the writers.
#include "app/synthesise_command.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>

#include "platform/output_files.h"
#include "platform/stop_signals.h"
#include "reports/dxf_writer.h"
#include "reports/linkage_file.h"
#include "reports/synthesis_writers.h"
#include "synthesis/expression.h"

namespace torvek::app {

using options::parseSynthesiseOptions;
using options::SynthesiseError;
using options::SynthesiseOptions;
using options::synthesiseUsageText;
using options::writeHelpText;
using reports::designDocument;
using reports::DesignReport;
using reports::shortNumber;
using synthesis::Candidate;
using synthesis::compileExpressionApart;
using synthesis::FunctionResult;
using synthesis::MotionResult;
using synthesis::PathPoint;
using synthesis::PathResult;
using synthesis::synthesisePath;
using synthesis::Task;
using synthesis::TaskError;

namespace {

constexpr int kOk = 0;
constexpr int kFatal = 1;
constexpr int kUsage = 64;          // a wrong option or a task that cannot be worked on
constexpr int kNoCandidate = 65;    // nothing found that passes the analysis
constexpr int kSystemRefused = 71;  // the system refused a process or a descriptor
constexpr int kInterrupted = 130;   // Ctrl+C ended the search (the best found is reported)

// Set by the signal handler and polled by the path search through o.path.stop. It must stay
// lock-free, as the assertion demands, because a handler may interrupt code at any point and a
// lock could then deadlock.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onSearchStop(int signal) {
  recordStopSignal(signal);
  interrupted.store(true);
}

// SIGINT, SIGTERM and SIGHUP from the start of the work to its end are recorded, not acted on
// at once: a path search stops at the next look and its best designs are written as at Ctrl+C;
// a task that cannot be stopped midway finishes, and then nothing is written. Either way the
// outputs end whole or as they were, never half made (ended at once by the signal's default
// action, a hidden part file, an empty file and a new empty folder were left). A signal the
// command was started with ignored stays ignored, but for Ctrl+C in a path search, which has
// always stopped the search (a search started in the background of a script included).
class StopSignals {
 public:
  explicit StopSignals(bool interruptAlways) {
    struct sigaction action {};
    action.sa_handler = onSearchStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      caught_[i] =
          ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
          (previous_[i].sa_handler != SIG_IGN || (interruptAlways && kSignals[i] == SIGINT)) &&
          ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (caught_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> previous_{};
  std::array<bool, 3> caught_{};
};

// How a stop signal is named in the messages.
std::string stopName(int signal) {
  return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "Ctrl+C";
}

// The end of a run that a stop signal stopped: a path search that Ctrl+C stopped is status 130,
// as it always was; otherwise the process ends by the signal itself, as the other modes do.
int stoppedBy(int signal, bool searchStopped) {
  if (signal == SIGINT && searchStopped) return kInterrupted;
  endByStopSignal(signal);
}

// The progress line at a terminal: the time, the distinct designs found and the best miss.
void showProgress(double best, double seconds, double budget, int designs) {
  char line[200];
  const char* plural = designs == 1 ? "" : "s";
  if (std::isfinite(best)) {
    std::snprintf(line, sizeof line,
                  "\rsearching: %.1f s of %.1f s, %d design%s, best miss %.3g of the size   ",
                  seconds, budget, designs, plural, best);
  } else {
    std::snprintf(line, sizeof line, "\rsearching: %.1f s of %.1f s, nothing near yet   ", seconds,
                  budget);
  }
  const ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
}

// The progress line's last words: why the search ended, on the line itself.
void showSearchEnd(const PathResult& r) {
  char line[240];
  std::snprintf(line, sizeof line, "\r\033[Ksearch ended after %.2f s, %d design%s: %s\n",
                r.seconds, r.designs, r.designs == 1 ? "" : "s", r.stopReason.c_str());
  const ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
  (void)ignored;
}

// Hands the status back so that a caller can report and leave in one statement, "return
// fail(...)".
int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek synthesise: %s\n", message.c_str());
  return status;
}

}  // namespace

// Everything is written once the designs are known, so every file is a whole file: written
// under a hidden name and given its own only when complete, a file already there kept as it is
// until then (and kept when the task ends without a design or fails).
OutputPlan outputPlan(const SynthesiseOptions& o) {
  OutputPlan plan;
  for (const auto& [option, path] : o.inputs)
    plan.inputs.push_back({option, path, OutputKind::File});
  if (o.outputPath.empty()) {
    plan.outputs.push_back({"standard output", std::string(kStandardOutput), OutputKind::File});
  } else {
    plan.outputs.push_back({"--output", o.outputPath, OutputKind::WholeFile});
  }
  if (!o.plotPath.empty()) plan.outputs.push_back({"--plot", o.plotPath, OutputKind::WholeFile});
  if (!o.plotAllPath.empty())
    plan.outputs.push_back({"--plot-all", o.plotAllPath, OutputKind::WholeFile});
  if (!o.curvesPath.empty())
    plan.outputs.push_back({"--curves", o.curvesPath, OutputKind::WholeFile});
  if (!o.saveDir.empty()) plan.outputs.push_back({"--save-dir", o.saveDir, OutputKind::Folder});
  if (!o.dxfPath.empty()) plan.outputs.push_back({"--dxf", o.dxfPath, OutputKind::WholeFile});
  // The drawings may go beside the linkage files, into the one folder.
  if (!o.dxfDir.empty() && o.dxfDir != o.saveDir) {
    plan.outputs.push_back({"--dxf-all", o.dxfDir, OutputKind::Folder});
  }
  return plan;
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
      o.function.batch = compileExpressionApart(o.expression);
    } catch (const TaskError& e) {
      return fail(kUsage, e.message);
    } catch (const std::bad_alloc&) {
      return fail(kFatal, "Out of memory");
    } catch (const std::system_error& e) {
      return fail(kSystemRefused, std::string("cannot start the expression's evaluator: ") +
                                      std::strerror(e.code().value()));
    }
  }

  // Every output is checked and opened before the work starts.
  const OutputPlan plan = outputPlan(o);
  const StopSignals stopSignals(o.task == Task::Path);
  Outputs outputs;
  try {
    outputs = Outputs::open(plan);
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }

  // Every task is held to the same constraints.
  o.choices.constraints = o.constraints;
  o.function.constraints = o.constraints;
  o.path.constraints = o.constraints;

  DesignReport report;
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
        o.path.stop = &interrupted;
        const bool terminal = ::isatty(STDERR_FILENO);
        const double budget = o.path.seconds;
        if (terminal) {
          o.path.progress = [budget](double best, double seconds, int designs) {
            showProgress(best, seconds, budget, designs);
          };
        }
        PathResult r = synthesisePath(o.path);
        if (terminal) showSearchEnd(r);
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
  const int stopSignal = pendingStopSignal();
  if (stopSignal && !wasInterrupted) {
    // Stopped while a task that cannot be cut short was under way: nothing is written.
    outputs.discard();
    return stoppedBy(stopSignal, false);
  }

  // Defective designs (and those outside the constraints) are marked and left out unless asked
  // for; the rest are already ranked.
  // Designs the analysis cannot take are left out; when nothing else came out, the task is
  // refused with the reason.
  const std::optional<std::string> tooLarge =
      synthesis::leaveOutDesignsOutOfRange(report.candidates);
  if (report.candidates.empty() && tooLarge) {
    outputs.discard();
    return fail(kUsage, synthesis::noDesignInRange(*tooLarge));
  }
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
      what +=
          std::to_string(tried) + " design" + (tried == 1 ? "" : "s") + " tried, " +
          std::to_string(defective) +
          (o.constraints.any() ? " with a defect or outside the constraints" : " with a defect") +
          " (--keep-defective shows them)";
    }
    if (report.path) {
      what += "; " + std::to_string(report.path->starts) + " local searches in " +
              shortNumber(std::round(report.path->seconds * 100) / 100) + " s" +
              (wasInterrupted ? ", stopped by " + stopName(stopSignal) : "");
    }
    outputs.discard();
    std::fprintf(stderr, "torvek synthesise: no candidate: %s\n", what.c_str());
    return wasInterrupted ? stoppedBy(stopSignal, true) : kNoCandidate;
  }

  // The drawings are made before anything is written: a design the analysis cannot run leaves
  // no file behind.
  std::vector<std::string> drawings;
  const std::size_t drawn = !o.dxfDir.empty()    ? report.candidates.size()
                            : !o.dxfPath.empty() ? 1
                                                 : 0;
  for (std::size_t i = 0; i < drawn; ++i) {
    reports::DxfDrawing d =
        reports::dxfOfDocument(designDocument(report.candidates[i], i + 1, report));
    if (!d.problem.empty()) {
      outputs.discard();
      return fail(kNoCandidate,
                  "design " + std::to_string(i + 1) + " cannot be drawn: " + d.problem);
    }
    drawings.push_back(std::move(d.text));
  }

  // The writers, from the registry: the designs' format and the single one of each other
  // output.
  const reports::Format* table = reports::formatNamed("table", reports::kDesigns, "--output");
  const reports::Format* format = o.format;
  if (!format) {
    format = o.outputPath.empty() && ::isatty(STDOUT_FILENO)
                 ? table
                 : reports::formatNamed("csv", reports::kDesigns, "--output");
  }
  try {
    OutputFileStream main(*outputs.file(plan.outputs.front().option));
    designWriter (*format)(main, report);
    main.flush();
    const std::pair<const char*, unsigned> others[] = {{"--plot", reports::kDesigns},
                                                       {"--plot-all", reports::kDesigns},
                                                       {"--curves", reports::kCurves}};
    for (const auto& [option, kind] : others) {
      if (OutputFile* file = outputs.file(option)) {
        OutputFileStream out(*file);
        designWriter (*reports::formatOf(option, kind))(out, report);
        out.flush();
      }
    }
    if (OutputFolder* folder = outputs.folder("--save-dir")) {
      for (std::size_t i = 0; i < report.candidates.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.json", i + 1);
        folder->writeWhole(name, reports::writeLinkageDocument(
                                     designDocument(report.candidates[i], i + 1, report)));
      }
    }
    if (OutputFile* file = outputs.file("--dxf")) file->write(drawings.front());
    OutputFolder* drawingsFolder =
        o.dxfDir.empty() ? nullptr
                         : outputs.folder(o.dxfDir == o.saveDir ? "--save-dir" : "--dxf-all");
    if (drawingsFolder) {
      for (std::size_t i = 0; i < drawings.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03zu.dxf", i + 1);
        drawingsFolder->writeWhole(name, drawings[i]);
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
    std::fprintf(stderr, "torvek synthesise: stopped by %s; the best found so far is shown\n",
                 stopName(stopSignal).c_str());
    return stoppedBy(stopSignal, true);
  }
  // Asked to stop while the designs were being written: they were written whole first.
  if (const int signal = pendingStopSignal()) return stoppedBy(signal, false);
  if (report.path && report.path->timedOut && format != table) {
    std::fprintf(stderr, "torvek synthesise: the time budget ran out; the best found is shown\n");
  }
  return kOk;
}

}  // namespace

// The last net for std::bad_alloc from steps that runSynthesise does not guard, such as compiling
// the expression or building the output plan.
int runSynthesiseCommand(int argc, char** argv) {
  try {
    return runSynthesise(argc, argv);
  } catch (const std::bad_alloc&) {
    // Wherever memory ran out (opening the outputs, say): one line that needs none of its own.
    std::fputs("torvek synthesise: Out of memory\n", stderr);
    return kFatal;
  }
}

}  // namespace torvek::app
