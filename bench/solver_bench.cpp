// solvePosition in positions per second, beside a plain double solver of the same closure
// equation (written here for comparison only), and the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench_support.h"
#include "kinematics/position_solution.h"
#include "base/numbers.h"

namespace torvek::bench {
namespace {

constexpr int kStepsPerTurn = 360;  // one solve per degree of a whole turn of the coupler

// The reference: the same closure equation in double throughout, nothing rounded to float.
//   w = R(theta) c + g,  K1 = 2 a.w,  K2 = 2 a x w,  K3 = |w|^2 + |a|^2 - |b|^2,
//   t = tan(phi / 2) = (-K2 -/+ sqrt(K1^2 + K2^2 - K3^2)) / (K3 - K1).
struct ReferenceLinks {
  double gx, gy, ax, ay, cx, cy, bx, by;
  double a0x, a0y;
};

struct ReferenceSolution {
  bool assembled = false;
  double crankAngle = 0, AX = 0, AY = 0, BX = 0, BY = 0;
};

ReferenceLinks referenceLinks(const LinkageData& d) {
  return {double(d.A0x) - d.B0x,
          double(d.A0y) - d.B0y,
          double(d.A1x) - d.A0x,
          double(d.A1y) - d.A0y,
          double(d.B1x) - d.A1x,
          double(d.B1y) - d.A1y,
          double(d.B1x) - d.B0x,
          double(d.B1y) - d.B0y,
          d.A0x,
          d.A0y};
}

ReferenceSolution solveReference(double theta, const ReferenceLinks& l, double& previous) {
  constexpr double kDegreeFactor = kDegree;
  const double ct = std::cos(theta), st = std::sin(theta);
  const double u = l.cx * ct - l.cy * st;
  const double v = l.cx * st + l.cy * ct;
  const double wx = u + l.gx, wy = v + l.gy;
  const double k1 = 2 * (l.ax * wx + l.ay * wy);
  const double k2 = 2 * (l.ax * wy - l.ay * wx);
  const double k3 = wx * wx + wy * wy + l.ax * l.ax + l.ay * l.ay - l.bx * l.bx - l.by * l.by;
  const double d = k1 * k1 + k2 * k2 - k3 * k3;
  ReferenceSolution s;
  if (!(d > 0)) return s;
  double den = k3 - k1;
  if (std::fabs(den) < 1e-20) den = 1e-20;
  const double root = std::sqrt(d);
  const double phi1 = 2 * std::atan((-k2 - root) / den) / kDegreeFactor;
  const double phi2 = 2 * std::atan((-k2 + root) / den) / kDegreeFactor;
  const double phi = std::fabs(phi2 - previous) < std::fabs(phi1 - previous) ? phi2 : phi1;
  previous = phi;
  const double cp = std::cos(phi * kDegreeFactor), sp = std::sin(phi * kDegreeFactor);
  s.assembled = true;
  s.crankAngle = phi;
  s.AX = l.ax * cp - l.ay * sp + l.a0x;
  s.AY = l.ax * sp + l.ay * cp + l.a0y;
  s.BX = u + s.AX;
  s.BY = v + s.AY;
  return s;
}

// The angles of one turn as a sweep forms them: (step - 1) * dTheta, each rounded to a float.
struct Turn {
  float thetas[kStepsPerTurn];
  Turn() {
    const float dTheta = storeFloat(wide(360.0f / kStepsPerTurn) * wide(kDegree));
    for (int i = 0; i < kStepsPerTurn; ++i) thetas[i] = storeFloat(i * wide(dTheta));
  }
};

void solveTurn(const Turn& turn, const LinkageData& data, const LinkVectors& links) {
  float previous = 0;
  for (float theta : turn.thetas) {
    PositionSolution s = solvePosition(theta, data, links, previous);
    benchmark::DoNotOptimize(s);
  }
}

void solveTurnReference(const Turn& turn, const ReferenceLinks& links) {
  double previous = 0;
  for (float theta : turn.thetas) {
    ReferenceSolution s = solveReference(theta, links, previous);
    benchmark::DoNotOptimize(s);
  }
}

void countPositions(benchmark::State& state) {
  const auto positions = static_cast<double>(state.iterations()) * kStepsPerTurn;
  state.SetItemsProcessed(static_cast<std::int64_t>(positions));
  state.counters["positions/s"] = benchmark::Counter(positions, benchmark::Counter::kIsRate);
}

void BM_SolvePosition(benchmark::State& state) {
  const LinkageData data = turningCoupler();
  const LinkVectors links = prepareLinkVectors(data);
  const Turn turn;
  for (auto _ : state) solveTurn(turn, data, links);
  countPositions(state);
}
BENCHMARK(BM_SolvePosition);

void BM_SolvePositionDoubleReference(benchmark::State& state) {
  const ReferenceLinks links = referenceLinks(turningCoupler());
  const Turn turn;
  for (auto _ : state) solveTurnReference(turn, links);
  countPositions(state);
}
BENCHMARK(BM_SolvePositionDoubleReference);

// Both solvers turn by turn in the same loop; the counter is solvePosition's time over the
// reference's (the reported time is solvePosition's alone).
void BM_SolvePositionOverDoubleRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const LinkageData data = turningCoupler();
  const LinkVectors links = prepareLinkVectors(data);
  const ReferenceLinks reference = referenceLinks(data);
  const Turn turn;
  Clock::duration solverTime{}, referenceTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    solveTurn(turn, data, links);
    const auto middle = Clock::now();
    solveTurnReference(turn, reference);
    const auto end = Clock::now();
    solverTime += middle - start;
    referenceTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(solverTime) / std::chrono::duration<double>(referenceTime);
}
BENCHMARK(BM_SolvePositionOverDoubleRatio)->UseManualTime();

}  // namespace
}  // namespace torvek::bench

BENCHMARK_MAIN();
