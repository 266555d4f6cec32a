// The motion split by its positions: chunks of consecutive positions solved, tracked and made
// into text side by side, handed on and merged in order.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/geometry.h"
#include "analysis/motion_run.h"
#include "analysis/tracking.h"

namespace torvek::analysis {

namespace {

// The chunks grow from kFirstChunk to kChunk positions, doubling: the first rows of any run go
// out soon, and a long run is handed round in pieces that cost little to hand round.
constexpr std::int64_t kFirstChunk = 256;
constexpr std::int64_t kChunk = 2048;
constexpr int kGrowingChunks = 3;  // 256, 512, 1024, then 2048 each

std::int64_t chunkStart(std::int64_t k) {
  if (k <= kGrowingChunks) return kFirstChunk * ((std::int64_t{1} << k) - 1);
  return kFirstChunk * ((std::int64_t{1} << kGrowingChunks) - 1) + (k - kGrowingChunks) * kChunk;
}

// The chunks that cover positions 0 .. end - 1.
std::int64_t chunkCount(std::int64_t end) {
  std::int64_t k = 0;
  while (k <= kGrowingChunks && chunkStart(k) < end) ++k;
  if (chunkStart(k) >= end) return k;
  return k + (end - chunkStart(k) + kChunk - 1) / kChunk;
}

// One chunk: its positions, its text, and its tracking sampled on its own. A follower's
// unwrapped direction depends on every position before, so the chunk starts from a guess (its
// first direction turned by whole turns nearest the run's first) and the merge goes on from
// the true one until the two meet, which is at once or a position later unless the guess was
// a turn off.
struct Chunk {
  std::vector<Position> positions;
  std::string text;
  ExtremeSampler lowTransmission{false, true}, highTransmission{true, true};
  ExtremeSampler lowFollower[3], highFollower[3];
  std::vector<double> unwrapped[3];  // from the guess
  std::vector<std::int64_t> singularSteps;
  std::exception_ptr failure;
  bool done = false;
};

class ChunkedMotion {
 public:
  ChunkedMotion(const Facts& f, const Motion& m, MotionRun& run, const ChunkedRun& work)
      : f_(f), m_(m), run_(run), work_(work), steps_(f, m), end_(steps_.end()) {
    chunks_ = chunkCount(end_);
    const Position first = solveAt(0);
    for (int link = 0; link < 3; ++link) firstDirection_[link] = linkAngle(first, link);
  }
  ~ChunkedMotion() { stop(); }
  ChunkedMotion(const ChunkedMotion&) = delete;
  ChunkedMotion& operator=(const ChunkedMotion&) = delete;

  std::optional<Stop> run() {
    if (work_.workers > 0 && chunks_ > 1) startWorkers(work_.workers);
    if (threads_.empty()) {
      slots_.resize(1);
      for (std::int64_t k = 0; k < chunks_; ++k) {
        fill(k, slots_[0]);
        handOn(k, 1);
      }
    } else {
      handOnInOrder();
    }
    if (end_ <= steps_.last) return steps_.stopAt(end_);
    return std::nullopt;
  }

 private:
  Position solveAt(std::int64_t n) const {
    Position p = atTravel(run_.st, f_, m_, steps_.travelAt(n));
    p.step = n;
    return p;
  }

  void startWorkers(std::size_t workers) {
    slots_.resize(std::min<std::size_t>(2 * workers + 2, static_cast<std::size_t>(chunks_)));
    try {
      for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      stop();  // the chunks are done on the calling thread
      threads_.clear();
      stopping_ = false;
    }
  }

  // Solves chunk k, tracks it and makes its text.
  void fill(std::int64_t k, Chunk& c) {
    const std::int64_t from = chunkStart(k), to = std::min(chunkStart(k + 1), end_);
    c.positions.resize(static_cast<std::size_t>(to - from));
    c.text.clear();
    c.singularSteps.clear();
    c.lowTransmission = ExtremeSampler(false, true);
    c.highTransmission = ExtremeSampler(true, true);
    const Tracking& t = run_.tracking;
    for (int link = 0; link < 3; ++link) {
      c.lowFollower[link] = ExtremeSampler(false, true);
      c.highFollower[link] = ExtremeSampler(true, true);
      c.unwrapped[link].resize(t.follower[link] ? c.positions.size() : 0);
    }
    for (std::int64_t n = from; n < to; ++n) {
      const std::size_t i = static_cast<std::size_t>(n - from);
      Position& p = c.positions[i];
      p = solveAt(n);
      c.lowTransmission.add(p.transmissionAngle, p.travel);
      c.highTransmission.add(p.transmissionAngle, p.travel);
      for (int link = 0; link < 3; ++link) {
        if (!t.follower[link]) continue;
        const double angle = linkAngle(p, link);
        double& u = c.unwrapped[link][i];
        if (i == 0) {
          const double turns = std::round((firstDirection_[link] - angle) / 360);
          u = turns == 0 ? angle : angle + 360 * turns;
        } else {
          const double before = c.unwrapped[link][i - 1];
          u = before + angleStep(angle, before);
        }
        c.lowFollower[link].add(u, p.travel);
        c.highFollower[link].add(u, p.travel);
      }
      if (!p.ratesKnown) c.singularSteps.push_back(p.step);
    }
    work_.text(c.positions.data(), c.positions.size(), c.text);
  }

  // A stretch's sampler spliced in after its first values, given again, have been added.
  static void merge(ExtremeSampler& whole, const ExtremeSampler& stretch, const double* values,
                    const Position* positions, std::int64_t replayed) {
    for (std::int64_t i = 0; i < replayed; ++i) {
      whole.add(values[i], positions[i].travel);
    }
    if (replayed < stretch.count()) whole.splice(stretch, replayed);
  }

