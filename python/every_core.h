// Work of many independent items spread over the cores this process may use.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "base/available_cores.h"

namespace torvek::python {

// Runs work(0) .. work(count - 1), `chunk` consecutive items at a time on every core, the
// calling thread one of them; returns when all have run, then throws the first exception one
// threw (the items not yet started are left).
template <class Work>
void onEveryCore(std::size_t count, std::size_t chunk, const Work& work) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto run = [&] {
    try {
      for (std::size_t from; !failed && (from = next.fetch_add(chunk)) < count;) {
        for (std::size_t i = from; i < std::min(from + chunk, count); ++i) work(i);
      }
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  const std::size_t helpers =
      std::min(availableCores(), (count + chunk - 1) / chunk) - (count > 0 ? 1 : 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // fewer threads: the calling one does the rest
    }
  }
  run();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace torvek::python
