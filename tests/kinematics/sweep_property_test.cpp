// Property test of the motion sweep: thousands of random linkages, from tiny to huge and
// degenerate, each swept with its table; every stored position must be an assembly of the
// linkage, every number finite, and every early end must come with the sweep's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "kinematics/linkage.h"
#include "kinematics/motion_sweep.h"
#include "kinematics/plot_extents.h"
#include "screen/console.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::ScriptedSurface;

// Tolerances. The unit of every one is the float epsilon (2^-23) times a length: L, the
// largest magnitude of any input coordinate and of the point being checked, or L and the
// distance r from a fixed pivot to C. Each stored quantity is a float rounded once, so the
// errors are a handful of half-epsilon roundings of numbers of size L.
constexpr double kEpsilon = FLT_EPSILON;

// Crank |A - A0| and coupler B - A (and P - A) are the first position's float links turned
// by a float cosine and sine and added to a float pivot: the link's own rounding, the
// rotation's and the stored coordinate's add up to about 4.1 for links up to 2 sqrt(2) L.
// Measured worst over the cases below: 1.6.
constexpr double kRigidLinkTolerance = 5;  // epsilon x L

// The rocker is met only through the closure equation, which works in squared lengths: the
// residual |B - B0|^2 - |b|^2 is the rounding of K1, K2 and K3 (each up to about 30 L^2, so
// about 15 each) and of the stored A and B. Measured worst: 15.5. In a length this is the
// residual over |B - B0| + |b|, so a rocker short against the linkage is known less
// precisely, by the condition number L / |b|.
constexpr double kSquaredRockerTolerance = 32;  // epsilon x L^2

// C is the meeting point of two lines, each taken through its pivot in a direction that the
// direction angle sets to the x axis when it is within 1e-6 radian of it (8.4 epsilon), plus
// the roundings of the intersection itself (measured: 4 without that rounding to the axis,
// 7.5 with it). From a pivot at distance r the line is then missed by r times that angle;
// for nearly parallel lines, C far away, this says only that C lies along both lines as seen
// from their pivots, which is all that such a C can be asked.
constexpr double kLineTolerance = 16;  // epsilon x (L + r)

// Below this scale nothing can leave the float range: the largest quantity, D ~ K1^2 with
// |K1| <= 32 L^2, fits while L < 7.6e8, and C, at most 1e20 times the ground length away when
// the lines are parallel, while L < 1e18. Beyond it "Overflow" is a fair answer.
constexpr double kOverflowFreeScale = 5e8;  // length

// Lines whose directions differ by less than this sine count as nearly parallel (reported).
constexpr double kNearlyParallelSine = 1e-3;

constexpr int kCaseCount = 3000;
constexpr std::uint32_t kSeed = 20240611u;
constexpr std::string_view kFailureMessage = "Linkage cannot be assembled for THETA= ";

struct Point {
  double x = 0, y = 0;
};

// The kinds of linkage, one in turn for each case.
enum class Kind {
  General,        // four points in a box of some size around a centre of the same size
  Offset,         // the same box far from (or near) the origin, whatever its size
  Coincident,     // two of the four pivots on top of each other: a link of zero length
  Collinear,      // all four pivots on one line
  ParallelLinks,  // crank and rocker parallel in the first position
  Grid,           // small whole multiples of the size: links along the axes
  NearAxis,       // the crank within 2e-6 radian of the x axis
  Count,
};

const char* kindName(Kind kind) {
  constexpr const char* kNames[] = {"general",        "offset", "coincident",   "collinear",
                                    "parallel links", "grid",   "near the axis"};
  return kNames[static_cast<int>(kind)];
}

struct GeneratedCase {
  Kind kind = Kind::General;
  LinkageData data;
  MotionRange range;
};

float asFloat(double value) {
  return static_cast<float>(value);
}

double logUniform(std::mt19937& rng, double lowExponent, double highExponent) {
  return std::pow(10.0, std::uniform_real_distribution<double>(lowExponent, highExponent)(rng));
}

