// The solver's and the instant centre's stored floats against the plain extended evaluation of
// every formula: they find most of them in double and check the rounding, and must store
// exactly the same floats (and stop at the same overflows) for linkages of every kind and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "kinematics/instant_centre.h"
#include "kinematics/position_solution.h"
#include "kinematics/settled_rounding.h"

namespace torvek {
namespace {

// The solver as every formula reads, each evaluated in extended and rounded once; the same
// branch rule (the short way round the circle, a tie keeping the first root).
Extended halfAngleTangent(float r, float rOther, float k1, float k3, float den) {
  if (std::fabs(r) < std::fabs(rOther) &&
      ext::fabs(wide(den)) < kCancellationRatio * ext::fabs(wide(rOther))) {
    return (wide(k1) + wide(k3)) / wide(rOther);
  }
  return wide(r) / wide(den);
}

Extended shortWayRound(float difference) {
  Extended d = wide(difference);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

PositionSolution solveInExtended(float theta, const LinkageData& data, const LinkVectors& links,
                                 float& previousCrankAngle) {
  const Extended gx = wide(links.groundVector.x), gy = wide(links.groundVector.y);
  const Extended ax = wide(links.crankVector.x), ay = wide(links.crankVector.y);
  const Extended cx = wide(links.couplerVector.x), cy = wide(links.couplerVector.y);
  const Extended bx = wide(links.rockerVector.x), by = wide(links.rockerVector.y);
  PositionSolution solution;
  const float cosTheta = storeFloat(ext::cos(wide(theta)));
  const float sinTheta = storeFloat(ext::sin(wide(theta)));
  const Extended ct = wide(cosTheta), st = wide(sinTheta);
  const Extended u = wide(storeFloat(cx * ct - cy * st));
  const Extended v = wide(storeFloat(cx * st + cy * ct));
  const float k1 = storeFloat(2 * u * ax + 2 * ax * gx + 2 * v * ay + 2 * ay * gy);
  const float k2 = storeFloat(-2 * u * ay - 2 * ay * gx + 2 * v * ax + 2 * ax * gy);
  const float s = storeFloat(u * u + v * v + ax * ax + ay * ay + gx * gx + gy * gy);
  const float k3 = storeFloat((2 * u * gx + wide(s)) + ((2 * v * gy - bx * bx) - by * by));
  const float d = storeFloat(wide(k1) * wide(k1) + (wide(k2) * wide(k2) - wide(k3) * wide(k3)));
  if (!(d > 0)) return solution;
  float den = storeFloat(wide(k3) - wide(k1));
  if (std::fabs(den) < kTinyDenominator) den = kTinyDenominator;
  const Extended rootD = ext::sqrt(wide(d));
  const float r1 = storeFloat(-wide(k2) - rootD);
  const float r2 = storeFloat(-wide(k2) + rootD);
  const float psi1 = storeFloat(ext::atan(halfAngleTangent(r1, r2, k1, k3, den)));
  const float phi1 = storeFloat(2 * wide(psi1) / wide(kDegree));
  const float psi2 = storeFloat(ext::atan(halfAngleTangent(r2, r1, k1, k3, den)));
  const float phi2 = storeFloat(2 * wide(psi2) / wide(kDegree));
  const Extended d1 = shortWayRound(storeFloat(wide(phi1) - wide(previousCrankAngle)));
  const Extended d2 = shortWayRound(storeFloat(wide(phi2) - wide(previousCrankAngle)));
  const float phi = ext::fabs(d2) < ext::fabs(d1) ? phi2 : phi1;
  previousCrankAngle = phi;
  const Extended phiRadians = wide(phi) * wide(kDegree);
  const Extended cp = wide(storeFloat(ext::cos(phiRadians)));
  const Extended sp = wide(storeFloat(ext::sin(phiRadians)));
  solution.assembled = true;
  solution.crankAngle = phi;
  solution.AX = storeFloat(ax * cp - ay * sp + wide(data.A0x));
  solution.AY = storeFloat(ax * sp + ay * cp + wide(data.A0y));
  solution.BX = storeFloat(cx * ct - cy * st + wide(solution.AX));
  solution.BY = storeFloat(cx * st + cy * ct + wide(solution.AY));
  solution.cosTheta = cosTheta;
  solution.sinTheta = sinTheta;
  return solution;
}

// The instant centre as its formulas read, each in extended.
float directionInExtended(float x, float y) {
  const float safeX = std::fabs(x) < kTinyDenominator ? kTinyDenominator : x;
  const float q = storeFloat(wide(y) / wide(safeX));
  float a = storeFloat(ext::atan(wide(q)));
  if (std::fabs(a) < kAxisTolerance) return 0;
  const float pi = storeFloat(4 * ext::atan(Extended{1}));
  if (x > 0 && y < 0) a = storeFloat(2 * wide(pi) + wide(a));
  if (x < 0 && y > 0) a = storeFloat(wide(a) + wide(pi));
  if (x < 0 && y < 0) a = storeFloat(wide(a) + wide(pi));
  return a;
}

PlanePoint centreInExtended(const LinkageData& d, const PositionSolution& s) {
  const float alpha = directionInExtended(storeFloat(wide(s.AX) - wide(d.A0x)),
                                          storeFloat(wide(s.AY) - wide(d.A0y)));
  const float cosAlpha = storeFloat(ext::cos(wide(alpha)));
  const float sinAlpha = storeFloat(ext::sin(wide(alpha)));
  const float beta = directionInExtended(storeFloat(wide(s.BX) - wide(d.B0x)),
                                         storeFloat(wide(s.BY) - wide(d.B0y)));
  const float cosBeta = storeFloat(ext::cos(wide(beta)));
  const float sinBeta = storeFloat(ext::sin(wide(beta)));
  const float num = storeFloat((wide(d.B0y) - wide(d.A0y)) * wide(cosBeta) -
                               (wide(d.B0x) - wide(d.A0x)) * wide(sinBeta));
  float den = storeFloat(wide(sinAlpha) * wide(cosBeta) - wide(cosAlpha) * wide(sinBeta));
  if (den == 0) den = kTinyDenominator;
  const float t = storeFloat(wide(num) / wide(den));
  return {storeFloat(wide(cosAlpha) * wide(t) + wide(d.A0x)),
          storeFloat(wide(sinAlpha) * wide(t) + wide(d.A0y))};
}

template <typename Centre>
std::optional<PlanePoint> centreOf(Centre centre, const LinkageData& d, const PositionSolution& s) {
  try {
    return centre(d, s);
  } catch (const FatalError&) {
    return std::nullopt;
  }
}

// Bit for bit, so that a zero's sign counts too.
bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult same(const std::optional<PositionSolution>& a,
                                const std::optional<PositionSolution>& b) {
  if (a.has_value() != b.has_value()) return ::testing::AssertionFailure() << "one stopped";
  if (!a) return ::testing::AssertionSuccess();
  const float fa[] = {a->crankAngle, a->AX, a->AY, a->BX, a->BY, a->cosTheta, a->sinTheta};
  const float fb[] = {b->crankAngle, b->AX, b->AY, b->BX, b->BY, b->cosTheta, b->sinTheta};
  if (a->assembled != b->assembled) return ::testing::AssertionFailure() << "assembly differs";
  if (!a->assembled) return ::testing::AssertionSuccess();
  for (int i = 0; i < 7; ++i) {
    if (!sameFloat(fa[i], fb[i])) {
      return ::testing::AssertionFailure()
             << "field " << i << ": " << fa[i] << " against " << fb[i];
    }
  }
  return ::testing::AssertionSuccess();
}

template <typename Solver>
std::optional<PositionSolution> solved(Solver solver, float theta, const LinkageData& data,
                                       const LinkVectors& links, float& previous) {
  try {
    return solver(theta, data, links, previous);
  } catch (const FatalError&) {
    return std::nullopt;  // the overflow stop
  }
}

// Linkages of whole numbers (exact zeros, ties and half turns), of random reals at several
// scales, and some beyond the float range's square root, each swept through a turn and a half
// in steps of 0.7 degrees as a sweep forms its angles; the solvers carry their own last crank
// angles, as a sweep does.
TEST(SolverRounding, StoresTheFloatsOfThePlainExtendedFormulas) {
  std::mt19937 random(4711);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> whole(-5, 5);
  const float scales[] = {1, 1e-3f, 37, 1e5f, 3e18f};
  long compared = 0;
  for (int linkageIndex = 0; linkageIndex < 600; ++linkageIndex) {
    float coordinates[8];
    const int kind = linkageIndex % 6;
    for (float& c : coordinates) {
      c = kind == 0 ? static_cast<float>(whole(random))
                    : unit(random) * 10 * scales[(kind - 1) % 5];
    }
    LinkageData data;
    data.A0x = coordinates[0], data.A0y = coordinates[1], data.A1x = coordinates[2];
    data.A1y = coordinates[3], data.B0x = coordinates[4], data.B0y = coordinates[5];
    data.B1x = coordinates[6], data.B1y = coordinates[7];
    LinkVectors links;
    try {
      links = prepareLinkVectors(data);
    } catch (const FatalError&) {
      continue;
    }
    const float dTheta = storeFloat(wide(0.7f) * wide(kDegree));
    float previous = 0, previousInExtended = 0;
    for (int step = 0; step < 772; ++step) {
      const float theta = storeFloat(static_cast<Extended>(step) * wide(dTheta));
      const auto fast = solved(solvePosition, theta, data, links, previous);
      const auto plain = solved(solveInExtended, theta, data, links, previousInExtended);
      ASSERT_TRUE(same(fast, plain)) << "linkage " << linkageIndex << ", step " << step;
      ++compared;
      if (!fast) break;
      if (!fast->assembled) continue;
      const auto centre = centreOf(instantCentre, data, *fast);
      const auto centreExpected = centreOf(centreInExtended, data, *fast);
      ASSERT_EQ(centre.has_value(), centreExpected.has_value()) << "linkage " << linkageIndex;
      if (centre) {
        ASSERT_TRUE(sameFloat(centre->x, centreExpected->x) &&
                    sameFloat(centre->y, centreExpected->y))
            << "centre of linkage " << linkageIndex << ", step " << step << ": " << centre->x
            << ", " << centre->y << " against " << centreExpected->x << ", " << centreExpected->y;
      }
    }
  }
  EXPECT_GT(compared, 200000);
}

// A sum found in double is taken as it is only when no addition rounded; a sum that lost a
// term, or one whose loss only one of the two differences shows, goes to the extended formula,
// which here keeps what the double lost and so rounds the other way from a tie.
TEST(SolverRounding, SumsStoreTheFloatOfTheExtendedSum) {
  struct Case {
    double a, b, c;
    float expected;
  };
  const Case cases[] = {
      {1, 0x1p-24, 0, 1},                       // exactly half way: to even
      {1, 0x3p-24, 0, 1 + 0x1p-22f},            // half way the other way
      {1, 0x1p-24, 0x1p-60, 1 + 0x1p-23f},      // the double loses 2^-60, extended keeps it
      {0x1p-60, 1 + 0x1p-24, 0, 1 + 0x1p-23f},  // the small one first: only s - b shows it
      {1 + 0x1p-24, 0x1p-60, 0, 1 + 0x1p-23f},
      {3, -3, 0x1p-30, 0x1p-30f},  // cancelled to a small exact remainder
      {3, 0x1p-24, -3, 0x1p-24f},
      {0x1p100, 1, -0x1p100, 0},  // a zero: the extended sum says which
  };
  for (const Case& c : cases) {
    const float sum =
        storeSum({c.a, c.b, c.c}, [&] { return Extended{c.a} + Extended{c.b} + Extended{c.c}; });
    EXPECT_TRUE(sameFloat(sum, storeFloat(Extended{c.a} + Extended{c.b} + Extended{c.c})))
        << c.a << " + " << c.b << " + " << c.c;
    EXPECT_TRUE(sameFloat(sum, c.expected)) << c.a << " + " << c.b << " + " << c.c;
  }
}

// The direction's cosine and sine, found from its quotient, against the extended functions of
// its angle: vectors in every quadrant and at every scale, near the axes and the diagonals,
// with whole-numbered ones (exact zeros and quotients of one), bit for bit.
TEST(SolverRounding, DirectionCosineAndSineAreThoseOfTheExtendedFunctions) {
  std::mt19937 random(1913);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> whole(-6, 6);
  std::uniform_real_distribution<float> exponent(-30, 30);
  std::vector<std::pair<float, float>> vectors = {
      {0, 1},       {0, -1},     {1e-21f, 2}, {-1e-21f, -1}, {1, 1e-7f}, {-1, 1e-7f},
      {-1, -1e-7f}, {1, -2e-6f}, {-3, 0},     {3, 0},        {0, 0},     {-0.0f, 2},
      {1, 1},       {-1, 1},     {-1, -1},    {1, -1}};
  for (int i = 0; i < 200000; ++i) {
    switch (i % 4) {
      case 0:
        vectors.emplace_back(static_cast<float>(whole(random)), static_cast<float>(whole(random)));
        break;
      case 1:
        vectors.emplace_back(unit(random), unit(random));
        break;
      case 2: {  // close to an axis, either way
        const float x = unit(random), small = unit(random) * std::pow(10.0f, -exponent(random) / 5);
        vectors.emplace_back(i % 8 < 4 ? x : small, i % 8 < 4 ? small : x);
        break;
      }
      default:
        vectors.emplace_back(unit(random) * std::pow(10.0f, exponent(random)),
                             unit(random) * std::pow(10.0f, exponent(random)));
    }
  }
  for (const auto& [x, y] : vectors) {
    float angle = 0;
    try {
      angle = directionInExtended(x, y);
    } catch (const FatalError&) {
      EXPECT_THROW(direction(x, y), FatalError) << x << ", " << y;
      continue;
    }
    const Direction d = direction(x, y);
    ASSERT_TRUE(sameFloat(d.angle, angle)) << x << ", " << y;
    ASSERT_TRUE(sameFloat(d.cosine, storeFloat(ext::cos(wide(angle))))) << x << ", " << y;
    ASSERT_TRUE(sameFloat(d.sine, storeFloat(ext::sin(wide(angle))))) << x << ", " << y;
  }
}

}  // namespace
}  // namespace torvek
