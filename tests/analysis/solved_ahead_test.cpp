// A long motion solved ahead on helper threads gives what it gives solved in turn: the same
// positions bit for bit, in the same order, on the calling thread, with the same stop at a
// limit and the same summary, and a sink that throws ends the run with its exception.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

struct Solved {
  std::vector<Position> rows;
  Summary summary;
  bool onCallingThread = true;
};

// Tasks run backwards, the others each on a thread of their own: an order no pool would keep.
void backwards(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::vector<std::thread> threads;
  for (std::size_t i = count; i-- > 1;) threads.emplace_back([&task, i] { task(i); });
  task(0);
  for (std::thread& t : threads) t.join();
}

Solved run(const Linkage& k, const Motion& m, const ParallelFor* parallel) {
  Solved r;
  const Facts f = linkageFacts(k, m);
  const std::thread::id caller = std::this_thread::get_id();
  const PositionSink sink = [&](const Position& p) {
    r.rows.push_back(p);
    if (std::this_thread::get_id() != caller) r.onCallingThread = false;
  };
  r.summary = parallel ? analyseMotion(k, f, m, sink, *parallel) : analyseMotion(k, f, m, sink);
  return r;
}

TEST(SolvedAhead, GivesThePositionsAndSummaryOfTheMotionSolvedInTurn) {
  struct Case {
    const char* name;
    Linkage linkage;
    Driver driver;
    double step;
    bool throughLimits, wholeCircuit;
  };
  const Linkage crankRocker = fromLengths(4, 1, 4, 3, 30);
  const Linkage doubleRocker = fromLengths(3, 4, 1.2, 3.5, 80);
  const Case cases[] = {
      {"crank-rocker, crank, a whole turn", crankRocker, Driver::Crank, 0.01, true, true},
      {"crank-rocker, crank, backwards", crankRocker, Driver::Crank, -0.07, true, true},
      // Stops at the rocker's limit some blocks in, in the middle of a block.
      {"crank-rocker, rocker, to its limit", crankRocker, Driver::Rocker, 0.003, false, false},
      {"crank-rocker, rocker, through its limits", crankRocker, Driver::Rocker, 0.011, true, true},
      {"double-rocker, crank, to its limit", doubleRocker, Driver::Crank, -0.002, false, false},
      {"double-rocker, crank, its whole circuit", doubleRocker, Driver::Crank, 0.02, true, true},
      // Exactly two blocks, and one position more than that.
      {"crank-rocker, crank, 4096 steps", crankRocker, Driver::Crank, 360.0 / 4095, true, false},
      {"crank-rocker, crank, 4097 steps", crankRocker, Driver::Crank, 360.0 / 4096, true, false},
  };
  WorkerPool pool(3);
  const ParallelFor pooled = [&](std::size_t count, const WorkerPool::Task& task) {
    pool.run(count, task);
  };
  const ParallelFor reversed = backwards;
  for (const Case& c : cases) {
    Motion m;
    m.driver = c.driver;
    m.stepDegrees = c.step;
    m.throughLimits = c.throughLimits;
    m.wholeCircuit = c.wholeCircuit;
    m.speed = 1.3;
    m.acceleration = 0.4;
    ASSERT_FALSE(assemblyProblem(c.linkage, c.driver)) << c.name;
    const Solved inTurn = run(c.linkage, m, nullptr);
    ASSERT_GT(inTurn.rows.size(), 4000u) << c.name;
    ASSERT_EQ(inTurn.summary.stop.has_value(), !c.throughLimits) << c.name;
    for (const ParallelFor* parallel : {&pooled, &reversed}) {
      const Solved ahead = run(c.linkage, m, parallel);
      EXPECT_TRUE(ahead.onCallingThread) << c.name;
      ASSERT_EQ(ahead.rows.size(), inTurn.rows.size()) << c.name;
      for (std::size_t i = 0; i < inTurn.rows.size(); ++i) {
        ASSERT_TRUE(same(ahead.rows[i], inTurn.rows[i])) << c.name << ", row " << i;
      }
      ASSERT_EQ(ahead.summary.stop.has_value(), inTurn.summary.stop.has_value()) << c.name;
      if (inTurn.summary.stop) {
        EXPECT_EQ(ahead.summary.stop->step, inTurn.summary.stop->step) << c.name;
        EXPECT_TRUE(sameBits(ahead.summary.stop->stepAngle, inTurn.summary.stop->stepAngle));
      }
      EXPECT_EQ(ahead.summary.positions, inTurn.summary.positions) << c.name;
      EXPECT_EQ(ahead.summary.singularSteps, inTurn.summary.singularSteps) << c.name;
      EXPECT_TRUE(sameBits(ahead.summary.smallestTransmission.angle,
                           inTurn.summary.smallestTransmission.angle))
          << c.name;
      EXPECT_TRUE(sameBits(ahead.summary.largestTransmission.driverAngle,
                           inTurn.summary.largestTransmission.driverAngle))
          << c.name;
      ASSERT_EQ(ahead.summary.rockingFollowers.size(), inTurn.summary.rockingFollowers.size());
      for (std::size_t i = 0; i < inTurn.summary.rockingFollowers.size(); ++i) {
        EXPECT_TRUE(sameBits(ahead.summary.rockingFollowers[i].swingDegrees,
                             inTurn.summary.rockingFollowers[i].swingDegrees))
            << c.name;
      }
    }
  }
}

// A sink that throws (as the command's does at a stop signal) ends the run with its exception,
// after the positions before it, and the pool serves the next run.
TEST(SolvedAhead, ASinkThatThrowsEndsTheRun) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30);
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 0.01;
  const Facts f = linkageFacts(k, m);
  WorkerPool pool(3);
  const ParallelFor pooled = [&](std::size_t count, const WorkerPool::Task& task) {
    pool.run(count, task);
  };
  for (const std::int64_t stopAt : {std::int64_t{10}, std::int64_t{5000}, std::int64_t{36000}}) {
    std::int64_t seen = 0;
    EXPECT_THROW(analyseMotion(
                     k, f, m,
                     [&](const Position& p) {
                       ASSERT_EQ(p.step, seen);
                       if (++seen > stopAt) throw std::runtime_error("stop");
                     },
                     pooled),
                 std::runtime_error);
    EXPECT_EQ(seen, stopAt + 1);
  }
}

}  // namespace
}  // namespace torvek::analysis
