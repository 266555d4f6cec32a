// The motion sweep with its table printed into a headless screen, and the graphic display of
// the positions a sweep stored.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/numbers.h"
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

// The reference of a sweep with its table, written for comparison only: the double solver,
// the instant centre as the crossing of the crank and rocker lines, each row's nine fields
// written by hand into an 80 x 30 ring of text rows (a line end on the last row of the view
// turns the ring and blanks the row that comes round), the positions stored and their
// extents kept. No pauses, no transcript.
struct TextRing {
  static constexpr int kColumns = 80;
  static constexpr int kViewRows = 29;  // of 30; the last row stays
  std::array<char, 30 * kColumns> cells{};
  int top = 0;     // the ring row shown as row 1
  int cursor = 0;  // the cursor's row in the view
};

// " ###.###": a blank and the value right-aligned in seven places with three decimals. Every
// value of the reference linkage's table fits.
char* writeField(char* out, double value) {
  auto rest = static_cast<std::uint32_t>(std::fabs(value) * 1000 + 0.5);
  char* p = out + 8;
  for (int i = 0; i < 3; ++i, rest /= 10) *--p = static_cast<char>('0' + rest % 10);
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--p = '-';
  while (p > out) *--p = ' ';
  return out + 8;
}

void endRingLine(TextRing& ring) {
  if (ring.cursor + 1 < TextRing::kViewRows) {
    ++ring.cursor;
    return;
  }
  const int leaving = ring.top;
  ring.top = ring.top + 1 < TextRing::kViewRows ? ring.top + 1 : 0;
  std::memset(&ring.cells[static_cast<std::size_t>(leaving) * TextRing::kColumns], ' ',
              TextRing::kColumns);
}

struct TightPosition {
  double AX, AY, BX, BY, CX, CY;
};

struct TightExtents {
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
};

void include(TightExtents& e, double x, double y) {
  e.minX = std::min(e.minX, x);
  e.maxX = std::max(e.maxX, x);
  e.minY = std::min(e.minY, y);
  e.maxY = std::max(e.maxY, y);
}

void tightSweep(const ReferenceLinks& links, int steps, double dTheta, TextRing& ring,
                std::vector<TightPosition>& store, TightExtents& extents) {
  double previous = 0;
  store.resize(static_cast<std::size_t>(steps));
  for (int step = 0; step < steps; ++step) {
    const double theta = step * dTheta;
    const ReferenceSolution s = solveReference(theta, links, previous);
    if (!s.assembled) return;
    // The crossing of A0 + t (A - A0) with the line from B0 through B.
    const double dax = s.AX - links.a0x, day = s.AY - links.a0y;
    const double dbx = s.BX - links.b0x, dby = s.BY - links.b0y;
    double den = dax * dby - day * dbx;
    if (den == 0) den = 1e-20;
    const double t = ((links.b0x - links.a0x) * dby - (links.b0y - links.a0y) * dbx) / den;
    TightPosition& p = store[static_cast<std::size_t>(step)];
    p = {s.AX, s.AY, s.BX, s.BY, links.a0x + t * dax, links.a0y + t * day};
    include(extents, p.AX, p.AY);
    include(extents, p.BX, p.BY);

    char* out =
        &ring.cells[static_cast<std::size_t>((ring.top + ring.cursor) % TextRing::kViewRows) *
                    TextRing::kColumns];
    out = writeField(out, theta / kDegree);
    for (double value : {p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) out = writeField(out, value);
    std::memset(out, ' ', 16);  // the two blank fields of the coupler point
    endRingLine(ring);
  }
}

struct TightRun {
  ReferenceLinks links = referenceLinks(turningCoupler());
  TextRing ring;
  std::vector<TightPosition> store;
  TightExtents extents;
};

// The store kept from the last run (as a sweep's store is kept through a session), or made
// anew (as for a session's first sweep).
enum class Store { Kept, Fresh };

void runTight(TightRun& run, int steps, float angleIncrement, Store kind = Store::Kept) {
  run.ring = TextRing{};
  if (kind == Store::Fresh) {
    std::vector<TightPosition>().swap(run.store);
  } else {
    run.store.clear();
  }
  run.extents = TightExtents{};
  tightSweep(run.links, steps, static_cast<double>(angleIncrement) * kDegree, run.ring, run.store,
             run.extents);
  benchmark::DoNotOptimize(run.ring.cells.data());
  benchmark::DoNotOptimize(run.extents);
}

void BM_TightSweepReference36001Steps(benchmark::State& state) {
  TightRun run;
  for (auto _ : state) runTight(run, 36001, 0.01f);
}
BENCHMARK(BM_TightSweepReference36001Steps)->Unit(benchmark::kMillisecond);

// The sweep of 36,001 steps and the reference one after the other, each with its store made
// anew for every run or each with its store kept; the counter is the sweep's time over the
// reference's (the reported time is the sweep's alone).
void sweepOverTight(benchmark::State& state, Store kind) {
  using Clock = std::chrono::steady_clock;
  const MotionRange range = motionRange(360, 0.01f);
  const LinkageData linkage = turningCoupler();
  const std::vector<Key> keys = sweepKeys(range);
  TightRun run;
  PositionStore keptStore;
  Clock::duration sweepTime{}, referenceTime{};
  for (auto _ : state) {
    auto headless = headlessConsole(keys);
    PositionStore freshStore;
    PositionStore& store = kind == Store::Kept ? keptStore : freshStore;
    PlotExtents extents;
    resetPlotExtents(extents, linkage);
    const auto start = Clock::now();
    runMotionSweep(headless->console, linkage, range, store, extents);
    const auto middle = Clock::now();
    runTight(run, 36001, 0.01f, kind);
    const auto end = Clock::now();
    sweepTime += middle - start;
    referenceTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(sweepTime) / std::chrono::duration<double>(referenceTime);
}

void BM_Sweep36001OverTightRatio(benchmark::State& state) {
  sweepOverTight(state, Store::Fresh);
}
BENCHMARK(BM_Sweep36001OverTightRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Sweep36001OverTightRatioStoresKept(benchmark::State& state) {
  sweepOverTight(state, Store::Kept);
}
BENCHMARK(BM_Sweep36001OverTightRatioStoresKept)->UseManualTime()->Unit(benchmark::kMillisecond);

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
