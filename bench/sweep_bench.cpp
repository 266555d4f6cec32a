// The motion sweep with its table printed into a headless screen, and the graphic display of
// the positions a sweep stored.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench_support.h"
#include "graphics/display_sequence.h"
#include "kinematics/motion_sweep.h"
#include "kinematics/plot_extents.h"

namespace torvek::bench {
namespace {

// One whole sweep, as the first one of a session: an empty store and fresh extents. The
// headless console (with the ENTER of every pause) is made outside the timing.
void sweep(benchmark::State& state, float displacementAngle, float angleIncrement) {
  const MotionRange range = motionRange(displacementAngle, angleIncrement);
  const LinkageData linkage = turningCoupler();
  const std::vector<Key> keys = sweepKeys(range);
  for (auto _ : state) {
    state.PauseTiming();
    auto headless = headlessConsole(keys);
    PositionStore store;
    PlotExtents extents;
    resetPlotExtents(extents, linkage);
    state.ResumeTiming();
    if (runMotionSweep(headless->console, linkage, range, store, extents) !=
        SweepResult::Completed) {
      state.SkipWithError("the sweep stopped");
      break;
    }
    benchmark::DoNotOptimize(store.positions.data());
    state.PauseTiming();
    headless.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(sweepStepCount(range));
}

void BM_SweepDefault37Steps(benchmark::State& state) {
  sweep(state, 360, 10);
}
BENCHMARK(BM_SweepDefault37Steps)->Unit(benchmark::kMicrosecond);

void BM_Sweep36001Steps(benchmark::State& state) {
  sweep(state, 360, 0.01f);
}
BENCHMARK(BM_Sweep36001Steps)->Unit(benchmark::kMillisecond);

// The graphic display of every stored position, with the key wait after position 1.
void display(benchmark::State& state, float angleIncrement) {
  const SweptPositions swept = sweptPositions(motionRange(360, angleIncrement));
  for (auto _ : state) {
    state.PauseTiming();
    auto headless = headlessConsole({characterKey(' ')});
    PlotFrame frame;
    state.ResumeTiming();
    showGraphicDisplay(headless->console, swept.linkage, swept.store, swept.extents, frame);
    benchmark::DoNotOptimize(headless->console.screen.frame().pixels.data());
    state.PauseTiming();
    headless.reset();
    state.ResumeTiming();
  }
  state.counters["positions"] = static_cast<double>(swept.store.positionCount);
}

void BM_Display361Positions(benchmark::State& state) {
  display(state, 1);
}
BENCHMARK(BM_Display361Positions)->Unit(benchmark::kMillisecond);

void BM_Display36001Positions(benchmark::State& state) {
  display(state, 0.01f);
}
BENCHMARK(BM_Display36001Positions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
