// The shared fixtures of the benchmarks.
#include "bench_support.h"

#include <stdexcept>

#include "kinematics/motion_sweep.h"
#include "kinematics/plot_extents.h"
#include "platform/key_script.h"

namespace torvek::bench {

namespace {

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
  const auto steps = static_cast<std::int64_t>(sweepStepCount(range));
  return std::vector<Key>(static_cast<std::size_t>(steps / kRowsPerPause + 1),
                          characterKey(keycode::kEnter));
}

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
  if (runMotionSweep(headless->console, swept.linkage, range, swept.store, swept.extents) !=
      SweepResult::Completed) {
    throw std::logic_error("the turning coupler did not complete its sweep");
  }
  return swept;
}

}  // namespace torvek::bench
