// The analysis core: a four-bar linkage, a driver and a range in; the positions, rates and
// per-linkage facts out, in double precision. No console, no files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvek::analysis {

struct Point {
  double x = 0;
  double y = 0;
};

// The linkage in its first position, as on the dialogue: fixed pivots A0 and B0, moving pivots
// A1 and B1, coupler point P1.
struct Linkage {
  Point a0, a1, b0, b1, p1;
};

// The link whose rotation is prescribed: the coupler A1B1 (its absolute rotation, as in the
// interactive table), the crank A0A1 about A0, or the rocker B0B1 about B0.
enum class Driver { Coupler, Crank, Rocker };

const char* driverName(Driver driver);  // "coupler", "crank", "rocker"

struct Motion {
  Driver driver = Driver::Coupler;
  double rangeDegrees = 360;  // the driver's travel; its sign plays no part
  double stepDegrees = 10;    // the sign is the direction of turning
  double speed = 1;           // the driver's angular velocity along the motion, rad/s
  double acceleration = 0;    // the driver's angular acceleration along the motion, rad/s^2
  bool throughLimits = false;
  // With throughLimits and no range given, the range is the whole circuit (one full turn of a
  // driver that turns fully) and the last position closes it.
  bool wholeCircuit = false;
};

// More positions than this are refused.
inline constexpr std::int64_t kMaxPositions = 10'000'000;

// One analysed position. Angles in degrees, counter-clockwise positive; lengths in the unit of
// the coordinates; time in seconds.
struct Position {
  std::int64_t step = 0;   // 0 for the first position
  double travel = 0;       // the driver's travel so far along the motion, degrees, >= 0
  double driverAngle = 0;  // the driver's rotation from the first position, degrees
  int branch = 1;          // +1 the first position's assembly, -1 the other one
  double crankAngle = 0, couplerAngle = 0, rockerAngle = 0;  // directions, (-180, 180]
  Point a, b, p;
  bool centreExists = false;     // false when the crank and rocker lines are parallel
  Point centre;                  // the coupler's instant centre in the fixed plane
  double transmissionAngle = 0;  // between coupler and rocker at B, [0, 180]
  double crankVelocity = 0, couplerVelocity = 0, rockerVelocity = 0;              // rad/s
  double crankAcceleration = 0, couplerAcceleration = 0, rockerAcceleration = 0;  // rad/s^2
  Point pVelocity;
  double pSpeed = 0;
  Point pAcceleration;
  double pAccelerationMagnitude = 0;
};

enum class GrashofCondition { Grashof, ChangePoint, NonGrashof };

struct Classification {
  GrashofCondition condition = GrashofCondition::Grashof;
  double shortest = 0, longest = 0, others = 0;  // s, l and p + q
  std::string type;                              // as the textbooks name it, e.g. "crank-rocker"
  std::string detail;                     // which link turns fully, which is shortest, which fixed
  std::string barker;                     // Barker's class and type, e.g. "I-2 GCRR"
  std::string shortestLink, longestLink;  // "ground", "crank", "coupler", "rocker"
};

// Link lengths: ground A0B0, crank A0A1, coupler A1B1, rocker B0B1.
struct LinkLengths {
  double ground = 0, crank = 0, coupler = 0, rocker = 0;
};

Classification classify(const LinkLengths& lengths);

// Where the driver cannot turn further: the two other moving links in line.
struct Limit {
  double driverAngle = 0;    // rotation from the first position, degrees (signed)
  double absoluteAngle = 0;  // the driver's direction there, (-180, 180]
  bool stretched = false;    // the two links in line end to end (else folded over each other)
  const char* links = "";    // which two links are in line, e.g. "coupler and rocker"
  const char* how = "";      // the same in words, e.g. "coupler and rocker folded in line"
  Point a, b, p;             // the linkage there (both assemblies meet)
};

struct Extreme {
  double angle = 0;        // transmission angle, degrees
  double travel = 0;       // where along the motion, degrees
  double driverAngle = 0;  // the driver's rotation there, degrees
};

// The per-linkage facts known before the motion runs.
struct Facts {
  LinkLengths lengths;
  Classification classification;
  bool driverTurnsFully = false;
  std::optional<Limit> forwardLimit;   // the limit ahead when the driver turns counter-clockwise
  std::optional<Limit> backwardLimit;  // the limit ahead when it turns clockwise
  double circuitDegrees = 360;         // the driver's travel round the whole circuit
  bool couplerPointGiven = true;
};

// Why and where the motion ended before its range did.
struct Stop {
  std::int64_t step = 0;  // the first step that is not taken
  double stepAngle = 0;   // the driver's rotation that step would have had, degrees
  double limitAngle = 0;  // the exact limit between the last step and that one, degrees
};

// What is known only after the motion: how it ended and the transmission angle's extremes.
struct Summary {
  std::int64_t positions = 0;
  std::optional<Stop> stop;
  Extreme smallestTransmission, largestTransmission;
};

// Why the linkage cannot be analysed in its first position with this driver, or nothing.
std::optional<std::string> assemblyProblem(const Linkage& linkage, Driver driver);

// The facts of a linkage that assembles; call assemblyProblem first.
Facts linkageFacts(const Linkage& linkage, Driver driver);

// The number of positions the motion will give (before any stop at a limit).
std::int64_t positionCount(const Facts& facts, const Motion& motion);

using PositionSink = std::function<void(const Position&)>;

// Runs the motion, handing every position to the sink in order. The motion must have been
// checked: a non-zero finite step, at most kMaxPositions positions, an assembling linkage.
Summary analyseMotion(const Linkage& linkage, const Facts& facts, const Motion& motion,
                      const PositionSink& sink);

// The position at this travel along the motion (for tests and refinement).
Position positionAtTravel(const Linkage& linkage, const Facts& facts, const Motion& motion,
                          double travelDegrees);

// A point of the fixed plane as the coupler sees it at this position, put back with the coupler
// in its first position. Of the instant centres, these points are the moving centrode, which
// rolls on the fixed one.
Point seenFromCoupler(const Linkage& linkage, const Position& position, Point fixed);

// The assembly discriminant of the driven dyad at a driver rotation (degrees) from the first
// position, scaled to be dimensionless: zero at a limit, negative where it cannot assemble.
double assemblyDiscriminant(const Linkage& linkage, Driver driver, double driverAngle);

}  // namespace torvek::analysis