GeneratedCase generateCase(std::mt19937& rng, int index) {
  std::uniform_real_distribution<double> unit(-1, 1);
  GeneratedCase c;
  c.kind = static_cast<Kind>(index % static_cast<int>(Kind::Count));
  double size = logUniform(rng, -6, 6);
  double offset = c.kind == Kind::Offset ? logUniform(rng, -6, 6) : size;
  if (index % 64 == 63) {  // a few near the end of the float range
    size = logUniform(rng, 9, 15);
    offset = 1e15;
  }
  const Point centre{offset * unit(rng), offset * unit(rng)};
  auto pick = [&] { return Point{centre.x + size * unit(rng), centre.y + size * unit(rng)}; };
  Point a0 = pick(), a1 = pick(), b0 = pick(), b1 = pick(), p1 = pick();

  switch (c.kind) {
    case Kind::Coincident: {
      Point* const pairs[6][2] = {{&a1, &a0}, {&b1, &b0}, {&b0, &a0},
                                  {&b1, &a1}, {&b0, &a1}, {&b1, &a0}};
      const auto pair = pairs[rng() % 6];
      *pair[0] = *pair[1];
      break;
    }
    case Kind::Collinear: {
      const double direction = (rng() % 4 == 0) ? 0 : 3.14159 * unit(rng);
      for (Point* p : {&a0, &a1, &b0, &b1}) {
        const double t = size * unit(rng);
        *p = {centre.x + t * std::cos(direction), centre.y + t * std::sin(direction)};
      }
      break;
    }
    case Kind::ParallelLinks: {
      const double lambda = 2 * unit(rng);
      b1 = {b0.x + lambda * (a1.x - a0.x), b0.y + lambda * (a1.y - a0.y)};
      break;
    }
    case Kind::Grid: {
      std::uniform_int_distribution<int> whole(-4, 4);
      for (Point* p : {&a0, &a1, &b0, &b1, &p1}) *p = {size * whole(rng), size * whole(rng)};
      break;
    }
    case Kind::NearAxis: {
      const double angle = 2e-6 * unit(rng), length = size * (1 + unit(rng));
      a1 = {a0.x + length * std::cos(angle), a0.y + length * std::sin(angle)};
      break;
    }
    default:
      break;
  }
  LinkageData& d = c.data;
  d.A0x = asFloat(a0.x), d.A0y = asFloat(a0.y), d.A1x = asFloat(a1.x), d.A1y = asFloat(a1.y);
  d.B0x = asFloat(b0.x), d.B0y = asFloat(b0.y), d.B1x = asFloat(b1.x), d.B1y = asFloat(b1.y);
  d.P1x = asFloat(p1.x), d.P1y = asFloat(p1.y);
  d.couplerCurveAnswer = rng() % 2 ? "Y" : "N";
  d.centrodeAnswer = rng() % 2 ? "Y" : "N";

  // Half the sweeps take the whole turn in steps of 30; the others up to 24 steps of a
  // random increment either way, so that some tables pause.
  if (rng() % 2) {
    c.range = {360, 30};
  } else {
    const double increment = std::uniform_real_distribution<double>(0.5, 30)(rng);
    const int steps = 1 + static_cast<int>(rng() % 24);
    c.range = {asFloat(increment * steps + increment / 2),
               asFloat(rng() % 2 ? increment : -increment)};
  }
  return c;
}

double largestMagnitude(std::initializer_list<float> values) {
  double largest = 0;
  for (float v : values) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  return largest;
}

double inputScale(const LinkageData& d) {
  return largestMagnitude({d.A0x, d.A0y, d.A1x, d.A1y, d.B0x, d.B0y, d.B1x, d.B1y});
}

double distance(double x0, double y0, double x1, double y1) {
  return std::hypot(x1 - x0, y1 - y0);
}

// The regimes the cases reached, and the worst errors seen.
struct Tally {
  int completed = 0, stopped = 0, overflows = 0, stoppedAtFirstStep = 0;
  int tablesCounted = 0;  // sweeps whose every number fits its field, so rows can be counted
  std::int64_t positions = 0, nearlyParallel = 0, undefinedLines = 0;
  // The worst errors, in the units of their tolerances (epsilon x L and so on).
  double worstRigid = 0, worstRocker = 0, worstLine = 0;
};

