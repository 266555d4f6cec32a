// The charts of an analysis: a 3,601-position motion (a full turn of the crank in steps of 0.1
// degree, with a coupler point, so every panel) written as SVG, beside the plot of the same
// positions as a reference; the file's size is the `bytes` counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "reports/report_writers.h"

using torvek::reports::AnalysisReport;
using torvek::reports::AnalysisWriter;
using torvek::reports::makeChartsWriter;
using torvek::reports::makeSvgWriter;

namespace {

using namespace torvek::analysis;

// A textbook crank-rocker: ground 4, crank 1, coupler 4, rocker 3, a coupler point.
const Linkage kCrankRocker{
    {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2.5, 1.5}};

struct Run {
  AnalysisReport report;
  std::vector<Position> positions;
  Summary summary;
};

const Run& crankTurn() {
  static const Run run = [] {
    Run r;
    Motion m;
    m.driver = Driver::Crank;
    m.stepDegrees = 0.1;
    r.report = {kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
    r.summary = analyseMotion(kCrankRocker, r.report.facts, m,
                              [&](const Position& p) { r.positions.push_back(p); });
    return r;
  }();
  return run;
}

// The writer alone, fed the positions the core gave once.
void writeRepeatedly(benchmark::State& state,
                     std::unique_ptr<AnalysisWriter> (*make)(std::ostream&)) {
  const Run& run = crankTurn();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    const auto writer = make(out);
    writer->begin(run.report);
    for (const Position& p : run.positions) writer->position(p);
    writer->end(run.summary);
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["positions"] = static_cast<double>(run.positions.size());
}

void BM_ChartsOf3601Positions(benchmark::State& state) {
  writeRepeatedly(state, makeChartsWriter);
}
BENCHMARK(BM_ChartsOf3601Positions)->Unit(benchmark::kMillisecond);

// Reference: the plot of the same positions.
void BM_PlotOf3601PositionsReference(benchmark::State& state) {
  writeRepeatedly(state, makeSvgWriter);
}
BENCHMARK(BM_PlotOf3601PositionsReference)->Unit(benchmark::kMillisecond);

// The core and the charts together, as `torvek analyse --charts` runs them.
void BM_CoreAndChartsOf3601Positions(benchmark::State& state) {
  const Run& run = crankTurn();
  for (auto _ : state) {
    std::ostringstream out;
    const auto writer = makeChartsWriter(out);
    writer->begin(run.report);
    const Summary s = analyseMotion(kCrankRocker, run.report.facts, run.report.motion,
                                    [&](const Position& p) { writer->position(p); });
    writer->end(s);
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_CoreAndChartsOf3601Positions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
