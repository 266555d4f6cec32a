// The rows of a writer on their way to its stream.
#include "reports/row_pipeline.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/available_cores.h"
#include "reports/report_writers.h"

namespace torvek::reports {

// The rows of a long run as a pipeline. The positions of one batch are gathered on the calling
// thread while workers that live as long as the writer format the batch before it, in parts
// side by side, and a writer thread hands the batch before that to the stream, its parts as
// they are. Batches go out whole and in order, so the bytes are those of writing every row in
// turn. A failure of the stream (or of memory) in a thread is thrown again on the calling
// thread at its next position or at the end; nothing is written after it.
class RowPipeline {
 public:
  // The first batches are small, so that a short run starts formatting soon and reuses the
  // slots' texts (kept with their room from batch to batch) instead of touching fresh pages
  // for every batch; a long run goes on in larger batches, which cost less to hand round.
  static constexpr std::size_t kBatch = 2048;
  static constexpr std::size_t kLongBatch = 8192;
  static constexpr std::size_t kRowsPerPart = 256;
  static constexpr std::size_t kSlots = 8;  // solved, formatted, written, and some to spare

  RowPipeline(std::ostream& out, const RowFormat& rowFormat, std::size_t formatters)
      : out_(out), format_(rowFormat) {
    for (Slot& slot : slots_) slot.positions.reserve(kLongBatch);
    try {
      for (std::size_t i = 0; i < formatters; ++i) formatters_.emplace_back([this] { format(); });
      writerThread_ = std::thread([this] { write(); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~RowPipeline() { stop(); }
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  void position(const Position& p) {
    Slot& slot = slots_[filling_ % kSlots];
    slot.positions.push_back(p);
    if (slot.positions.size() == (filling_ < 4 * kSlots ? kBatch : kLongBatch)) submit();
  }

  // Every batch written; throws what a thread met.
  void finish() {
    if (!slots_[filling_ % kSlots].positions.empty()) submit();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ == filling_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Slot {
    std::vector<Position> positions;
    std::vector<std::string> parts;
    std::size_t partsLeft = 0;
  };
  struct Job {
    std::size_t batch, part, parts;
  };

  void submit() {
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    Slot& slot = slots_[filling_ % kSlots];
    const std::size_t parts = std::clamp<std::size_t>(slot.positions.size() / kRowsPerPart, 1,
                                                      std::max<std::size_t>(formatters_.size(), 1));
    slot.parts.resize(parts);
    slot.partsLeft = parts;
    for (std::size_t part = 0; part < parts; ++part) jobs_.push_back({filling_, part, parts});
    ++filling_;
    // One formatter is woken here and each wakes the next while jobs are left, so that the
    // solving thread does not pay for waking them all.
    work_.notify_one();
    // The next slot is free once its batch has been written.
    changed_.wait(lock, [&] { return filling_ - written_ < kSlots || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    slots_[filling_ % kSlots].positions.clear();
  }

  void format() {
    std::unique_lock lock(mutex_);
    while (true) {
      work_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      if (stopping_) return;
      const Job job = jobs_.front();
      jobs_.pop_front();
      const bool more = !jobs_.empty();
      Slot& slot = slots_[job.batch % kSlots];
      lock.unlock();
      if (more) work_.notify_one();
      std::exception_ptr failure;
      try {
        const std::size_t n = slot.positions.size();
        const std::size_t from = n * job.part / job.parts, to = n * (job.part + 1) / job.parts;
        std::string& text = slot.parts[job.part];
        text.clear();
        text.reserve((to - from) * 420);
        for (std::size_t i = from; i < to; ++i) format_(text, slot.positions[i]);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      if (--slot.partsLeft == 0) changed_.notify_all();
    }
  }

  void write() {
    RowPartsBuffer* const parts = dynamic_cast<RowPartsBuffer*>(out_.rdbuf());
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] {
        return stopping_ || failure_ ||
               (written_ < filling_ && slots_[written_ % kSlots].partsLeft == 0);
      });
      if (stopping_ || failure_) return;
      Slot& slot = slots_[written_ % kSlots];
      lock.unlock();
      std::exception_ptr failure;
      try {
        std::string_view views[kLongBatch / kRowsPerPart + 16];
        std::size_t count = 0;
        for (const std::string& part : slot.parts) views[count++] = part;
        if (parts) {
          parts->writeRowParts(views, count);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            out_.write(views[i].data(), static_cast<std::streamsize>(views[i].size()));
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        if (!failure_) failure_ = failure;
      } else {
        ++written_;
      }
      changed_.notify_all();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    changed_.notify_all();
    for (std::thread& t : formatters_) t.join();
    if (writerThread_.joinable()) writerThread_.join();
  }

  std::ostream& out_;
  const RowFormat& format_;
  std::array<Slot, kSlots> slots_;
  std::mutex mutex_;
  std::condition_variable work_;     // a job for the formatters, or the stop
  std::condition_variable changed_;  // a batch formatted or written, a failure, or the stop
  std::deque<Job> jobs_;
  std::size_t filling_ = 0;  // the batch being solved; those before it were submitted
  std::size_t written_ = 0;  // batches handed to the stream
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> formatters_;
  std::thread writerThread_;
};

PipelinedRows::PipelinedRows(std::ostream& out, RowFormat format)
    : out_(out), format_(std::move(format)) {}

PipelinedRows::~PipelinedRows() = default;

void PipelinedRows::position(const Position& p) {
  if (pipeline_) {
    pipeline_->position(p);
    return;
  }
  first_.push_back(p);
  if (first_.size() < RowPipeline::kBatch) return;
  if (!serial_) {
    try {
      pipeline_ =
          std::make_unique<RowPipeline>(out_, format_, shareCores(availableCores()).formatters);
    } catch (const std::system_error&) {
      serial_ = true;
    }
  }
  if (pipeline_) {
    for (const Position& q : first_) pipeline_->position(q);
    first_.clear();
    first_.shrink_to_fit();
  } else {
    writeFirst();
  }
}

void PipelinedRows::finish() {
  if (pipeline_) {
    pipeline_->finish();
    pipeline_.reset();
  } else {
    writeFirst();
  }
}

void PipelinedRows::writeFirst() {
  std::string text;
  for (const Position& p : first_) format_(text, p);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  first_.clear();
}

}  // namespace torvek::reports
