// solvePosition in positions per second, beside a plain double solver of the same closure
// equation (written here for comparison only), and the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "base/numbers.h"
#include "bench_support.h"
#include "kinematics/position_solution.h"

namespace torvek::bench {
namespace {

constexpr int kStepsPerTurn = 360;  // one solve per degree of a whole turn of the coupler

// The angles of one turn as a sweep forms them: (step - 1) * dTheta, each rounded to a float.
struct Turn {
  float thetas[kStepsPerTurn];
  Turn() {
    const float dTheta = storeFloat(wide(360.0f / kStepsPerTurn) * wide(kDegree));
    for (int i = 0; i < kStepsPerTurn; ++i) thetas[i] = storeFloat(i * wide(dTheta));
  }
};

void solveTurn(const Turn& turn, const LinkageData& data, const LinkVectors& links) {
  float previous = 0;
  for (float theta : turn.thetas) {
    PositionSolution s = solvePosition(theta, data, links, previous);
    benchmark::DoNotOptimize(s);
  }
}

void solveTurnReference(const Turn& turn, const ReferenceLinks& links) {
  double previous = 0;
  for (float theta : turn.thetas) {
    ReferenceSolution s = solveReference(theta, links, previous);
    benchmark::DoNotOptimize(s);
  }
}

void countPositions(benchmark::State& state) {
  const auto positions = static_cast<double>(state.iterations()) * kStepsPerTurn;
  state.SetItemsProcessed(static_cast<std::int64_t>(positions));
  state.counters["positions/s"] = benchmark::Counter(positions, benchmark::Counter::kIsRate);
}

void BM_SolvePosition(benchmark::State& state) {
  const LinkageData data = turningCoupler();
  const LinkVectors links = prepareLinkVectors(data);
  const Turn turn;
  for (auto _ : state) solveTurn(turn, data, links);
  countPositions(state);
}
BENCHMARK(BM_SolvePosition);

void BM_SolvePositionDoubleReference(benchmark::State& state) {
  const ReferenceLinks links = referenceLinks(turningCoupler());
  const Turn turn;
  for (auto _ : state) solveTurnReference(turn, links);
  countPositions(state);
}
BENCHMARK(BM_SolvePositionDoubleReference);

// Both solvers turn by turn in the same loop; the counter is solvePosition's time over the
// reference's (the reported time is solvePosition's alone).
void BM_SolvePositionOverDoubleRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const LinkageData data = turningCoupler();
  const LinkVectors links = prepareLinkVectors(data);
  const ReferenceLinks reference = referenceLinks(data);
  const Turn turn;
  Clock::duration solverTime{}, referenceTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    solveTurn(turn, data, links);
    const auto middle = Clock::now();
    solveTurnReference(turn, reference);
    const auto end = Clock::now();
    solverTime += middle - start;
    referenceTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(solverTime) / std::chrono::duration<double>(referenceTime);
}
BENCHMARK(BM_SolvePositionOverDoubleRatio)->UseManualTime();

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
