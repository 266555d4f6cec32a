// The analysis mode's speed: positions per second in the core with every column, the CSV
// writer on top, and a whole `torvek analyse` process, each beside a reference.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "kinematics/instant_centre.h"
#include "kinematics/position_solution.h"
#include "reports/report_writers.h"

using torvek::reports::AnalysisReport;
using torvek::reports::AnalysisWriter;
using torvek::reports::makeCsvWriter;
using torvek::reports::makeTableWriter;

extern char** environ;

namespace {

using namespace torvek;
using namespace torvek::analysis;

// A textbook crank-rocker: ground 4, crank 1, coupler 4, rocker 3, a coupler point.
const Linkage kCrankRocker{
    {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2.5, 1.5}};

Motion fullTurn(Driver driver, bool throughLimits) {
  Motion m;
  m.driver = driver;
  m.stepDegrees = 0.01;
  m.throughLimits = throughLimits;
  m.wholeCircuit = throughLimits;
  return m;
}

// The motion analysed again and again with every column, counting positions per second.
void analyseRepeatedly(benchmark::State& state, const Motion& m) {
  const Facts f = linkageFacts(kCrankRocker, m.driver);
  std::int64_t positions = 0;
  for (auto _ : state) {
    double sum = 0;
    const Summary s = analyseMotion(kCrankRocker, f, m, [&](const Position& p) {
      sum += p.pAccelerationMagnitude + p.transmissionAngle;
    });
    benchmark::DoNotOptimize(sum);
    positions += s.positions;
  }
  state.counters["positions/s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}

// A full turn of the crank in steps of 0.01 degree (36,001 positions) with every column.
void BM_AnalysisCoreCrankFullTurn(benchmark::State& state) {
  analyseRepeatedly(state, fullTurn(Driver::Crank, false));
}
BENCHMARK(BM_AnalysisCoreCrankFullTurn)->Unit(benchmark::kMillisecond);

// The coupler driving the same linkage round its whole circuit through both limits.
void BM_AnalysisCoreCouplerCircuit(benchmark::State& state) {
  analyseRepeatedly(state, fullTurn(Driver::Coupler, true));
}
BENCHMARK(BM_AnalysisCoreCouplerCircuit)->Unit(benchmark::kMillisecond);

// The positions-only path for the synthesis search: the same full turn's 36,001 coupler points,
// with no rates, no facts along the way and no text, into a curve kept between iterations.
void BM_AnalysisCurveCrankFullTurn(benchmark::State& state) {
  const Motion m = fullTurn(Driver::Crank, false);
  const Facts f = linkageFacts(kCrankRocker, m.driver);
  std::vector<Point> curve;
  std::int64_t positions = 0;
  for (auto _ : state) {
    couplerCurve(kCrankRocker, f, m, curve);
    benchmark::DoNotOptimize(curve.data());
    positions += static_cast<std::int64_t>(curve.size());
  }
  state.counters["positions/s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisCurveCrankFullTurn)->Unit(benchmark::kMillisecond);

// The same for the coupler round its whole circuit through both limits.
void BM_AnalysisCurveCouplerCircuit(benchmark::State& state) {
  const Motion m = fullTurn(Driver::Coupler, true);
  const Facts f = linkageFacts(kCrankRocker, m.driver);
  std::vector<Point> curve;
  std::int64_t positions = 0;
  for (auto _ : state) {
    couplerCurve(kCrankRocker, f, m, curve);
    benchmark::DoNotOptimize(curve.data());
    positions += static_cast<std::int64_t>(curve.size());
  }
  state.counters["positions/s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisCurveCouplerCircuit)->Unit(benchmark::kMillisecond);

// Reference: the interactive program's own solver, instant centre and coupler point (floats at
// extended precision, positions only) over 36,001 coupler angles of a turning coupler.
void BM_InteractiveSolverReference(benchmark::State& state) {
  LinkageData data;
  data.A0x = 0, data.A0y = 0, data.A1x = 0, data.A1y = 3;
  data.B0x = 4, data.B0y = 0, data.B1x = 1, data.B1y = 3, data.P1x = 2, data.P1y = 4;
  const LinkVectors links = prepareLinkVectors(data);
  std::int64_t positions = 0;
  for (auto _ : state) {
    float previous = 0;
    float sum = 0;
    for (int i = 0; i <= 36000; ++i) {
      const float theta = static_cast<float>(i) * 0.01f * 0.0174533f;
      const PositionSolution s = solvePosition(theta, data, links, previous);
      const PlanePoint c = instantCentre(data, s);
      const PlanePoint p = couplerPoint(data, s);
      sum += c.x + p.y;
    }
    benchmark::DoNotOptimize(sum);
    positions += 36001;
  }
  state.counters["positions/s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InteractiveSolverReference)->Unit(benchmark::kMillisecond);

// A stream that takes everything and keeps nothing.
class Discard : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

// The core and the CSV writer together: the full turn's 36,001 rows of 28 columns.
void BM_AnalysisCsvCrankFullTurn(benchmark::State& state) {
  const Motion m = fullTurn(Driver::Crank, false);
  AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  Discard discard;
  std::ostream out(&discard);
  for (auto _ : state) {
    const auto writer = makeCsvWriter(out);
    writer->begin(report);
    const Summary s = analyseMotion(kCrankRocker, report.facts, m,
                                    [&](const Position& p) { writer->position(p); });
    writer->end(s);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 36001,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisCsvCrankFullTurn)->Unit(benchmark::kMillisecond);

// The core and one writer over the full turn, into a stream that keeps nothing.
void writeFullTurn(std::unique_ptr<AnalysisWriter> (*make)(std::ostream&),
                   const AnalysisReport& report, std::ostream& out) {
  const auto writer = make(out);
  writer->begin(report);
  const Summary s = analyseMotion(kCrankRocker, report.facts, report.motion,
                                  [&](const Position& p) { writer->position(p); });
  writer->end(s);
}

// The same with the aligned table (`--format table`) of the same 28 columns.
void BM_AnalysisTableCrankFullTurn(benchmark::State& state) {
  const Motion m = fullTurn(Driver::Crank, false);
  const AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  Discard discard;
  std::ostream out(&discard);
  for (auto _ : state) writeFullTurn(makeTableWriter, report, out);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 36001,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisTableCrankFullTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table and the CSV of the full turn one after the other, wall clock; the counter is the
// table's time over the CSV's (the reported time is the table's alone).
void BM_AnalysisTableOverCsvRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Motion m = fullTurn(Driver::Crank, false);
  const AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  Discard discard;
  std::ostream out(&discard);
  Clock::duration tableTime{}, csvTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    writeFullTurn(makeTableWriter, report, out);
    const auto middle = Clock::now();
    writeFullTurn(makeCsvWriter, report, out);
    const auto end = Clock::now();
    tableTime += middle - start;
    csvTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(tableTime) / std::chrono::duration<double>(csvTime);
}
BENCHMARK(BM_AnalysisTableOverCsvRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

int runProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = arguments;
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01 /* O_WRONLY */, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// The whole process: `torvek analyse` of a full turn of the crank in 0.01 degree steps to a
// CSV file, from the start of the process to its exit.
void BM_AnalyseProcessFullTurnCsv(benchmark::State& state) {
  const std::string output = "/tmp/torvek-bench-analyse.csv";
  for (auto _ : state) {
    const int status =
        runProcess({TORVEK_BINARY, "analyse", "--a0", "0,0", "--a1", "1,0", "--b0", "4,0", "--b1",
                    "3.6666666666666667,2.9814239699997196", "--p1", "2.5,1.5", "--driver", "crank",
                    "--step", "0.01", "--output", output});
    if (status != 0) state.SkipWithError("torvek analyse failed");
  }
  std::remove(output.c_str());
}
BENCHMARK(BM_AnalyseProcessFullTurnCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same process doing nothing but start and stop (`torvek --version`).
void BM_ProcessStartReference(benchmark::State& state) {
  for (auto _ : state) {
    if (runProcess({TORVEK_BINARY, "--version"}) != 0) state.SkipWithError("torvek failed");
  }
}
BENCHMARK(BM_ProcessStartReference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