  // The chunk's tracking into the run's, as though each position had been added in turn.
  void mergeTracking(const Chunk& c) {
    Tracking& t = run_.tracking;
    const std::int64_t count = static_cast<std::int64_t>(c.positions.size());
    const Position* p = c.positions.data();
    double values[2];
    const std::int64_t replayed = std::min<std::int64_t>(2, count);
    for (std::int64_t i = 0; i < replayed; ++i) values[i] = p[i].transmissionAngle;
    merge(t.lowTransmission, c.lowTransmission, values, p, replayed);
    merge(t.highTransmission, c.highTransmission, values, p, replayed);
    for (int link = 0; link < 3; ++link) {
      if (!t.follower[link]) continue;
      const std::vector<double>& guessed = c.unwrapped[link];
      // The true directions until they meet the guessed ones; from there on they are the same.
      trueUnwrapped_.clear();
      double u = 0;
      for (std::int64_t i = 0; i < count; ++i) {
        const double angle = linkAngle(p[i], link);
        if (t.positions == 0 && i == 0) {
          u = t.firstDirection[link] = angle;
        } else {
          const double before = i == 0 ? t.unwrapped[link] : u;
          u = before + angleStep(angle, before);
        }
        if (u == guessed[static_cast<std::size_t>(i)]) break;
        trueUnwrapped_.push_back(u);
      }
      const std::int64_t met = static_cast<std::int64_t>(trueUnwrapped_.size());
      const std::int64_t again = std::min(count, std::max<std::int64_t>(2, met + 2));
      for (std::int64_t i = met; i < again; ++i) trueUnwrapped_.push_back(guessed[i]);
      merge(t.lowFollower[link], c.lowFollower[link], trueUnwrapped_.data(), p, again);
      merge(t.highFollower[link], c.highFollower[link], trueUnwrapped_.data(), p, again);
      t.unwrapped[link] = met == count ? trueUnwrapped_.back() : guessed.back();
    }
    t.singularSteps.insert(t.singularSteps.end(), c.singularSteps.begin(), c.singularSteps.end());
    t.lastTravel = p[count - 1].travel;
    t.positions += count;
  }

  // Merges and hands on `count` chunks from chunk k, which are done.
  void handOn(std::int64_t k, std::size_t count) {
    views_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      Chunk& c = slots_[(static_cast<std::size_t>(k) + i) % slots_.size()];
      if (c.failure) {
        // The chunks before it go out first, as they would have one by one.
        if (!views_.empty()) work_.handOn(views_.data(), views_.size());
        std::rethrow_exception(c.failure);
      }
      mergeTracking(c);
      views_.push_back(c.text);
    }
    work_.handOn(views_.data(), views_.size());
  }

  void handOnInOrder() {
    const std::size_t ring = slots_.size();
    // At most as many texts at once as one writev takes.
    constexpr std::size_t kMostAtOnce = 64;
    std::int64_t merged = 0;
    while (merged < chunks_) {
      std::size_t ready = 0;
      {
        std::unique_lock lock(mutex_);
        doneChanged_.wait(lock, [&] { return slots_[merged % ring].done; });
        while (ready < kMostAtOnce && merged + static_cast<std::int64_t>(ready) < chunks_ &&
               ready < ring && slots_[(merged + ready) % ring].done) {
          ++ready;
        }
      }
      handOn(merged, ready);
      {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < ready; ++i) slots_[(merged + i) % ring].done = false;
        merged += static_cast<std::int64_t>(ready);
        merged_ = merged;
      }
      slotFreed_.notify_all();
    }
  }

  void work() {
    const std::size_t ring = slots_.size();
    std::unique_lock lock(mutex_);
    while (true) {
      slotFreed_.wait(lock, [&] {
        return stopping_ || (next_ < chunks_ && next_ - merged_ < static_cast<std::int64_t>(ring));
      });
      if (stopping_ || next_ >= chunks_) return;
      const std::int64_t k = next_++;
      Chunk& c = slots_[k % ring];
      lock.unlock();
      try {
        fill(k, c);
      } catch (...) {
        c.failure = std::current_exception();
      }
      lock.lock();
      c.done = true;
      if (k == merged_) doneChanged_.notify_one();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    slotFreed_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  const Facts& f_;
  const Motion& m_;
  MotionRun& run_;
  const ChunkedRun& work_;
  const StepPlan steps_;
  const std::int64_t end_;  // the positions are 0 .. end_ - 1
  std::int64_t chunks_ = 0;
  double firstDirection_[3] = {0, 0, 0};
  std::vector<Chunk> slots_;  // chunk k in slot k % size
  std::vector<std::string_view> views_;
  std::vector<double> trueUnwrapped_;

  std::mutex mutex_;
  std::condition_variable slotFreed_;    // a slot free for the workers, or the stop
  std::condition_variable doneChanged_;  // the chunk awaited is done
  std::int64_t next_ = 0;                // the next chunk to take
  std::int64_t merged_ = 0;              // chunks handed on
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

Summary analyseMotionInChunks(const Linkage& linkage, const Facts& f, const Motion& m,
                              const ChunkedRun& work) {
  MotionRun run(linkage, f, m);
  std::optional<Stop> stop;
  {
    ChunkedMotion motion(f, m, run, work);
    stop = motion.run();
  }
  return endMotion(run, f, m, stop);
}

}  // namespace torvek::analysis
