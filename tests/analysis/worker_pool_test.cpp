// The helper threads of a run: every task of a batch once, task 0 on the calling thread, the
// first failure thrown again once the whole batch has run, and batch after batch.
#include "analysis/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace torvek::analysis {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceAndTheFirstOnTheCallingThread) {
  for (const std::size_t helpers : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    WorkerPool pool(helpers);
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{2}, std::size_t{9}, std::size_t{100}}) {
      for (int batch = 0; batch < 50; ++batch) {
        std::vector<std::atomic<int>> runs(count);
        std::thread::id first;
        pool.run(count, [&](std::size_t i) {
          if (i == 0) first = std::this_thread::get_id();
          ++runs[i];
        });
        EXPECT_EQ(first, std::this_thread::get_id());
        for (std::size_t i = 0; i < count; ++i) {
          ASSERT_EQ(runs[i].load(), 1) << helpers << " helpers, task " << i << " of " << count;
        }
      }
    }
  }
}

TEST(WorkerPool, AFailureIsThrownOnceEveryTaskHasRun) {
  WorkerPool pool(4);
  for (const std::size_t failing : {std::size_t{0}, std::size_t{5}}) {
    std::atomic<int> finished{0};
    EXPECT_THROW(pool.run(12,
                          [&](std::size_t i) {
                            if (i == failing) throw std::runtime_error("task failed");
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                            ++finished;
                          }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 11);
  }
  // The pool is whole after it.
  std::atomic<int> runs{0};
  pool.run(6, [&](std::size_t) { ++runs; });
  EXPECT_EQ(runs.load(), 6);
}

TEST(WorkerPool, NoHelpersNoPool) {
  EXPECT_EQ(WorkerPool::start(0), nullptr);
  EXPECT_NE(WorkerPool::start(2), nullptr);
}

}  // namespace
}  // namespace torvek::analysis
