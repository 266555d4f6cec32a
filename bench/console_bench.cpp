// The console's hot paths: a row of the position table, the line end on the last row of the
// text view (the scroll), and the number formats.
#include <benchmark/benchmark.h>

#include <array>

#include "bench_support.h"
#include "screen/number_format.h"

namespace torvek::bench {
namespace {

// Values of the kinds a table and the dialogue show: small, negative, large, tiny.
constexpr std::array<float, 8> kValues = {0.5f,   -1.2345678f, 3.0f,      29.999998f,
                                          360.0f, -0.0004f,    123456.7f, 1.0e-8f};

// One row of nine fields, ended, on a row that does not scroll.
void BM_TableRow(benchmark::State& state) {
  auto headless = headlessConsole({});
  Console& console = headless->console;
  for (auto _ : state) {
    moveCursor(console, 10, 1);
    beginFormattedPrint(console, " ###.###");
    for (std::size_t i = 0; i < 8; ++i) printNumber(console, kValues[i], false);
    printNumber(console, kValues[0], true);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableRow);

// The line end on the last row of the view: the whole text view moves up one row.
void BM_LineEndOnLastRow(benchmark::State& state) {
  auto headless = headlessConsole({});
  Console& console = headless->console;
  const int lastViewRow = console.state.rows - 1;
  for (auto _ : state) {
    moveCursor(console, lastViewRow, 1);
    endLine(console);
  }
  // What the surface is shown at the next wait must include the scrolls.
  benchmark::DoNotOptimize(console.screen.frame().pixels.data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineEndOnLastRow);

void BM_StandardNumberText(benchmark::State& state) {
  for (auto _ : state) {
    for (float value : kValues) benchmark::DoNotOptimize(standardNumberText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues.size()));
}
BENCHMARK(BM_StandardNumberText);

void BM_TableFieldText(benchmark::State& state) {
  for (auto _ : state) {
    for (float value : kValues) benchmark::DoNotOptimize(tableFieldText(value));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kValues.size()));
}
BENCHMARK(BM_TableFieldText);

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
