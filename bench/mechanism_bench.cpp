// The mechanism core's speed beside the four-bar's analysis core in the same run: a full turn
// of each mechanism's crank in steps of 0.01 degree, positions per second on one thread, and
// each one's time per position over the four-bar's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "mechanism/kinds.h"
#include "mechanism/mechanism.h"

namespace {

using namespace torvek;
using Clock = std::chrono::steady_clock;

// The crank-rocker of bench_analysis: ground 4, crank 1, coupler 4, rocker 3, a coupler point.
const analysis::Linkage kCrankRocker{
    {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2.5, 1.5}};

// The four-bar's columns of `torvek analyse` (step, driver angle, ... the rates of P).
constexpr int kFourBarColumns = 28;

// A full turn of the four-bar's crank with every column, as bench_analysis times it; returns
// the positions.
std::int64_t fourBarTurn() {
  analysis::Motion m;
  m.driver = analysis::Driver::Crank;
  m.stepDegrees = 0.01;
  static const analysis::Facts facts = analysis::linkageFacts(kCrankRocker, m.driver);
  double sum = 0;
  const analysis::Summary s = analysis::analyseMotion(
      kCrankRocker, facts, m,
      [&](const analysis::Position& p) { sum += p.pAccelerationMagnitude + p.transmissionAngle; });
  benchmark::DoNotOptimize(sum);
  return s.positions;
}

// The mechanisms, each built once: dimensions near the crank-rocker's, each turning fully.
struct Kind {
  const char* name;
  std::function<mechanism::Built()> build;
};

const std::vector<Kind>& kinds() {
  using namespace mechanism;
  static const std::vector<Kind> all = {
      {"SliderCrank",
       [] {
         return sliderCrank({1, 4, 0.5, 0, 0, {0, 0}, false, false});
       }},
      {"InvertedSliderCrank",
       [] {
         return invertedSliderCrank({1, 2, 4, 0, 0, {0, 0}});
       }},
      {"WattII",
       [] {
         return wattSixBar({{0, 0}, {0, 1}, {3, 3.2}, {4, 0}, {4.5, 1.5}, {7, 2.5}, {7.5, -0.5}});
       }},
      {"StephensonIII",
       [] {
         return sixBar({SixBarKind::StephensonIII,
                        {0, 0},
                        {0, 1},
                        {3, 3.2},
                        {4, 0},
                        {2, 4},
                        {5, 5},
                        {6, 2},
                        0});
       }},
      {"SliderSixBar",
       [] {
         return sixBar({SixBarKind::Slider,
                        {0, 0},
                        {0, 1},
                        {3, 3.2},
                        {4, 0},
                        {1.5, 3.8},
                        {4.5, 5.5},
                        {},
                        15});
       }},
  };
  return all;
}

const mechanism::Mechanism& builtMechanism(std::size_t kind) {
  static std::vector<mechanism::Mechanism> built = [] {
    std::vector<mechanism::Mechanism> out;
    for (const Kind& k : kinds()) out.push_back(*k.build().mechanism);
    return out;
  }();
  return built[kind];
}

// A full turn of the mechanism's crank with the quantities given read at each position (all of
// them, as the CSV writer reads them, or two, as the four-bar's benchmark reads two of its
// columns); returns the positions.
std::int64_t mechanismTurn(const mechanism::Mechanism& m,
                           const std::vector<mechanism::Quantity>& columns) {
  mechanism::Motion motion;
  motion.step = 0.01;
  double sum = 0;
  const mechanism::Summary s = mechanism::runMotion(m, motion, [&](const mechanism::Row& row) {
    for (const mechanism::Quantity& q : columns)
      sum += mechanism::valueOf(q, row.input, *row.state);
  });
  benchmark::DoNotOptimize(sum);
  return s.positions;
}

// Every quantity, or the last two (a dyad's transmission angle and the output's acceleration
// or slide, as the four-bar's sink reads P's acceleration and the transmission angle).
std::vector<mechanism::Quantity> readQuantities(const mechanism::Mechanism& m, bool every) {
  std::vector<mechanism::Quantity> all = mechanism::quantities(m);
  if (!every) all.erase(all.begin(), all.end() - 2);
  return all;
}

void setRate(benchmark::State& state, std::int64_t positions) {
  state.counters["positions/s"] =
      benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}

// Reference: the four-bar's analysis core over its full turn, every column.
void BM_FourBarCrankFullTurn(benchmark::State& state) {
  std::int64_t positions = 0;
  for (auto _ : state) positions += fourBarTurn();
  setRate(state, positions);
  state.counters["columns"] = kFourBarColumns;
}
BENCHMARK(BM_FourBarCrankFullTurn)->Unit(benchmark::kMillisecond);

// One mechanism's full turn, every quantity read.
void BM_MechanismCrankFullTurn(benchmark::State& state) {
  const mechanism::Mechanism& m = builtMechanism(static_cast<std::size_t>(state.range(0)));
  const std::vector<mechanism::Quantity> columns = readQuantities(m, true);
  std::int64_t positions = 0, perTurn = 0;
  for (auto _ : state) {
    perTurn = mechanismTurn(m, columns);
    positions += perTurn;
  }
  setRate(state, positions);
  state.counters["positions"] = static_cast<double>(perTurn);
  state.counters["columns"] = static_cast<double>(columns.size() + 2);  // with step and travel
  state.SetLabel(kinds()[static_cast<std::size_t>(state.range(0))].name);
}
BENCHMARK(BM_MechanismCrankFullTurn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The mechanism's turn and the four-bar's one after the other; `ratio` is the mechanism's time
// per position over the four-bar's (the reported time is the mechanism's alone). The second
// argument: 1 every quantity read at each position, 0 two of them.
void BM_MechanismOverFourBarRatio(benchmark::State& state) {
  const mechanism::Mechanism& m = builtMechanism(static_cast<std::size_t>(state.range(0)));
  const std::vector<mechanism::Quantity> columns = readQuantities(m, state.range(1) != 0);
  Clock::duration mechanismTime{}, fourBarTime{};
  std::int64_t mechanismPositions = 0, fourBarPositions = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    mechanismPositions += mechanismTurn(m, columns);
    const auto middle = Clock::now();
    fourBarPositions += fourBarTurn();
    const auto end = Clock::now();
    mechanismTime += middle - start;
    fourBarTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  const double perMechanism = std::chrono::duration<double>(mechanismTime).count() /
                              static_cast<double>(mechanismPositions);
  const double perFourBar =
      std::chrono::duration<double>(fourBarTime).count() / static_cast<double>(fourBarPositions);
  state.counters["ratio"] = perMechanism / perFourBar;
  state.counters["read"] = static_cast<double>(columns.size());
  state.SetLabel(kinds()[static_cast<std::size_t>(state.range(0))].name);
}
BENCHMARK(BM_MechanismOverFourBarRatio)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
