// The analysis core: a four-bar linkage, a driver and a range in; the positions, rates and
// per-linkage facts out, in double precision. No console, no files, no command line: the
// analyse command, the synthesis search, the studio page and the Python module all use it
// through this header alone. Its tolerances are named in analysis/tolerances.h.
//
// Conventions:
// - Angles are in degrees, counter-clockwise positive; lengths in the unit of the coordinates;
//   time in seconds.
// - The driver's speed and acceleration are along the motion: with a negative step the driver
//   turns clockwise and its angular velocity is -speed (and its acceleration -acceleration).
// - Through a singular position (all four links of a change-point linkage in line, or the
//   driven dyad otherwise folded where its two forms touch), the motion keeps its form by
//   continuity: the branch whose rates continue the previous ones is taken (a parallelogram
//   stays a parallelogram). Motion::otherFormAtSingular takes the other form there instead.
//   A row at a singular position or a limit carries no rates (Position::ratesKnown false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  // At every singular position the linkage changes its form (a parallelogram becomes an
  // antiparallelogram and back) instead of keeping it by continuity.
  bool otherFormAtSingular = false;
};

// More positions than this are refused.
inline constexpr std::int64_t kMaxPositions = 10'000'000;

// One analysed position. Angles in degrees, counter-clockwise positive; lengths in the unit of
// the coordinates; time in seconds.
struct Position {
  std::int64_t step = 0;   // 0 for the first position
  double travel = 0;       // the driver's travel so far along the motion, degrees, >= 0
  double driverAngle = 0;  // the driver's rotation from the first position, degrees
  // +1 the first position's assembly (its form, held through singular positions), -1 the other
  // one (past a limit with throughLimits, or past a singular with otherFormAtSingular).
  int branch = 1;
  double crankAngle = 0, couplerAngle = 0, rockerAngle = 0;  // directions, (-180, 180]
  Point a, b, p;
  bool centreExists = false;     // false when the crank and rocker lines are parallel
  Point centre;                  // the coupler's instant centre in the fixed plane
  double transmissionAngle = 0;  // between coupler and rocker at B, [0, 180]
  // False at a singular position or a limit (the two links of the driven dyad in line), where
  // the rates are not determined by the driver's: every rate below is then NaN, and the
  // writers show no number (empty in CSV, null in JSON, "singular" in the table).
  bool ratesKnown = true;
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

// Where the driven dyad folds in line without the driver having to stop: a change-point
// linkage's singular position, where its two forms touch.
struct Singular {
  double driverAngle = 0;    // rotation from the first position, degrees: for a driver that
                             // turns fully in (0, 360), else between the two limits
  double absoluteAngle = 0;  // the driver's direction there, (-180, 180]
  const char* how = "";      // e.g. "coupler and rocker folded in line"
  Point a, b, p;             // the linkage there (both forms meet)
};

// One extreme (toggle) position of a crank-rocker's rocker: crank and coupler in line.
struct RockerToggle {
  double crankTravel = 0;  // the crank's travel from the first position to here along the
                           // direction of turning, degrees, [0, 360)
  double crankAngle = 0;   // the crank's direction there, (-180, 180]
  double couplerAngle = 0, rockerAngle = 0;  // directions there, (-180, 180]
  bool stretched = false;  // crank and coupler stretched out in line (else folded over)
  Point a, b, p;           // the whole configuration
};

// A crank-rocker driven by its crank: the rocker's two extremes, its swing and the time ratio.
struct CrankRockerFacts {
  // In the order the crank reaches them from the first position along the direction of turning.
  RockerToggle toggles[2];
  double swingDegrees = 0;  // the rocker's swing between them, degrees, (0, 180)
  // The two strokes: [0] from toggles[0] to toggles[1], [1] from toggles[1] back to toggles[0];
  // the crank's travel in each (degrees, summing to 360) and the rocker's turning in it.
  double strokeCrankTravel[2] = {180, 180};
  bool strokeRockerCounterClockwise[2] = {true, false};
  // The slower stroke's crank travel over the faster's (>= 1; the ratio of their times at a
  // steady crank speed), and which stroke (0 or 1) is the faster.
  double timeRatio = 1;
  int fasterStroke = 0;
};

// The per-linkage facts known before the motion runs.
struct Facts {
  LinkLengths lengths;
  Classification classification;
  bool driverTurnsFully = false;
  std::optional<Limit> forwardLimit;   // the limit ahead when the driver turns counter-clockwise
  std::optional<Limit> backwardLimit;  // the limit ahead when it turns clockwise
  double circuitDegrees = 360;         // the driver's travel round the whole circuit
  // The driver's range between its two limits, degrees (360 when it turns fully).
  double driverRangeDegrees = 360;
  bool couplerPointGiven = true;
  // The singular positions the driver meets (in order of driverAngle; none unless the linkage
  // is a change-point one), and the form held through them: "parallelogram",
  // "antiparallelogram", or for other change-point linkages "the first position's form"; with
  // Motion::otherFormAtSingular, "the other form at each singular position".
  std::vector<Singular> singulars;
  std::string heldForm;
  // For a crank-rocker driven by its crank (the crank turns fully and the rocker rocks).
  std::optional<CrankRockerFacts> crankRocker;
};

// Why and where the motion ended before its range did.
struct Stop {
  std::int64_t step = 0;  // the first step that is not taken
  double stepAngle = 0;   // the driver's rotation that step would have had, degrees
  double limitAngle = 0;  // the exact limit between the last step and that one, degrees
};

// A follower's extremes over the motion: its direction at its smallest and largest rotation
// from the first position (angle: the direction, degrees, (-180, 180]).
struct FollowerExtremes {
  const char* link = "";  // "crank", "coupler" or "rocker"
  Extreme smallest, largest;
  double swingDegrees = 0;  // the rotation between them, degrees
};

// What is known only after the motion: how it ended and the extremes along it.
struct Summary {
  std::int64_t positions = 0;
  std::optional<Stop> stop;
  // The transmission angle's extremes over the requested motion (refined between positions)
  // and the largest |transmission - 90| there, degrees.
  Extreme smallestTransmission, largestTransmission;
  double worstTransmissionDeviation = 0;
  // The same over the driver's whole circuit (through its limits), whatever the range.
  Extreme circuitSmallestTransmission, circuitLargestTransmission;
  double circuitWorstTransmissionDeviation = 0;
  // The followers that rock (do not turn fully over the circuit), with their extremes over the
  // requested motion.
  std::vector<FollowerExtremes> rockingFollowers;
  // The rows at singular positions or limits (ratesKnown false), by step.
  std::vector<std::int64_t> singularSteps;
};

// Why the point called `name` lies outside the numbers an analysis works in (a coordinate
// larger than kLargestMagnitude, or not finite), in the words every front end refuses it with:
// "out of range: A0 at (1e+308, 0) has a coordinate larger than 1e+100"; or nothing.
std::optional<std::string> pointOutOfRange(const std::string& name, Point p);

// Why the linkage (its five points, its size across) or the driver's speed and acceleration lie
// outside those numbers, or nothing. Asked before assemblyProblem: a linkage out of range is
// refused as such, not as one that cannot be assembled.
std::optional<std::string> outOfRange(const Linkage& linkage, const Motion& motion);

// What the driver's whole circuit gives whatever the motion's range: the transmission angle's
// extremes round it (as Summary's circuit extremes) and which followers rock.
struct CircuitSummary {
  Extreme smallestTransmission, largestTransmission;
  double worstTransmissionDeviation = 0;
  bool rocks[3] = {false, false, false};  // crank, coupler, rocker; the driver's own is false
};

// Closed form where the linkage has one (every linkage but a change point, its transmission
// extremes for the crank as the driver), else a sampled search round the circuit, refined
// between samples; Sampled always searches (to hold the closed form against). The motion gives
// the driver and the direction of turning.
enum class CircuitMethod { Best, Sampled };
CircuitSummary circuitSummary(const Linkage& linkage, const Facts& facts, const Motion& motion,
                              CircuitMethod method = CircuitMethod::Best);

// Why the linkage cannot be analysed in its first position with this driver, or nothing.
std::optional<std::string> assemblyProblem(const Linkage& linkage, Driver driver);

// The facts of a linkage that assembles; call assemblyProblem first. The motion's direction of
// turning orders the toggles and strokes; without a motion, counter-clockwise is taken.
Facts linkageFacts(const Linkage& linkage, const Motion& motion);
Facts linkageFacts(const Linkage& linkage, Driver driver);

// The number of positions the motion will give (before any stop at a limit).
std::int64_t positionCount(const Facts& facts, const Motion& motion);

using PositionSink = std::function<void(const Position&)>;

// Runs task(0) .. task(count - 1), side by side where it can, task(0) on the calling thread,
// and returns when every one has run (throwing again what one threw).
using ParallelFor =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

// Runs the motion, handing every position to the sink in order. The motion must have been
// checked: a non-zero finite step, at most kMaxPositions positions, an assembling linkage.
Summary analyseMotion(const Linkage& linkage, const Facts& facts, const Motion& motion,
                      const PositionSink& sink);
// The same, a long motion's positions solved ahead by the parallel tasks; the sink is called
// on the calling thread, with the same positions in the same order.
Summary analyseMotion(const Linkage& linkage, const Facts& facts, const Motion& motion,
                      const PositionSink& sink, const ParallelFor& parallel);

// A motion handed on in parts, for a front end that stores the positions itself: `part` is
// given runs of consecutive positions (their steps in Position::step), each run once, on the
// thread that solved it, side by side with other runs and in no particular order; `between`,
// if given, is called on the calling thread between blocks of runs, and may throw to end the
// motion there. Without rates, every rate of a position is left 0 (Position::ratesKnown still
// says where they are determined).
struct MotionParts {
  std::function<void(const Position* positions, std::size_t count)> part;
  std::function<void()> between;
  bool withRates = true;
};

// The same motion as analyseMotion, with the same positions (bit for bit, their rates aside
// when not asked for) and the same summary, handed on in parts; the parallel tasks (none: all
// on the calling thread) solve the runs.
Summary analyseMotionInParts(const Linkage& linkage, const Facts& facts, const Motion& motion,
                             const MotionParts& parts, const ParallelFor& parallel);

// A run of the motion split by its positions: chunks of consecutive positions, each solved,
// tracked and made into text by whichever thread is free, the texts handed on in order on the
// calling thread, the tracking of the chunks merged in order into the same summary as
// analyseMotion's. The first chunks are small, so that the first rows go out at once.
struct ChunkedRun {
  // Appends the text of these consecutive positions; called on any thread, several at once.
  std::function<void(const Position* positions, std::size_t count, std::string& text)> text;
  // Takes the texts of the next chunks, in order, on the calling thread; what it throws ends
  // the run (no text is handed on after it) and is thrown on.
  std::function<void(const std::string_view* texts, std::size_t count)> handOn;
  // Threads beside the calling one; with none, or where none can be started, every chunk is
  // done on the calling thread in turn.
  std::size_t workers = 0;
};
Summary analyseMotionInChunks(const Linkage& linkage, const Facts& facts, const Motion& motion,
                              const ChunkedRun& run);

// The position at this travel along the motion (for tests and refinement).
Position positionAtTravel(const Linkage& linkage, const Facts& facts, const Motion& motion,
                          double travelDegrees);

// A point of the fixed plane as the coupler sees it at this position, put back with the coupler
// in its first position. Of the instant centres, these points are the moving centrode, which
// rolls on the fixed one.
Point seenFromCoupler(const Linkage& linkage, const Position& position, Point fixed);

// The linkage as a textbook gives it: four lengths and the crank's angle.
//
// The ground A0B0 starts at A0 in the direction groundAngle (0: B0 along +x); the crank A0A1
// makes crankAngle with the ground line, counter-clockwise from A0->B0. B1 is where the coupler
// from A1 meets the rocker from B0:
// - Assembly::Open: B1 to the left of the line from A1 to B0 (looking along the ground from A0
//   to B0 with the crank above it, the pivots A0, B0, B1, A1 are then a quadrilateral whose
//   sides do not cross: coupler and rocker open away from the ground);
// - Assembly::Crossed: B1 mirrored in that line, to its right (coupler and ground, or coupler
//   and rocker, cross).
// The coupler point is the middle of A1B1, or given in the fixed plane, or in the coupler's own
// frame (U, V): origin A1, u along A1B1, v to its left.
enum class Assembly { Open, Crossed };
enum class CouplerPointAs { Middle, Coordinates, CouplerFrame };

struct LengthsInput {
  LinkLengths lengths;
  double crankAngle = 0;  // degrees from the ground line, counter-clockwise
  Assembly assembly = Assembly::Open;
  Point a0{0, 0};
  double groundAngle = 0;  // the direction of A0->B0, degrees
  CouplerPointAs couplerPointAs = CouplerPointAs::Middle;
  Point couplerPoint;  // P1 for Coordinates, (U, V) for CouplerFrame
};

struct AngleInterval {
  double from = 0, to = 0;  // crank angles from the ground line, degrees, from < to
};

struct LinkageFromLengths {
  std::optional<Linkage> linkage;  // the first position, when the lengths close there
  // Otherwise one line saying why, e.g. "the lengths cannot close with the crank at 0 deg; they
  // close for crank angles from 62.7 to 297.3 deg".
  std::string problem;
  // Where the lengths close (both assemblies), in (-180, 360); empty when they never do. An
  // interval through 180 is given whole (e.g. 40 to 320), one through 0 as from -b to b.
  std::vector<AngleInterval> closingCrankAngles;
};

LinkageFromLengths linkageFromLengths(const LengthsInput& input);

// A point of the fixed plane in the coupler's frame of the first position (U, V as above).
Point couplerFrameOf(const Linkage& linkage, Point fixed);

// The assembly discriminant of the driven dyad at a driver rotation (degrees) from the first
// position, scaled to be dimensionless: zero at a limit, negative where it cannot assemble.
double assemblyDiscriminant(const Linkage& linkage, Driver driver, double driverAngle);

// The positions-only path for the synthesis search: the coupler point's curve, without rates,
// facts along the way or text. It gives exactly the positions that analyseMotion gives for the
// same linkage, facts and motion (the same P, bit for bit, in the same number, stopping at
// the same limit), several times faster (figures in bench/README.md).
//
// `curve` is resized to the number of positions and filled with P; returns the stop, if any.
std::optional<Stop> couplerCurve(const Linkage& linkage, const Facts& facts, const Motion& motion,
                                 std::vector<Point>& curve);

// The steps of a motion as analyseMotion runs it: positions 0 .. count - 1, and the stop at a
// limit that ends it, if any.
struct MotionSteps {
  std::int64_t count = 0;
  std::optional<Stop> stop;
};
MotionSteps motionSteps(const Facts& facts, const Motion& motion);

// The same positions-only path for the moving pivots and the coupler point: A, B and P of
// steps [from, to) (within motionSteps' count) into a[0 .. to - from) and so on, each array
// given or null, the same numbers as analyseMotion's positions, bit for bit. Steps may be
// taken in any runs, side by side: each position is a function of its step alone.
void motionPoints(const Linkage& linkage, const Facts& facts, const Motion& motion,
                  std::int64_t from, std::int64_t to, Point* a, Point* b, Point* p);

}  // namespace torvek::analysis