// One stored position against the linkage: crank and coupler rigid and turned by THETA,
// the rocker's length kept, P carried with the coupler, C on the crank and rocker lines.
void checkPosition(const LinkageData& d, std::int64_t k, const LinkagePosition& p, float theta,
                   Tally& tally) {
  ++tally.positions;
  const bool withPoint = answerIsYes(d.couplerCurveAnswer);
  const double scale = std::max(inputScale(d), largestMagnitude({p.AX, p.AY, p.BX, p.BY}));
  const double rigid = kRigidLinkTolerance * kEpsilon * scale;
  const double ct = std::cos(static_cast<double>(theta)), st = std::sin(static_cast<double>(theta));

  const double crankError =
      std::fabs(distance(d.A0x, d.A0y, p.AX, p.AY) - distance(d.A0x, d.A0y, d.A1x, d.A1y));
  EXPECT_LE(crankError, rigid) << "position " << k << ": crank length";

  // B - A equals the first coupler turned by THETA: its length and its direction at once.
  const double cx = static_cast<double>(d.B1x) - d.A1x, cy = static_cast<double>(d.B1y) - d.A1y;
  const double couplerError = std::hypot(static_cast<double>(p.BX) - p.AX - (cx * ct - cy * st),
                                         static_cast<double>(p.BY) - p.AY - (cx * st + cy * ct));
  EXPECT_LE(couplerError, rigid) << "position " << k << ": coupler turned by THETA";
  tally.worstRigid =
      std::max(tally.worstRigid, std::max(crankError, couplerError) / (kEpsilon * scale));

  if (withPoint) {
    const double pointScale = std::max({scale, largestMagnitude({d.P1x, d.P1y, p.PX, p.PY})});
    const double ox = static_cast<double>(d.P1x) - d.A1x, oy = static_cast<double>(d.P1y) - d.A1y;
    const double pointError = std::hypot(static_cast<double>(p.PX) - p.AX - (ox * ct - oy * st),
                                         static_cast<double>(p.PY) - p.AY - (ox * st + oy * ct));
    EXPECT_LE(pointError, kRigidLinkTolerance * kEpsilon * pointScale)
        << "position " << k << ": coupler point";
  }

  const double rocker = distance(d.B0x, d.B0y, d.B1x, d.B1y);
  const double rockerNow = distance(d.B0x, d.B0y, p.BX, p.BY);
  const double squaredResidual = std::fabs(rockerNow * rockerNow - rocker * rocker);
  const double squaredTolerance = kSquaredRockerTolerance * kEpsilon * scale * scale;
  EXPECT_LE(squaredResidual, squaredTolerance)
      << "position " << k << ": rocker " << rocker << " became " << rockerNow
      << " (length tolerance " << squaredTolerance / (rocker + rockerNow) << ")";
  tally.worstRocker = std::max(tally.worstRocker, squaredResidual / (kEpsilon * scale * scale));

  // C on both lines, as seen from each pivot. A moving pivot on its fixed pivot leaves the
  // line undefined.
  const double crankX = static_cast<double>(p.AX) - d.A0x,
               crankY = static_cast<double>(p.AY) - d.A0y;
  const double rockerX = static_cast<double>(p.BX) - d.B0x,
               rockerY = static_cast<double>(p.BY) - d.B0y;
  const double crankLength = std::hypot(crankX, crankY),
               rockerLength = std::hypot(rockerX, rockerY);
  if (crankLength == 0 || rockerLength == 0) {
    ++tally.undefinedLines;
    return;
  }
  const double sine = (crankX * rockerY - crankY * rockerX) / (crankLength * rockerLength);
  if (std::fabs(sine) < kNearlyParallelSine) ++tally.nearlyParallel;
  struct Line {
    float pivotX, pivotY;
    double dx, dy, length;
    const char* name;
  };
  for (const Line& line : {Line{d.A0x, d.A0y, crankX, crankY, crankLength, "crank line"},
                           Line{d.B0x, d.B0y, rockerX, rockerY, rockerLength, "rocker line"}}) {
    const double fromPivotX = static_cast<double>(p.CX) - line.pivotX;
    const double fromPivotY = static_cast<double>(p.CY) - line.pivotY;
    const double offLine = std::fabs(fromPivotX * line.dy - fromPivotY * line.dx) / line.length;
    const double tolerance =
        kLineTolerance * kEpsilon * (scale + std::hypot(fromPivotX, fromPivotY));
    EXPECT_LE(offLine, tolerance) << "position " << k << ": C off the " << line.name << " (sine "
                                  << sine << ")";
    tally.worstLine = std::max(tally.worstLine, offLine * kLineTolerance / tolerance);
  }
}

