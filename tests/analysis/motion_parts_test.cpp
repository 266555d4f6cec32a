// A motion handed on in parts gives what analyseMotion gives: every position once, bit for bit
// (the rates aside when they are not asked for, ratesKnown still right), the same stop and
// summary, whichever threads solve the parts and in whatever order; and the moving points
// alone (motionPoints) are the same A, B and P, in any runs of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/same_positions.h"
#include "analysis/worker_pool.h"

namespace torvek::analysis {
namespace {

using namespace same_positions;

// Tasks run backwards, the others each on a thread of their own: an order no pool would keep.
void backwards(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::vector<std::thread> threads;
  // The test reads i before the decrement, so a count of 4 starts threads for 3, 2 and 1 and
  // leaves 0 to the calling thread. Each lambda copies i, which the loop goes on changing, but
  // refers to task, which outlives the threads because they are joined before the return.
  for (std::size_t i = count; i-- > 1;) threads.emplace_back([&task, i] { task(i); });
  task(0);
  for (std::thread& t : threads) t.join();
}

// inTurn fills rows in order of arrival, inParts by step number. Comparing them index by index
// therefore also checks the order in which analyseMotion hands its positions on.
struct MotionRun {
  std::vector<Position> rows;
  Summary summary;
};

MotionRun inTurn(const Linkage& k, const Facts& f, const Motion& m) {
  MotionRun r;
  r.summary = analyseMotion(k, f, m, [&](const Position& p) { r.rows.push_back(p); });
  return r;
}

// The positions by step, each part put in its place as it comes; a step given twice fails.
MotionRun inParts(const Linkage& k, const Facts& f, const Motion& m, bool withRates,
                  const ParallelFor& parallel, std::size_t& betweens) {
  MotionRun r;
  const std::int64_t count = positionCount(f, m);
  // Sized before the run, so a part from any thread can write straight to its step's place and the
  // vector never has to grow meanwhile.
  r.rows.resize(static_cast<std::size_t>(count));
  std::vector<char> given(static_cast<std::size_t>(count), 0);
  std::mutex lock;
  MotionParts parts;
  parts.withRates = withRates;
  parts.part = [&](const Position* p, std::size_t n) {
    std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < n; ++i) {
      const auto step = static_cast<std::size_t>(p[i].step);
      // A failed ASSERT returns from this lambda only, not from the test. The rest of the part
      // then stays unmarked, and the count of marks after the run falls short too.
      ASSERT_LT(step, r.rows.size());
      ASSERT_FALSE(given[step]) << "step " << step << " given twice";
      given[step] = 1;
      r.rows[step] = p[i];
    }
  };
  // Counted outside the lock, so this relies on calls of between not overlapping one another.
  parts.between = [&] { ++betweens; };
  r.summary = analyseMotionInParts(k, f, m, parts, parallel);
  // A repeated step is never marked again, so the number of marks is the number of different steps
  // received. It is compared with summary.positions because a motion that stops at a limit may
  // fill fewer rows than were set aside; the resize below then drops the tail.
  EXPECT_EQ(std::count(given.begin(), given.end(), 1), r.summary.positions);
  r.rows.resize(static_cast<std::size_t>(r.summary.positions));
  return r;
}

// Without rates the rates are left 0; compare the rest and ratesKnown.
Position withoutRates(Position p) {
  // The comparison is by bits, so these have to be plain positive zeros; -0.0 would differ.
  // ratesKnown, centreExists and the centre are left as they are and so must still agree with the
  // full run.
  p.crankVelocity = p.couplerVelocity = p.rockerVelocity = 0;
  p.crankAcceleration = p.couplerAcceleration = p.rockerAcceleration = 0;
  p.pVelocity = {0, 0};
  p.pSpeed = p.pAccelerationMagnitude = 0;
  p.pAcceleration = {0, 0};
  return p;
}

void expectSameSummary(const Summary& a, const Summary& b, const char* name) {
  // Must end the function on failure, since b.stop is dereferenced below on the strength of a.stop
  // alone.
  ASSERT_EQ(a.stop.has_value(), b.stop.has_value()) << name;
  if (a.stop) {
    EXPECT_EQ(a.stop->step, b.stop->step) << name;
    EXPECT_TRUE(sameBits(a.stop->limitAngle, b.stop->limitAngle)) << name;
  }
  EXPECT_EQ(a.positions, b.positions) << name;
  EXPECT_EQ(a.singularSteps, b.singularSteps) << name;
  for (const auto& [x, y] :
       {std::pair{a.smallestTransmission, b.smallestTransmission},
        std::pair{a.largestTransmission, b.largestTransmission},
        std::pair{a.circuitSmallestTransmission, b.circuitSmallestTransmission},
        std::pair{a.circuitLargestTransmission, b.circuitLargestTransmission}}) {
    EXPECT_TRUE(sameBits(x.angle, y.angle) && sameBits(x.travel, y.travel)) << name;
  }
  ASSERT_EQ(a.rockingFollowers.size(), b.rockingFollowers.size()) << name;
  for (std::size_t i = 0; i < a.rockingFollowers.size(); ++i) {
    EXPECT_TRUE(sameBits(a.rockingFollowers[i].swingDegrees, b.rockingFollowers[i].swingDegrees))
        << name;
    EXPECT_TRUE(
        sameBits(a.rockingFollowers[i].smallest.travel, b.rockingFollowers[i].smallest.travel))
        << name;
  }
}

// A negative step drives the linkage backwards. The name is more than a label: the test of the
// parts looks for the prefix "parallelogram" to decide which case must report singular steps.
struct Case {
  const char* name;
  Linkage linkage;
  Driver driver;
  double step;
  bool throughLimits, wholeCircuit;
};

std::vector<Case> cases() {
  // Shortest plus longest is 1 + 4 = 5, less than 4 + 3 = 7, and the crank is the shortest link,
  // so it can turn all the way round.
  const Linkage crankRocker = fromLengths(4, 1, 4, 3, 30);
  // The diagonal from A1 to B0 must stay between 3.5 - 1.2 = 2.3 and 3.5 + 1.2 = 4.7, while a full
  // turn of the crank would need 1 to 7. The crank therefore meets limits both ways.
  const Linkage doubleRocker = fromLengths(3, 4, 1.2, 3.5, 80);
  // Opposite sides are equal, 1 and 2, so all four joints fall on one line whenever the crank lies
  // along the ground.
  const Linkage parallelogram{{0, 0}, {0, 1}, {2, 0}, {2, 1}, {1, 1.5}};
  return {
      {"crank-rocker, crank, a whole turn", crankRocker, Driver::Crank, 0.001, true, true},
      {"crank-rocker, crank, backwards", crankRocker, Driver::Crank, -0.07, true, true},
      // Stops at the rocker's limit in the middle of a block.
      {"crank-rocker, rocker, to its limit", crankRocker, Driver::Rocker, 0.0007, false, false},
      {"crank-rocker, rocker, through its limits", crankRocker, Driver::Rocker, 0.011, true, true},
      {"double-rocker, crank, to its limit", doubleRocker, Driver::Crank, -0.002, false, false},
      {"double-rocker, crank, its whole circuit", doubleRocker, Driver::Crank, 0.002, true, true},
      // Through its singular positions, where only the rates' test marks the rows.
      {"parallelogram, crank, a whole turn", parallelogram, Driver::Crank, 0.0025, false, false},
      {"crank-rocker, coupler, short", crankRocker, Driver::Coupler, 0.5, false, false},
  };
}

TEST(MotionParts, GiveThePositionsAndSummaryOfTheMotion) {
  WorkerPool pool(3);
  const ParallelFor pooled = [&](std::size_t count, const WorkerPool::Task& task) {
    pool.run(count, task);
  };
  const ParallelFor reversed = backwards;
  for (const Case& c : cases()) {
    Motion m;
    m.driver = c.driver;
    m.stepDegrees = c.step;
    m.throughLimits = c.throughLimits;
    m.wholeCircuit = c.wholeCircuit;
    m.speed = 1.3;
    m.acceleration = 0.4;
    ASSERT_FALSE(assemblyProblem(c.linkage, c.driver)) << c.name;
    const Facts f = linkageFacts(c.linkage, m);
    const MotionRun expected = inTurn(c.linkage, f, m);
    // The null entry becomes an empty ParallelFor below, which covers the call with nothing to
    // share the work out.
    for (const ParallelFor* parallel :
         {&pooled, &reversed, static_cast<const ParallelFor*>(nullptr)}) {
      for (const bool rates : {true, false}) {
        std::size_t betweens = 0;
        const MotionRun got =
            inParts(c.linkage, f, m, rates, parallel ? *parallel : ParallelFor{}, betweens);
        ASSERT_EQ(got.rows.size(), expected.rows.size()) << c.name;
        for (std::size_t i = 0; i < got.rows.size(); ++i) {
          // ASSERT rather than EXPECT, so that one wrong row ends the test instead of printing a
          // failure for each of perhaps 360000.
          ASSERT_TRUE(rates ? same(got.rows[i], expected.rows[i])
                            : same(got.rows[i], withoutRates(expected.rows[i])))
              << c.name << ", row " << i << (rates ? "" : ", without rates");
        }
        expectSameSummary(got.summary, expected.summary, c.name);
        // At least one call however short the motion, and otherwise one for each full 16384 rows:
        // a turn in steps of 0.001 degrees has about 360000 rows and needs at least 21.
        EXPECT_GE(betweens, std::max<std::size_t>(1, got.rows.size() / 16384)) << c.name;
      }
    }
    if (std::string(c.name).starts_with("parallelogram")) {
      EXPECT_FALSE(expected.summary.singularSteps.empty()) << c.name;
    }
  }
}

TEST(MotionParts, ABetweenThatThrowsEndsTheMotion) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30);
  Motion m;
  m.driver = Driver::Crank;
  // Fine enough that between is called well over three times in a turn, so the throw below is
  // reached.
  m.stepDegrees = 0.001;
  const Facts f = linkageFacts(k, m);
  WorkerPool pool(3);
  const ParallelFor pooled = [&](std::size_t count, const WorkerPool::Task& task) {
    pool.run(count, task);
  };
  MotionParts parts;
  parts.part = [](const Position*, std::size_t) {};
  int calls = 0;
  parts.between = [&] {
    if (++calls == 3) throw std::runtime_error("stop");
  };
  EXPECT_THROW(analyseMotionInParts(k, f, m, parts, pooled), std::runtime_error);
  // Still 3 after the exception has come out: between is not called again once it has thrown.
  EXPECT_EQ(calls, 3);
}

