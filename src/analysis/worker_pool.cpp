/*
 * Hands out the indices of one batch at a time under a single mutex, released while a task runs.
 * The caller publishes the batch, takes indices alongside the helpers, then sleeps until the
 * unfinished count reaches zero. Helpers sleep between batches until stopped.
 */
#include "analysis/worker_pool.h"

#include <system_error>
#include <utility>

namespace torvek::analysis {

WorkerPool::WorkerPool(std::size_t helpers) {
  try {
    for (std::size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { help(); });
  } catch (...) {
    // The destructor does not run when the constructor throws, and destroying a joinable
    // std::thread would terminate the program.
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() {
  stop();
}

void WorkerPool::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::unique_ptr<WorkerPool> WorkerPool::start(std::size_t helpers) {
  if (helpers == 0) return nullptr;
  try {
    return std::make_unique<WorkerPool>(helpers);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

void WorkerPool::runTask(std::unique_lock<std::mutex>& lock, const Task& task, std::size_t index) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    task(index);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  // A failure does not cut the batch short: the remaining indices still run, and later exceptions
  // are dropped.
  if (failure && !failure_) failure_ = failure;
  if (--unfinished_ == 0) done_.notify_one();
}

void WorkerPool::run(std::size_t count, const Task& task) {
  if (count == 0) return;
  std::unique_lock lock(mutex_);
  task_ = &task;
  count_ = count;
  // Index 0 is the caller's own; with a count of 3, indices 1 and 2 are shared out.
  next_ = 1;
  unfinished_ = count;
  failure_ = nullptr;
  // One helper is woken here and each wakes the next while tasks are left, so that the
  // calling thread does not pay for waking them all.
  if (count > 1 && !threads_.empty()) work_.notify_one();
  runTask(lock, task, 0);
  while (next_ < count_) runTask(lock, task, next_++);
  // Helpers may still be calling the caller's task through task_, so returning earlier could leave
  // them a dangling pointer.
  done_.wait(lock, [&] { return unfinished_ == 0; });
  task_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::help() {
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [&] { return stopping_ || (task_ && next_ < count_); });
    if (stopping_) return;
    const std::size_t index = next_++;
    if (next_ < count_) work_.notify_one();
    runTask(lock, *task_, index);
  }
}

}  // namespace torvek::analysis
