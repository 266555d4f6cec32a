// The writers' number text on the numbers of a full turn's CSV (36,001 rows of 28 columns,
// 1,008,026 numbers), beside the library's ways of writing the same fifteen digits or the
// shortest text of the same doubles.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "analysis/analysis.h"
#include "reports/columns.h"
#include "reports/report_writers.h"

using torvek::reports::Column;
using torvek::reports::defaultColumns;
using torvek::reports::writeNumber;

namespace {

using namespace torvek::analysis;

// Every number of the full turn's CSV in the order of its rows.
const std::vector<double>& fullTurnNumbers() {
  static const std::vector<double> numbers = [] {
    const Linkage linkage{
        {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2.5, 1.5}};
    Motion m;
    m.driver = Driver::Crank;
    m.stepDegrees = 0.01;
    std::vector<double> values;
    analyseMotion(linkage, linkageFacts(linkage, m), m, [&](const Position& p) {
      for (const Column* col : defaultColumns()) {
        if (!col->present || col->present(p)) values.push_back(col->value(p));
      }
    });
    return values;
  }();
  return numbers;
}

// Each number's text written into one buffer, its length summed so that none is left out.
template <class Write>
void writeAll(benchmark::State& state, Write write) {
  const std::vector<double>& numbers = fullTurnNumbers();
  char text[64];
  for (auto _ : state) {
    std::size_t characters = 0;
    for (double v : numbers) characters += static_cast<std::size_t>(write(text, v) - text);
    benchmark::DoNotOptimize(characters);
  }
  // Seconds a number (shown as 22.6n for 22.6 ns).
  state.counters["per_number"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(numbers.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// writeNumber: fifteen significant digits, correctly rounded, in fixed form.
void BM_NumberTextFullTurn(benchmark::State& state) {
  writeAll(state, [](char* at, double v) { return writeNumber(at, v); });
}
BENCHMARK(BM_NumberTextFullTurn)->Unit(benchmark::kMillisecond);

// The library's to_chars with a precision: the same digits in "%.15g"'s layout.
void BM_NumberTextLibraryPrecision15(benchmark::State& state) {
  writeAll(state, [](char* at, double v) {
    return std::to_chars(at, at + 40, v, std::chars_format::general, 15).ptr;
  });
}
BENCHMARK(BM_NumberTextLibraryPrecision15)->Unit(benchmark::kMillisecond);

// The library's shortest text that reads back.
void BM_NumberTextLibraryShortest(benchmark::State& state) {
  writeAll(state, [](char* at, double v) { return std::to_chars(at, at + 40, v).ptr; });
}
BENCHMARK(BM_NumberTextLibraryShortest)->Unit(benchmark::kMillisecond);

// printf's "%.15g".
void BM_NumberTextPrintf15(benchmark::State& state) {
  writeAll(state, [](char* at, double v) { return at + std::snprintf(at, 40, "%.15g", v); });
}
BENCHMARK(BM_NumberTextPrintf15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