TEST(MotionPoints, AreThePositionsOfTheMotionInAnyRuns) {
  for (const Case& c : cases()) {
    Motion m;
    m.driver = c.driver;
    m.stepDegrees = c.step;
    m.throughLimits = c.throughLimits;
    m.wholeCircuit = c.wholeCircuit;
    const Facts f = linkageFacts(c.linkage, m);
    const MotionRun expected = inTurn(c.linkage, f, m);
    const MotionSteps steps = motionSteps(f, m);
    // The arrays below are sized by this count and then compared with the expected rows by index,
    // so a difference has to stop the test here.
    ASSERT_EQ(steps.count, static_cast<std::int64_t>(expected.rows.size())) << c.name;
    ASSERT_EQ(steps.stop.has_value(), expected.summary.stop.has_value()) << c.name;
    if (steps.stop) {
      EXPECT_EQ(steps.stop->step, expected.summary.stop->step) << c.name;
    }
    const auto n = static_cast<std::size_t>(steps.count);
    std::vector<Point> a(n), b(n), p(n), pAlone(n);
    // Runs of uneven lengths, the last ones first.
    std::vector<std::int64_t> cuts{0};
    // Each cut is twice the last plus 7: 1, 9, 25, 57, giving runs of 1, 8, 16 and 32 steps and so
    // on, with the final run taking what is left.
    for (std::int64_t at = 1; at < steps.count; at += at + 7) cuts.push_back(at);
    cuts.push_back(steps.count);
    // Going from the last run to the first means no run can lean on the points of the steps before
    // it having been worked out already.
    for (std::size_t r = cuts.size() - 1; r-- > 0;) {
      const auto from = static_cast<std::size_t>(cuts[r]);
      // The end of a run is exclusive, as the next run starts at the same cut. Output pointers are
      // moved on to the run's first step, since motionPoints writes from the start of what it is
      // given.
      motionPoints(c.linkage, f, m, cuts[r], cuts[r + 1], &a[from], &b[from], &p[from]);
      // Asked for P alone, with null for A and B, it must still give the same bits for P.
      motionPoints(c.linkage, f, m, cuts[r], cuts[r + 1], nullptr, nullptr, &pAlone[from]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Position& e = expected.rows[i];
      ASSERT_TRUE(samePoint(a[i], e.a) && samePoint(b[i], e.b) && samePoint(p[i], e.p) &&
                  samePoint(pAlone[i], e.p))
          << c.name << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace torvek::analysis
