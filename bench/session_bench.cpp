// A whole default session in headless mode, from the key script to the exit, no snapshots.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "control/driver.h"
#include "platform/key_script.h"

namespace torvek::bench {
namespace {

void BM_DefaultSessionHeadless(benchmark::State& state) {
  const std::string script = defaultSessionScript();
  for (auto _ : state) {
    HeadlessSurface surface(HeadlessOptions{parseKeyScript(script), {}, {}});
    const int status = runProgram(surface);
    surface.restore();
    if (status != exitstatus::kNormal) {
      state.SkipWithError("the session did not end from the menu");
      break;
    }
  }
}
BENCHMARK(BM_DefaultSessionHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
