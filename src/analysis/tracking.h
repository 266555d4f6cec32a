// What a run of the motion watches as it goes: the sampled extremes of the transmission angle
// and of the followers' unwrapped directions. Inline: every position is added.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/geometry.h"

namespace torvek::analysis {

// The turn from one direction to the next, degrees, (-180, 180].
inline double angleStep(double later, double earlier) {
  return turnDegrees(later - earlier);
}

// The direction of link 0 (crank), 1 (coupler) or 2 (rocker).
inline double linkAngle(const Position& p, int link) {
  return link == 0 ? p.crankAngle : link == 1 ? p.couplerAngle : p.rockerAngle;
}

// The sampled local extremes of one quantity along the motion, each a bracket of the positions
// beside it: both ends always, and the interior ones kept to the best few (noise on a flat
// stretch could make one of every position).
class ExtremeSampler {
 public:
  static constexpr std::size_t kKept = 24;
  struct Bracket {
    double value, before, after;  // value as compared: negated when the largest is sought
    std::int64_t order;
  };
  // Every bracket is kept when keepAll is set: a stretch of the motion sampled on its own, to
  // be spliced into the sampler of the whole run.
  explicit ExtremeSampler(bool largest = false, bool keepAll = false)
      : largest_(largest), keepAll_(keepAll) {}

  // The quantity's value at the next position along the motion.
  void add(double value, double travel) {
    const double v = largest_ ? -value : value;
    if (count_ == 0) first_ = {v, travel, travel, 0};
    if (count_ == 1) {
      first_.after = travel;
      second_ = v;
    }
    if (count_ >= 2 && previous_ < beforePrevious_ && previous_ <= v) {
      keep({previous_, beforePreviousTravel_, travel, count_ - 1});
    }
    beforePrevious_ = previous_;
    beforePreviousTravel_ = previousTravel_;
    previous_ = v;
    previousTravel_ = travel;
    ++count_;
  }

  // The brackets in order along the motion.
  std::vector<Bracket> brackets() const {
    std::vector<Bracket> out = kept_;
    // An end is refined when it is a sampled extreme itself (else an extreme next to it lies
    // in the bracket of the interior one beside it).
    if (count_ == 1 || (count_ >= 2 && first_.value <= second_)) out.push_back(first_);
    if (count_ >= 2 && previous_ <= beforePrevious_) {
      out.push_back({previous_, beforePreviousTravel_, previousTravel_, count_ - 1});
    }
    std::sort(out.begin(), out.end(),
              [](const Bracket& x, const Bracket& y) { return x.order < y.order; });
    return out;
  }
  bool largest() const { return largest_; }
  std::int64_t count() const { return count_; }

  // The rest of a later stretch, sampled on its own with every bracket kept, once its first
  // `replayed` values (at least two, fewer than the stretch has) have been added here: its
  // brackets from the one at `replayed - 1` on and its last two values, as though each of its
  // values had been added here in turn. Those brackets compare only values from the stretch's
  // position `replayed - 2` on, which must be the values this sampler would have been given.
  void splice(const ExtremeSampler& stretch, std::int64_t replayed) {
    const std::int64_t offset = count_ - replayed;
    for (const Bracket& b : stretch.kept_) {
      if (b.order >= replayed - 1) keep({b.value, b.before, b.after, b.order + offset});
    }
    previous_ = stretch.previous_;
    beforePrevious_ = stretch.beforePrevious_;
    previousTravel_ = stretch.previousTravel_;
    beforePreviousTravel_ = stretch.beforePreviousTravel_;
    count_ = offset + stretch.count_;
  }

 private:
  void keep(const Bracket& b) {
    if (keepAll_ || kept_.size() < kKept) {
      kept_.push_back(b);
      return;
    }
    auto worst =
        std::max_element(kept_.begin(), kept_.end(),
                         [](const Bracket& x, const Bracket& y) { return x.value < y.value; });
    if (b.value < worst->value) *worst = b;
  }
  bool largest_;
  bool keepAll_;
  std::vector<Bracket> kept_;
  Bracket first_{};
  double second_ = 0;  // the value at the second position
  double previous_ = 0, beforePrevious_ = 0, previousTravel_ = 0, beforePreviousTravel_ = 0;
  std::int64_t count_ = 0;
};

// What a run of the motion watches: the transmission angle and the followers' directions
// (unwrapped, so that a follower that turns keeps counting).
struct Tracking {
  ExtremeSampler lowTransmission{false}, highTransmission{true};
  bool follower[3] = {false, false, false};
  ExtremeSampler lowFollower[3] = {ExtremeSampler(false), ExtremeSampler(false),
                                   ExtremeSampler(false)};
  ExtremeSampler highFollower[3] = {ExtremeSampler(true), ExtremeSampler(true),
                                    ExtremeSampler(true)};
  double unwrapped[3] = {0, 0, 0};
  double firstDirection[3] = {0, 0, 0};
  double lastTravel = 0;
  std::int64_t positions = 0;
  std::vector<std::int64_t> singularSteps;

  void add(const Position& p) {
    lowTransmission.add(p.transmissionAngle, p.travel);
    highTransmission.add(p.transmissionAngle, p.travel);
    for (int link = 0; link < 3; ++link) {
      if (!follower[link]) continue;
      const double angle = linkAngle(p, link);
      if (positions == 0) {
        unwrapped[link] = firstDirection[link] = angle;
      } else {
        unwrapped[link] += angleStep(angle, unwrapped[link]);
      }
      lowFollower[link].add(unwrapped[link], p.travel);
      highFollower[link].add(unwrapped[link], p.travel);
    }
    if (!p.ratesKnown) singularSteps.push_back(p.step);
    lastTravel = p.travel;
    ++positions;
  }
};

}  // namespace torvek::analysis
