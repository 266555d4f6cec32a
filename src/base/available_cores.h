// The cores this process may run on: its affinity, as taskset sets it.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstddef>
#include <thread>

namespace torvek {

inline std::size_t availableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(CPU_COUNT(&set)));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// How a long analysis shares the cores it may use: the formatting of the rows takes about four
// times the CPU of the solving, so a quarter of the cores (one to three) solve ahead beside the
// calling thread, and the rest (up to eight) format the rows; more threads than cores only
// make them wait for each other.
struct CoreShares {
  std::size_t solvingHelpers;
  std::size_t formatters;
};

inline CoreShares shareCores(std::size_t cores) {
  if (cores < 2) return {0, 1};
  const std::size_t helpers = std::clamp<std::size_t>(cores / 4, 1, 3);
  return {helpers, std::clamp<std::size_t>(cores > helpers + 1 ? cores - helpers - 1 : 1, 1, 8)};
}

}  // namespace torvek
