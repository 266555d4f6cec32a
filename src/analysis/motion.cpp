// The motion: each position solved in closed form from the driver's rotation, the branch held
// by the sign of the driven dyad, the rates from the differentiated loop; every position handed
// on in order, then the summary of the run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/circuit.h"
#include "analysis/extremes.h"
#include "analysis/motion_run.h"
#include "analysis/setup.h"
#include "analysis/tracking.h"
#include "analysis/travel.h"

namespace torvek::analysis {

namespace {

// Runs the motion, handing each position to the tracking and to the sink. Every position is a
// function of its step alone, so with a way to run tasks side by side they are solved a block
// ahead on the helpers while the calling thread hands the block before on, in order: the
// same positions, the same stop, the same calls of the sink on the same thread. In parts, each
// part of a block also goes to the part sink on the thread that solved it, and the blocks are
// larger, so that the helpers wait for each other less often.
template <bool withRates = true, class Sink>
std::optional<Stop> sweep(const Setup& st, const Facts& f, const Motion& m, Tracking& tracking,
                          Sink&& sink, const ParallelFor* parallel = nullptr,
                          const MotionParts* parted = nullptr) {
  const double range = motionRange(f, m);
  const double step = std::fabs(m.stepDegrees);
  const std::int64_t steps = wholeSteps(range, m.stepDegrees);
  const std::int64_t last = steps + (closesCircuit(f, m) ? 1 : 0);
  const std::optional<Limit>& ahead = m.stepDegrees < 0 ? f.backwardLimit : f.forwardLimit;
  const bool stopsAtLimit = !m.throughLimits && ahead.has_value();
  const auto travelAt = [&](std::int64_t n) {
    return n > steps ? range : static_cast<double>(n) * step;
  };
  // The first position is always given: it was accepted, however near a limit.
  const auto stopsAt = [&](std::int64_t n) {
    return stopsAtLimit && n > 0 && travelAt(n) >= std::fabs(ahead->driverAngle);
  };
  const auto stopAt = [&](std::int64_t n) {
    const double sign = m.stepDegrees < 0 ? -1 : 1;
    return Stop{n, sign * travelAt(n), ahead->driverAngle};
  };
  const bool rates = parted ? parted->withRates : withRates;
  const auto solveAt = [&](std::int64_t n) {
    const double travel = travelAt(n);
    Position p;
    if (rates) {
      p = atTravel(st, f, m, travel);
    } else {
      p = placeAt(st, f, m, travel);
      markRatesKnown(p, st);
    }
    p.step = n;
    return p;
  };

  // In parts a block is solved even on one thread, for the part sink.
  const std::int64_t kBlock = parted ? 16384 : 2048;
  const std::size_t kParts = parted ? 16 : 8;
  const auto runTasks = [&](std::size_t count, const std::function<void(std::size_t)>& task) {
    if (parallel) {
      (*parallel)(count, task);
    } else {
      for (std::size_t t = 0; t < count; ++t) task(t);
    }
  };
  if (!parted && (!parallel || last < 2 * kBlock)) {
    for (std::int64_t n = 0; n <= last; ++n) {
      if (stopsAt(n)) return stopAt(n);
      const Position p = solveAt(n);
      tracking.add(p);
      sink(p);
    }
    return std::nullopt;
  }

  std::vector<Position> blocks[2] = {std::vector<Position>(kBlock), std::vector<Position>(kBlock)};
  // A part of the block from `first`, up to the last position or the stop.
  const auto solvePart = [&](std::vector<Position>& block, std::int64_t first, std::size_t part) {
    const auto share = [&](std::size_t k) {
      return first + kBlock * static_cast<std::int64_t>(k) / static_cast<std::int64_t>(kParts);
    };
    const std::int64_t from = share(part), to = std::min(share(part + 1), last + 1);
    std::int64_t n = from;
    for (; n < to && !stopsAt(n); ++n) {
      block[static_cast<std::size_t>(n - first)] = solveAt(n);
    }
    if (parted && n > from) {
      parted->part(&block[static_cast<std::size_t>(from - first)],
                   static_cast<std::size_t>(n - from));
    }
  };
  const auto handOn = [&](const std::vector<Position>& block,
                          std::int64_t first) -> std::optional<Stop> {
    const std::int64_t to = std::min(first + kBlock, last + 1);
    for (std::int64_t n = first; n < to; ++n) {
      if (stopsAt(n)) return stopAt(n);
      const Position& p = block[static_cast<std::size_t>(n - first)];
      tracking.add(p);
      sink(p);
    }
    return std::nullopt;
  };
  runTasks(kParts, [&](std::size_t part) { solvePart(blocks[0], 0, part); });
  for (std::int64_t first = 0, k = 0; first <= last; first += kBlock, ++k) {
    const std::vector<Position>& current = blocks[k % 2];
    std::vector<Position>& next = blocks[1 - k % 2];
    const bool more = first + kBlock <= last;
    std::optional<Stop> stop;
    // Task 0, the hand-on, runs on the calling thread.
    runTasks(more ? kParts + 1 : 1, [&](std::size_t task) {
      if (task == 0) {
        stop = handOn(current, first);
        if (parted && parted->between) parted->between();
      } else {
        solvePart(next, first + kBlock, task - 1);
      }
    });
    if (stop) return stop;
  }
  return std::nullopt;
}

int drivenLink(Driver d) {
  return d == Driver::Crank ? 0 : d == Driver::Coupler ? 1 : 2;
}

// The motion once round the whole circuit in 720 steps, the same way.
Motion circuitMotion(const Facts& f, const Motion& m) {
  Motion circuit = m;
  circuit.throughLimits = true;
  circuit.wholeCircuit = true;
  circuit.stepDegrees = (m.stepDegrees < 0 ? -1 : 1) * f.circuitDegrees / 720;
  return circuit;
}

// The circuit sampled without rates, every follower watched.
void sampleCircuit(const Setup& st, const Facts& f, const Motion& circuit, Tracking& round) {
  for (int link = 0; link < 3; ++link) round.follower[link] = link != drivenLink(circuit.driver);
  sweep<false>(st, f, circuit, round, [](const Position&) {});
}

// Whether a sampled follower came back round the circuit without turning.
bool rocksRound(const Tracking& round, int link) {
  const double net = round.unwrapped[link] - round.firstDirection[link];
  return round.follower[link] && std::fabs(net) < 180;
}

}  // namespace

std::int64_t positionCount(const Facts& f, const Motion& m) {
  const std::int64_t n = wholeSteps(motionRange(f, m), m.stepDegrees);
  if (n >= kMaxPositions) return n;
  return n + 1 + (closesCircuit(f, m) ? 1 : 0);
}

Position positionAtTravel(const Linkage& linkage, const Facts& f, const Motion& m, double travel) {
  return atTravel(prepare(linkage, m.driver), f, m, travel);
}

CircuitSummary circuitSummary(const Linkage& linkage, const Facts& f, const Motion& m,
                              CircuitMethod method) {
  const Setup st = prepare(linkage, m.driver);
  const std::optional<ClosedCircuit> closed =
      method == CircuitMethod::Best ? closedCircuit(st, f, m) : std::nullopt;
  CircuitSummary out;
  if (closed && closed->transmissionKnown) {
    out.smallestTransmission = closed->smallest;
    out.largestTransmission = closed->largest;
  } else {
    const Motion circuit = circuitMotion(f, m);
    Tracking round;
    sampleCircuit(st, f, circuit, round);
    transmissionExtremes(st, f, circuit, round, out.smallestTransmission, out.largestTransmission);
    for (int link = 0; link < 3; ++link) out.rocks[link] = rocksRound(round, link);
  }
  if (closed) std::copy(closed->rocks, closed->rocks + 3, out.rocks);
  out.worstTransmissionDeviation =
      worstDeviation(out.smallestTransmission, out.largestTransmission);
  return out;
}

std::int64_t StepPlan::end() const {
  if (!stopsAtLimit) return last + 1;
  // The travel grows with the step, so the first stop is found by halving [1, steps]; the
  // position that closes the circuit (at the whole range) is asked on its own.
  std::int64_t lo = 1, hi = steps + 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (stopsAt(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo <= steps) return lo;
  return last > steps && stopsAt(last) ? last : last + 1;
}

MotionRun::MotionRun(const Linkage& linkage, const Facts& f, const Motion& m)
    : st(prepare(linkage, m.driver)),
      closed(closedCircuit(st, f, m)),
      circuit(circuitMotion(f, m)) {
  // Which followers rock: in closed form where there is one, else from the whole circuit
  // sampled coarsely and without rates (which also gives the circuit's transmission extremes
  // when the motion does not go round it).
  if (!closed) sampleCircuit(st, f, circuit, round);
  for (int link = 0; link < 3; ++link) {
    tracking.follower[link] = closed ? closed->rocks[link] : rocksRound(round, link);
  }
}

Summary endMotion(MotionRun& run, const Facts& f, const Motion& m, std::optional<Stop> stop) {
  const Setup& st = run.st;
  const Motion& circuit = run.circuit;
  Tracking& tracking = run.tracking;
  Summary summary;
  summary.stop = stop;
  summary.positions = tracking.positions;
  summary.singularSteps = std::move(tracking.singularSteps);
  if (summary.positions > 0) {
    transmissionExtremes(st, f, m, tracking, summary.smallestTransmission,
                         summary.largestTransmission);
  }
  // A motion that goes round the whole circuit has the circuit's extremes already.
  const bool roundTheCircuit =
      !summary.stop && (m.wholeCircuit || ((f.driverTurnsFully || m.throughLimits) &&
                                           tracking.lastTravel >= f.circuitDegrees));
  if (roundTheCircuit) {
    summary.circuitSmallestTransmission = summary.smallestTransmission;
    summary.circuitLargestTransmission = summary.largestTransmission;
  } else {
    // Sampled as always, so that the figures written stay as they were to the last digit (the
    // closed form differs from them by rounding, and where the extreme is reached twice the
    // sampled search does not always keep the earlier place).
    if (run.closed) sampleCircuit(st, f, circuit, run.round);
    transmissionExtremes(st, f, circuit, run.round, summary.circuitSmallestTransmission,
                         summary.circuitLargestTransmission);
  }
  summary.circuitWorstTransmissionDeviation =
      worstDeviation(summary.circuitSmallestTransmission, summary.circuitLargestTransmission);
  if (summary.positions == 0) return summary;
  summary.worstTransmissionDeviation =
      worstDeviation(summary.smallestTransmission, summary.largestTransmission);
  for (int link = 0; link < 3; ++link) {
    if (!tracking.follower[link]) continue;
    summary.rockingFollowers.push_back(followerExtremes(st, f, m, tracking, link));
  }
  return summary;
}

namespace {

template <class Sink>
Summary runMotion(const Linkage& linkage, const Facts& f, const Motion& m, const Sink& sink,
                  const ParallelFor& parallel, const MotionParts* parted) {
  MotionRun run(linkage, f, m);
  const std::optional<Stop> stop =
      sweep(run.st, f, m, run.tracking, sink, parallel ? &parallel : nullptr, parted);
  return endMotion(run, f, m, stop);
}

}  // namespace

Summary analyseMotion(const Linkage& linkage, const Facts& f, const Motion& m,
                      const PositionSink& sink) {
  return analyseMotion(linkage, f, m, sink, ParallelFor{});
}

Summary analyseMotion(const Linkage& linkage, const Facts& f, const Motion& m,
                      const PositionSink& sink, const ParallelFor& parallel) {
  return runMotion(linkage, f, m, sink, parallel, nullptr);
}

Summary analyseMotionInParts(const Linkage& linkage, const Facts& f, const Motion& m,
                             const MotionParts& parts, const ParallelFor& parallel) {
  return runMotion(
      linkage, f, m, [](const Position&) {}, parallel, &parts);
}

}  // namespace torvek::analysis