std::vector<std::string> transcriptLines(const std::string& transcript) {
  std::vector<std::string> lines(1);
  for (char ch : transcript) {
    if (ch == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += ch;
    }
  }
  return lines;
}

bool showsInfinityOrNan(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos;
}

// Three digit places, one of them taken by a minus sign: such a value prints in its field.
bool fitsTheField(float value) {
  return value > -99.99f && value < 999.99f;
}

// The end of the sweep and its table: Completed with all N rows, or Stopped with the message
// as the last thing printed, and nowhere an infinity or NaN.
void checkSweepEnd(const GeneratedCase& c, SweepResult result, const PositionStore& store,
                   const PlotExtents& extents, const std::string& transcript, Tally& tally) {
  const double steps = std::floor(std::fabs(static_cast<double>(c.range.displacementAngle) /
                                            static_cast<double>(c.range.angleIncrement))) +
                       1;
  EXPECT_FALSE(showsInfinityOrNan(transcript)) << transcript;
  for (float bound : {extents.xMin, extents.xMax, extents.yMin, extents.yMax}) {
    EXPECT_TRUE(std::isfinite(bound)) << "plot extents";
  }

  const std::vector<std::string> lines = transcriptLines(transcript);
  const auto message = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind(kFailureMessage, 0) == 0;
  });
  if (result == SweepResult::Completed) {
    ++tally.completed;
    EXPECT_EQ(static_cast<double>(store.positionCount), steps);
    EXPECT_EQ(message, lines.end()) << "a completed sweep printed the failure message";
  } else {
    ++tally.stopped;
    if (store.positionCount == 0) ++tally.stoppedAtFirstStep;
    EXPECT_LT(static_cast<double>(store.positionCount), steps);
    ASSERT_NE(message, lines.end()) << "a stopped sweep ended silently:\n" << transcript;
    EXPECT_EQ(message->substr(message->size() - 8), " degrees");
    // The message, between blank lines, is the last of the table.
    EXPECT_EQ(lines.end() - message, 3);
    EXPECT_EQ(*(message - 1), "");
  }
  ASSERT_GE(static_cast<std::int64_t>(store.positions.size()), store.positionCount);

  // When every number fits its field, each row is one line and the rows can be counted.
  bool allFit = true;
  const float dTheta = c.range.angleIncrement * kDegree;
  for (std::int64_t k = 1; k <= store.positionCount; ++k) {
    const LinkagePosition& p = store.at(k);
    allFit = allFit && fitsTheField(static_cast<float>(k - 1) * dTheta / kDegree);
    for (float v : {p.AX, p.AY, p.BX, p.BY, p.CX, p.CY}) allFit = allFit && fitsTheField(v);
    if (answerIsYes(c.data.couplerCurveAnswer)) {
      allFit = allFit && fitsTheField(p.PX) && fitsTheField(p.PY);
    }
  }
  if (!allFit) return;
  ++tally.tablesCounted;
  constexpr std::size_t kHeaderLines = 4;
  std::int64_t rows = 0;
  for (auto line = lines.begin() + kHeaderLines; line != lines.end() && line != message; ++line) {
    if (line->empty() || line->rfind("Press ENTER", 0) == 0) continue;
    EXPECT_EQ(line->size(), 72u) << *line;
    ++rows;
  }
  EXPECT_EQ(rows, store.positionCount);
}

