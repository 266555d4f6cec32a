// A few helper threads that run a batch of tasks side by side with the calling thread, kept
// for the whole of a run so that each batch costs a wake-up, not a thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace torvek::analysis {

class WorkerPool {
 public:
  using Task = std::function<void(std::size_t)>;

  // Starts `helpers` threads; throws std::system_error where the system has none to give.
  explicit WorkerPool(std::size_t helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task(0) on the calling thread and task(1) .. task(count - 1) on whichever thread is
  // free, the calling one included; returns when all have run, and then throws the first
  // exception a task threw.
  void run(std::size_t count, const Task& task);

  // A pool of `helpers` threads, or none where that is none or no thread can be started.
  static std::unique_ptr<WorkerPool> start(std::size_t helpers);

 private:
  void help();
  // Ends the helpers and waits for them.
  void stop();
  // Runs task `index` of the batch and counts it done; the lock is held on entry and on return.
  void runTask(std::unique_lock<std::mutex>& lock, const Task& task, std::size_t index);

  std::mutex mutex_;
  std::condition_variable work_;  // a task to take, or the stop
  std::condition_variable done_;  // the batch's last task finished
  const Task* task_ = nullptr;
  std::size_t count_ = 0;       // tasks in the batch
  std::size_t next_ = 0;        // the next task to take
  std::size_t unfinished_ = 0;  // tasks not yet finished
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace torvek::analysis
