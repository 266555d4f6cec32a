// The shared fixtures of the benchmarks.
#include "bench_support.h"

#include <cmath>
#include <stdexcept>

#include "base/numbers.h"
#include "kinematics/motion_sweep.h"
#include "kinematics/plot_extents.h"
#include "platform/key_script.h"

namespace torvek::bench {

namespace {

// Builds what the benchmarks run on: one fixed linkage, key input, a headless console and the
// positions of a finished sweep. These chain together: the range sets how many keys are queued,
// the console reads them, and the sweep run on it fills the store and extents. Beside them is a
// separate solver in double precision, whose caller carries the crank angle from call to call.
constexpr std::int64_t kRowsPerPause = 16;

}  // namespace

LinkageData turningCoupler() {
  return LinkageData{.A0x = 0,
                     .A0y = 0,
                     .A1x = 0,
                     .A1y = 3,
                     .B0x = 4,
                     .B0y = 0,
                     .B1x = 1,
                     .B1y = 3,
                     .P1x = 0,
                     .P1y = 0,
                     .couplerCurveAnswer = "N",
                     .centrodeAnswer = "N"};
}

std::string defaultSessionScript() {
  return readKeyScript(TORVEK_BENCH_DIR "/default-session.keys");
}

MotionRange motionRange(float displacementAngle, float angleIncrement) {
  MotionRange range;
  range.displacementAngle = displacementAngle;
  range.angleIncrement = angleIncrement;
  return range;
}

std::vector<Key> sweepKeys(const MotionRange& range) {
  // The division drops the remainder: 37 steps give 37 / 16 + 1 = 3 keys.
  const auto steps = static_cast<std::int64_t>(sweepStepCount(range));
  return std::vector<Key>(static_cast<std::size_t>(steps / kRowsPerPause + 1),
                          characterKey(keycode::kEnter));
}

// The surface member is declared before the console, so it already exists when the console is
// built on it.
HeadlessConsole::HeadlessConsole(std::vector<Key> keys)
    : surface(HeadlessOptions{std::move(keys), {}, {}}), console(surface) {
  setScreenMode(console, 12);
}

std::unique_ptr<HeadlessConsole> headlessConsole(std::vector<Key> keys) {
  return std::make_unique<HeadlessConsole>(std::move(keys));
}

SweptPositions sweptPositions(const MotionRange& range) {
  SweptPositions swept;
  swept.linkage = turningCoupler();
  resetPlotExtents(swept.extents, swept.linkage);
  auto headless = headlessConsole(sweepKeys(range));
  // An unfinished sweep throws, so no benchmark runs on a partial store.
  if (runMotionSweep(headless->console, swept.linkage, range, swept.store, swept.extents) !=
      SweepResult::Completed) {
    throw std::logic_error("the turning coupler did not complete its sweep");
  }
  return swept;
}

ReferenceLinks referenceLinks(const LinkageData& d) {
  // Each first operand is widened before the subtraction, so the difference is not rounded to
  // float.
  return {double(d.A0x) - d.B0x,
          double(d.A0y) - d.B0y,
          double(d.A1x) - d.A0x,
          double(d.A1y) - d.A0y,
          double(d.B1x) - d.A1x,
          double(d.B1y) - d.A1y,
          double(d.B1x) - d.B0x,
          double(d.B1y) - d.B0y,
          d.A0x,
          d.A0y,
          d.B0x,
          d.B0y};
}

// theta is in radians, previous in degrees.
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
  // Zero and NaN also end here, with assembled false and previous unchanged.
  if (!(d > 0)) return s;
  double den = k3 - k1;
  // For turningCoupler at theta 0, k1 = k3 = 0 and k2 = 18, so den becomes 1e-20; the roots are
  // about -180 and 0 degrees, and a previous of 0 picks 0.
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
  // (u, v) is the turned coupler vector from A to B.
  s.BX = u + s.AX;
  s.BY = v + s.AY;
  return s;
}

}  // namespace torvek::bench