TEST(SweepProperty, RandomLinkagesKeepTheirLinksAndNeverStopSilently) {
  std::mt19937 rng(kSeed);
  Tally tally;
  // One console for all the sweeps, set afresh before each to one of the two graphics modes
  // the program runs its table in: a new screen per sweep would cost more than the sweep.
  ScriptedSurface surface;
  Console console{surface};
  for (int index = 0; index < kCaseCount; ++index) {
    const GeneratedCase c = generateCase(rng, index);
    const LinkageData& d = c.data;
    SCOPED_TRACE(::testing::Message()
                 << "case " << index << " (" << kindName(c.kind) << "): A0 (" << d.A0x << ", "
                 << d.A0y << ") A1 (" << d.A1x << ", " << d.A1y << ") B0 (" << d.B0x << ", "
                 << d.B0y << ") B1 (" << d.B1x << ", " << d.B1y << ") range "
                 << c.range.displacementAngle << " / " << c.range.angleIncrement);

    console.state = ConsoleState{};
    setScreenMode(console, index % 2 == 0 ? 9 : 12);
    surface.transcript.clear();
    for (int pause = 0; pause < 2; ++pause) surface.type("\n");  // at most 25 rows
    PositionStore store;
    PlotExtents extents;
    resetPlotExtents(extents, d);
    SweepResult result = SweepResult::Completed;
    try {
      result = runMotionSweep(console, d, c.range, store, extents);
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, "Overflow");
      EXPECT_GT(inputScale(d), kOverflowFreeScale) << "a fatal stop for ordinary coordinates";
      ++tally.overflows;
      continue;
    }
    checkSweepEnd(c, result, store, extents, surface.transcript, tally);

    const float dTheta = c.range.angleIncrement * kDegree;
    for (std::int64_t k = 1; k <= store.positionCount; ++k) {
      const LinkagePosition& p = store.at(k);
      for (float v : {p.AX, p.AY, p.BX, p.BY, p.CX, p.CY, p.PX, p.PY}) {
        ASSERT_TRUE(std::isfinite(v)) << "position " << k << ": a stored value is not finite";
      }
      // THETA of step k as the sweep forms it: k - 1 float steps of the increment in radians.
      checkPosition(d, k, p, static_cast<float>(k - 1) * dTheta, tally);
    }
    if (::testing::Test::HasFailure()) break;  // the first failing case is enough to read
  }

  std::printf(
      "%d linkages: %d completed, %d stopped (%d at the first step), %d Overflow; %lld positions "
      "checked, %lld with nearly parallel crank and rocker, %lld with a line undefined; rows "
      "counted in %d tables; worst errors: rigid links %.2f (tolerance %.0f), rocker %.2f "
      "(%.0f), C %.2f (%.0f)\n",
      kCaseCount, tally.completed, tally.stopped, tally.stoppedAtFirstStep, tally.overflows,
      static_cast<long long>(tally.positions), static_cast<long long>(tally.nearlyParallel),
      static_cast<long long>(tally.undefinedLines), tally.tablesCounted, tally.worstRigid,
      kRigidLinkTolerance, tally.worstRocker, kSquaredRockerTolerance, tally.worstLine,
      kLineTolerance);
  if (::testing::Test::HasFailure()) return;

  // The generator reaches every regime it is meant to.
  EXPECT_GT(tally.completed, kCaseCount / 5);
  EXPECT_GT(tally.stopped, kCaseCount / 5);
  EXPECT_GT(tally.stoppedAtFirstStep, 0);
  EXPECT_GT(tally.overflows, 0);
  EXPECT_GT(tally.positions, 10 * kCaseCount / 2);
  EXPECT_GT(tally.nearlyParallel, 0);
  EXPECT_GT(tally.tablesCounted, kCaseCount / 10);
}

}  // namespace
}  // namespace torvek
