// A motion split by its positions gives what it gives solved in turn: every position once, in
// order, in texts handed on on the calling thread, and the summary (stop, extremes, rocking
// followers, singular steps) bit for bit, however many threads did the chunks; what the
// hand-on throws ends the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::analysis {
namespace {

Linkage fromLengths(double ground, double crank, double coupler, double rocker, double crankDegrees,
                    double groundDegrees = 0) {
  LengthsInput input;
  input.groundAngle = groundDegrees;
  input.lengths = {ground, crank, coupler, rocker};
  input.crankAngle = crankDegrees;
  input.couplerPointAs = CouplerPointAs::CouplerFrame;
  input.couplerPoint = {0.7, 1.1};
  const LinkageFromLengths made = linkageFromLengths(input);
  EXPECT_TRUE(made.linkage.has_value()) << made.problem;
  return made.linkage.value_or(Linkage{});
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameExtreme(const Extreme& a, const Extreme& b) {
  if (sameBits(a.angle, b.angle) && sameBits(a.travel, b.travel) &&
      sameBits(a.driverAngle, b.driverAngle)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << a.angle << " at " << a.travel << " against " << b.angle << " at " << b.travel;
}

void expectSameSummary(const Summary& a, const Summary& b) {
  EXPECT_EQ(a.positions, b.positions);
  ASSERT_EQ(a.stop.has_value(), b.stop.has_value());
  if (a.stop) {
    EXPECT_EQ(a.stop->step, b.stop->step);
    EXPECT_TRUE(sameBits(a.stop->stepAngle, b.stop->stepAngle));
  }
  EXPECT_TRUE(sameExtreme(a.smallestTransmission, b.smallestTransmission));
  EXPECT_TRUE(sameExtreme(a.largestTransmission, b.largestTransmission));
  EXPECT_TRUE(sameExtreme(a.circuitSmallestTransmission, b.circuitSmallestTransmission));
  EXPECT_TRUE(sameExtreme(a.circuitLargestTransmission, b.circuitLargestTransmission));
  EXPECT_TRUE(sameBits(a.worstTransmissionDeviation, b.worstTransmissionDeviation));
  EXPECT_EQ(a.singularSteps, b.singularSteps);
  ASSERT_EQ(a.rockingFollowers.size(), b.rockingFollowers.size());
  for (std::size_t i = 0; i < a.rockingFollowers.size(); ++i) {
    const FollowerExtremes &x = a.rockingFollowers[i], &y = b.rockingFollowers[i];
    EXPECT_STREQ(x.link, y.link);
    EXPECT_TRUE(sameExtreme(x.smallest, y.smallest)) << x.link;
    EXPECT_TRUE(sameExtreme(x.largest, y.largest)) << x.link;
    EXPECT_TRUE(sameBits(x.swingDegrees, y.swingDegrees)) << x.link;
  }
}

// Each position as a line of its step and the bits of the values the tracking watches, so that
// the texts show every position once, in order, exactly as solved in turn.
void appendLines(const Position* p, std::size_t count, std::string& text) {
  for (std::size_t i = 0; i < count; ++i) {
    text += std::to_string(p[i].step);
    for (double v : {p[i].travel, p[i].transmissionAngle, p[i].crankAngle, p[i].couplerAngle,
                     p[i].rockerAngle}) {
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      text += ' ' + std::to_string(bits);
    }
    text += '\n';
  }
}

TEST(ChunkedMotion, GivesThePositionsAndSummaryOfTheMotionSolvedInTurn) {
  struct Case {
    const char* name;
    Linkage linkage;
    Driver driver;
    double step;
    bool throughLimits, wholeCircuit;
  };
  const Linkage crankRocker = fromLengths(4, 1, 4, 3, 30);
  const Linkage doubleRocker = fromLengths(3, 4, 1.2, 3.5, 80);
  const Linkage tripleRocker = fromLengths(4, 3, 3.5, 2.5, 60);  // not Grashof
  const Linkage parallelogram = fromLengths(4, 1.5, 4, 1.5, 50);
  // The rocker's direction crosses 180 degrees, so that its unwrapped direction leaves (-180,
  // 180] and a chunk that starts past it starts a turn away from its own direction.
  const Linkage rockerRoundTheBack = fromLengths(4, 1, 4, 3, 30, 80);
  const Case cases[] = {
      {"crank-rocker, crank, a whole turn", crankRocker, Driver::Crank, 0.01, true, true},
      {"crank-rocker, crank, backwards", crankRocker, Driver::Crank, -0.07, true, true},
      {"crank-rocker, coupler", crankRocker, Driver::Coupler, 0.004, false, false},
      {"crank-rocker, rocker, to its limit", crankRocker, Driver::Rocker, 0.003, false, false},
      {"crank-rocker, rocker, through its limits", crankRocker, Driver::Rocker, 0.011, true, true},
      {"double-rocker, crank, to its limit", doubleRocker, Driver::Crank, -0.002, false, false},
      {"double-rocker, crank, its whole circuit", doubleRocker, Driver::Crank, 0.02, true, true},
      {"triple-rocker, crank, its whole circuit", tripleRocker, Driver::Crank, 0.005, true, true},
      {"parallelogram, crank, singular twice", parallelogram, Driver::Crank, 0.01, true, false},
      {"rocker round the back, crank", rockerRoundTheBack, Driver::Crank, 0.003, true, true},
      {"a short run, one chunk", crankRocker, Driver::Crank, 1.5, false, false},
      {"a run of one position", crankRocker, Driver::Rocker, 500, false, false},
      {"the first chunks exactly", crankRocker, Driver::Crank, 360.0 / 1791, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Motion m;
    m.driver = c.driver;
    m.stepDegrees = c.step;
    m.throughLimits = c.throughLimits;
    m.wholeCircuit = c.wholeCircuit;
    m.speed = 1.3;
    m.acceleration = 0.4;
    ASSERT_FALSE(assemblyProblem(c.linkage, c.driver));
    const Facts f = linkageFacts(c.linkage, m);
    std::string inTurnText;
    const Summary inTurn =
        analyseMotion(c.linkage, f, m, [&](const Position& p) { appendLines(&p, 1, inTurnText); });
    for (const std::size_t workers : {0, 1, 3, 8}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      ChunkedRun run;
      run.workers = workers;
      run.text = appendLines;
      std::string text;
      bool onCallingThread = true;
      const std::thread::id caller = std::this_thread::get_id();
      run.handOn = [&](const std::string_view* texts, std::size_t count) {
        if (std::this_thread::get_id() != caller) onCallingThread = false;
        for (std::size_t i = 0; i < count; ++i) text += texts[i];
      };
      const Summary chunked = analyseMotionInChunks(c.linkage, f, m, run);
      EXPECT_TRUE(onCallingThread);
      ASSERT_EQ(text, inTurnText);
      expectSameSummary(chunked, inTurn);
    }
  }
}

// What the hand-on throws (the command's stop signal, a failed write) ends the run with it:
// nothing is handed on after it, and the threads are ended.
TEST(ChunkedMotion, AHandOnThatThrowsEndsTheRun) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30);
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 0.001;
  const Facts f = linkageFacts(k, m);
  for (const std::size_t workers : {0, 4}) {
    for (const int throwAt : {1, 2}) {
      ChunkedRun run;
      run.workers = workers;
      run.text = appendLines;
      int calls = 0;
      std::size_t lines = 0;
      run.handOn = [&](const std::string_view* texts, std::size_t count) {
        ++calls;
        for (std::size_t i = 0; i < count; ++i) {
          for (char ch : texts[i]) lines += ch == '\n';
        }
        if (calls == throwAt) throw std::runtime_error("stop");
      };
      EXPECT_THROW(analyseMotionInChunks(k, f, m, run), std::runtime_error);
      EXPECT_EQ(calls, throwAt);
      EXPECT_GT(lines, 0u);
      EXPECT_LT(lines, 360001u);
    }
  }
}

// A text that cannot be made (memory ran out in a worker) ends the run on the calling thread
// with its exception, after the chunks before it were handed on.
TEST(ChunkedMotion, AFailureInAWorkerIsThrownOnTheCallingThreadInOrder) {
  const Linkage k = fromLengths(4, 1, 4, 3, 30);
  Motion m;
  m.driver = Driver::Crank;
  m.stepDegrees = 0.001;
  const Facts f = linkageFacts(k, m);
  for (const std::size_t workers : {0, 4}) {
    ChunkedRun run;
    run.workers = workers;
    run.text = [](const Position* p, std::size_t count, std::string& text) {
      if (p[0].step > 100000) throw std::bad_alloc();
      appendLines(p, count, text);
    };
    std::int64_t lastStep = -1;
    run.handOn = [&](const std::string_view* texts, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::string_view t = texts[i];
        const std::size_t start = t.rfind('\n', t.size() - 2) + 1;
        lastStep = std::stoll(std::string(t.substr(start, t.find(' ', start) - start)));
      }
    };
    EXPECT_THROW(analyseMotionInChunks(k, f, m, run), std::bad_alloc);
    // The chunk before the one that failed was the last handed on: it holds step 100000.
    EXPECT_GE(lastStep, 100000);
    EXPECT_LT(lastStep, 100000 + 2048);
  }
}

}  // namespace
}  // namespace torvek::analysis
