// What the benchmarks share: the linkage and key script of the default session, and headless
// consoles with the ENTER keys that the pauses of a sweep read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kinematics/linkage.h"
#include "platform/headless_surface.h"
#include "screen/console.h"

namespace torvek::bench {

// A Grashof chain whose coupler (length 1, the shortest link) turns through whole turns:
// A0 (0, 0), A1 (0, 3), B0 (4, 0), B1 (1, 3), no coupler point, no centrode.
LinkageData turningCoupler();

// The default session with that linkage (bench/default-session.keys): every default taken,
// the 37-step table with its two pauses, the display of all positions, the menu, Q.
std::string defaultSessionScript();

MotionRange motionRange(float displacementAngle, float angleIncrement);

// The ENTER keys of the pauses of a sweep of this range, and one more for a key wait after it.
std::vector<Key> sweepKeys(const MotionRange& range);

// A headless surface without snapshots or transcript, and a console on it in screen mode 12.
struct HeadlessConsole {
  explicit HeadlessConsole(std::vector<Key> keys);
  HeadlessSurface surface;
  Console console;
};
std::unique_ptr<HeadlessConsole> headlessConsole(std::vector<Key> keys);

// The store and extents that a sweep of the turning coupler over this range leaves behind.
struct SweptPositions {
  LinkageData linkage;
  PositionStore store;
  PlotExtents extents;
};
SweptPositions sweptPositions(const MotionRange& range);

// The reference solver: the same closure equation in double throughout, nothing rounded to
// float, written for comparison only.
//   w = R(theta) c + g,  K1 = 2 a.w,  K2 = 2 a x w,  K3 = |w|^2 + |a|^2 - |b|^2,
//   t = tan(phi / 2) = (-K2 -/+ sqrt(K1^2 + K2^2 - K3^2)) / (K3 - K1).
struct ReferenceLinks {
  double gx, gy, ax, ay, cx, cy, bx, by;
  double a0x, a0y, b0x, b0y;
};

struct ReferenceSolution {
  bool assembled = false;
  double crankAngle = 0, AX = 0, AY = 0, BX = 0, BY = 0;
};

ReferenceLinks referenceLinks(const LinkageData& d);
// previous is the crank angle of the last position (degrees); the nearer root is taken.
ReferenceSolution solveReference(double theta, const ReferenceLinks& l, double& previous);

}  // namespace torvek::bench
