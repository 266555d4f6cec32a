// The synthesis core: a four-bar designed from its task (poses of the coupler, a function of the
// crank's angle, points of a path), every design checked by the analysis core before it is
// offered. Double precision; no console, no files.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::synthesis {

// What is designed: a coupler through poses (motion), a follower's angle as a function of the
// crank's (function), or a coupler point along a path.
enum class Task { Motion, Function, Path };

using analysis::Linkage;
using analysis::Point;

// A pose of the coupler: a point of it and the direction of a line on it (degrees).
struct Pose {
  Point point;
  double angleDegrees = 0;
};

// A task that cannot be worked on as given (too few targets, coincident ones, non-finite
// numbers, an expression undefined over its range, zero ranges): one line saying why.
struct TaskError {
  std::string message;
};

// ---- The numbers a task is worked in (every front end refuses in these words) ----

// Angles no larger than this many degrees: past it a direction is no longer told apart from its
// neighbours to a useful fraction of a degree. Coordinates and lengths are the analysis's
// (analysis::kLargestMagnitude), so that every design offered opens in the analysis.
inline constexpr double kLargestAngle = 1e6;

struct AnglePair;
struct PathPoint;
struct FunctionTask;
struct MotionChoices;

// The first target outside those numbers, or nothing; a target is named by its option and its
// number from 1 ("--pose 2", "--point 3 crank"), as `name` says. The choices are named by their
// options (--a0, ...), the function's angles and ground length too (--pair 2 follower,
// --input-start, ...; the angles only where the task maps a function).
std::optional<std::string> posesOutOfRange(const std::vector<Pose>& poses, const std::string& name);
std::optional<std::string> choicesOutOfRange(const MotionChoices& choices);
std::optional<std::string> pathOutOfRange(const std::vector<PathPoint>& points,
                                          const std::string& name);
std::optional<std::string> functionOutOfRange(const FunctionTask& task);

// A design and what the analysis core found it does.
struct Candidate {
  Linkage linkage;  // in its first position, at the first target; p1 is the coupler point
  // The driven link: Crank is A0A1 about A0, Rocker is B0B1 about B0.
  analysis::Driver driver = analysis::Driver::Crank;
  bool clockwise = false;            // the direction the driver turns from target to target
  std::vector<double> driverTravel;  // degrees from the first target to each, >= 0, in order
  bool driverTurnsFully = false;     // a crank (true) or a rocker
  std::string grashof;               // the Grashof type, e.g. "crank-rocker"
  double smallestTransmission = 0;   // min over the motion of min(mu, 180 - mu), degrees
  // The same over the driver's whole turn when it turns fully (else the motion's figure).
  double wholeTurnTransmission = 0;
  std::vector<double> errors;  // at each target, in the task's own measure
  double error = 0;            // the largest of them
  std::string defect;          // empty when none: "order defect", "branch defect", ...
  std::string origin;          // how it was found, in words
};

// Why a design lies outside the numbers the analysis works in (one of its points), in the
// analysis's words, or nothing: such a design could be offered and saved but never opened again.
std::optional<std::string> designOutOfRange(const Candidate& candidate);

// Leaves out the designs outside those numbers, keeping the others' order; returns the first
// left out's reason, or nothing. When no design is left, the task is refused with
// noDesignInRange(reason).
std::optional<std::string> leaveOutDesignsOutOfRange(std::vector<Candidate>& candidates);
std::string noDesignInRange(const std::string& reason);

// ---- What a design must be to be offered (every task) ----

// The kind of four-bar asked for: a driver that turns fully (`Crank`), a crank-rocker with the
// crank the shortest link (`CrankRocker`), both side links turning fully (`DoubleCrank`).
enum class LinkageKind { Any, Crank, CrankRocker, DoubleCrank };

const char* linkageKindName(LinkageKind kind);  // "any", "crank", "crank-rocker", "double-crank"

// An axis-aligned rectangle of the plane, corners included.
struct Region {
  Point low, high;  // low.x <= high.x, low.y <= high.y
  bool contains(Point p) const {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
};

// The constraints an engineer designs by. A design outside one is not offered (with
// --keep-defective it is, marked with the constraint it breaks).
struct Constraints {
  LinkageKind kind = LinkageKind::Any;
  // The smallest transmission angle, min(mu, 180 - mu), over the motion through the targets and
  // over the whole turn when the driver turns fully.
  std::optional<double> minTransmissionDegrees;
  std::optional<double> minLength, maxLength;  // every one of the four links
  std::optional<double> maxRatio;              // the longest link over the shortest
  std::optional<Region> fixedRegion;           // A0 and B0
  // The coupler point in the coupler's own frame: A1 the origin, the x axis along A1B1.
  std::optional<Region> couplerRegion;
  bool any() const {
    return kind != LinkageKind::Any || minTransmissionDegrees || minLength || maxLength ||
           maxRatio || fixedRegion || couplerRegion;
  }
};

struct Candidate;

// The first constraint the candidate breaks, in words ("not a crank-rocker", "transmission
// angle 12.3 below 30", ...), or empty when it keeps them all.
std::string brokenConstraint(const Candidate& candidate, const Constraints& constraints);

// The coupler point in the coupler's frame (A1 the origin, the x axis along A1B1).
Point couplerFramePoint(const Linkage& linkage);

// The size of a task: the largest distance between its target points (1 when they coincide).
double taskSize(const std::vector<Point>& points);

// Where the two moving pivots are at a target, when the task says.
struct PivotPlaces {
  Point a, b;
};

// The analysis core's verdict on a linkage for a sequence of targets. The driver's rotation to
// each target from the first is given (degrees), or taken from `places` when it is empty. When
// `directionFree`, the driver may turn either way (the rotations taken modulo a turn), else the
// signs of the rotations give the direction. `places`, when given, also tells the assembly each
// target is in. `error` measures the core's position against target i.
struct CheckRequest {
  Linkage linkage;
  analysis::Driver driver = analysis::Driver::Crank;
  std::vector<double> rotations;
  bool directionFree = true;
  std::vector<PivotPlaces> places;  // empty, or one per target
  std::function<double(const analysis::Position&, std::size_t)> error;
};

// Fills every field of the candidate but `origin`. A linkage that does not assemble in its first
// position is a defect too.
Candidate checkCandidate(const CheckRequest& request);

// Which side of the line from the driver's moving pivot to the driven link's fixed pivot the
// driven moving pivot lies on (+1 or -1): the assembly, the same on one branch of the motion.
int assemblySign(Point drivenFixed, Point driverMoving, Point drivenMoving);

// Defect-free candidates first, then by error (ties within 1e-9 of the size go to the larger
// transmission angle, then to the smaller link ratio).
void rankCandidates(std::vector<Candidate>& candidates, double size);

// A task's designs as they are offered: a design breaking a constraint is marked with it in
// its defect ("outside the constraints (...)"), a path's trivial designs (the coupler point on
// a moving pivot, within 1e-9 of the size) are left out, designs that are one linkage (every
// pivot within 1e-6 of the size) are kept once, the better, a path design that is another's
// cognate is named so in its origin, and the rest ranked as rankCandidates does.
void rankDesigns(std::vector<Candidate>& candidates, double size, const Constraints& constraints,
                 Task task);

// The longest link over the shortest (infinity when a link has no length).
double linkRatio(const Linkage& linkage);

// The two other linkages that draw the same coupler curve (Roberts and Chebyshev's cognates),
// each with its coupler point where the given one's is.
std::vector<Linkage> cognatesOf(const Linkage& linkage);

// ---- Motion generation ----

// The position in the fixed plane of a coupler point, given in pose 1's place, at pose i.
Point carried(const std::vector<Pose>& poses, std::size_t i, Point atFirst);
// The position in pose 1's place of the coupler point that is at `fixed` in pose i, inverted:
// the fixed plane seen from the coupler.
Point inverted(const std::vector<Pose>& poses, std::size_t i, Point fixed);

// The centre of the circle through three points, or nothing when they are in line.
std::optional<Point> circleCentre(Point p, Point q, Point r);

struct MotionChoices {
  std::optional<Point> a1, b1;  // the moving pivots in the first pose
  std::optional<Point> a0, b0;  // the fixed pivots
  Constraints constraints;
};

struct MotionResult {
  std::vector<Candidate> candidates;  // checked and ranked, defective ones marked
  std::string method;                 // what was done, in words (also the default chosen)
  // 4 poses: the Burmester curves, sampled.
  struct CurvePoint {
    double parameter = 0;  // the direction of the sampling line, degrees
    Point circlePoint;     // a moving pivot in pose 1
    Point centrePoint;     // its fixed pivot
  };
  std::vector<CurvePoint> curves;
  std::vector<Point> poles;                 // the poles P12, P13, ... (4 and 5 poses)
  std::vector<CurvePoint> burmesterPoints;  // 5 poses
};

// Two to five poses. Throws TaskError for bad input.
MotionResult synthesiseMotion(const std::vector<Pose>& poses, const MotionChoices& choices);

// The points of the circle-point curve of four poses on a line (base + t * direction, pose 1's
// place), each with its centre point.
std::vector<MotionResult::CurvePoint> circlePointsOnLine(const std::vector<Pose>& poses, Point base,
                                                         Point direction);

// Every Burmester point pair of five poses: the moving pivots whose five places lie on a circle,
// with its centre.
std::vector<MotionResult::CurvePoint> burmesterPoints(const std::vector<Pose>& poses);

// ---- Function generation ----

// A precision pair: the crank's and the follower's directions from the ground line A0B0.
struct AnglePair {
  double inputDegrees = 0, outputDegrees = 0;
};

// A function of x asked for many x at once: ys[i] = y(xs[i]), the spans of one size. For an
// evaluator where each question is dear (one in another process answers a batch in one round
// trip).
using BatchFunction = std::function<void(std::span<const double> xs, std::span<double> ys)>;

// How more than three precision pairs are met: the sum of the squares of the follower's angle
// errors least, or the largest of them least.
enum class FunctionFit { LeastSquares, Minimax };

const char* functionFitName(FunctionFit fit);  // "least-squares", "minimax"

struct FunctionTask {
  std::vector<AnglePair> pairs;  // given directly, or made from the function below
  // A function y(x) over [x0, x1] mapped onto the angles: the crank turns by inputRange from
  // inputStart while x goes from x0 to x1, the follower by outputRange from outputStart while y
  // goes from y(x0) to y(x1). A start not given is searched for.
  std::function<double(double)> function;
  BatchFunction batch;  // the same function asked in batches, used instead when it is set
  double x0 = 0, x1 = 0;
  std::optional<double> inputStart, outputStart;
  double inputRange = 0, outputRange = 0;
  int points = 3;  // precision points of the function (Chebyshev spacing)
  FunctionFit fit = FunctionFit::LeastSquares;
  double groundLength = 1;  // the scale: A0B0
  // Where the linkage stands: A0, and the ground line's direction A0->B0 from +x (degrees).
  Point a0{0, 0};
  double groundAngleDegrees = 0;
  Constraints constraints;
};

struct FunctionResult {
  std::vector<Candidate> candidates;
  std::vector<AnglePair> pairs;   // the precision pairs used
  double k1 = 0, k2 = 0, k3 = 0;  // Freudenstein's constants of the linkage returned
  // The starts used (given or found by the search), for a function.
  double inputStart = 0, outputStart = 0;
  std::string method;
  // The structural error over the whole range: the follower's angle against the function's.
  struct Sample {
    double x = 0, inputDegrees = 0, wantedDegrees = 0, actualDegrees = 0, errorDegrees = 0;
  };
  std::vector<Sample> structuralError;
  double largestStructuralError = 0;
};

// The Chebyshev spacing of n precision points over [x0, x1].
std::vector<double> chebyshevSpacing(double x0, double x1, int n);

FunctionResult synthesiseFunction(const FunctionTask& task);

// ---- Path generation ----

struct PathPoint {
  Point point;
  // The crank's rotation (timing): from the first point, or from the ground line A0->B0 when
  // the task says the angles are absolute.
  std::optional<double> crankDegrees;
};

struct PathTask {
  std::vector<PathPoint> points;
  // The path closes: the crank must turn fully. A last point that repeats the first is then
  // the closing, a whole turn of the crank after the first.
  bool closed = false;
  double seconds = 3;  // the search's ceiling
  int threads = 0;     // 0: every core
  unsigned seed = 1;
  // The search ends once this many distinct exact designs without defect are found, or when
  // no new one has come for a while (see synthesisePath).
  int keep = 10;
  // Set from outside (Ctrl+C) to end the search early; the best found so far is kept.
  const std::atomic<bool>* stop = nullptr;
  // Called now and then from a thread of the search's: the best error so far (relative to the
  // task's size), the time spent and the distinct exact designs without defect found.
  std::function<void(double bestError, double seconds, int designs)> progress;
  Constraints constraints;  // also the search's bounds
  // The fixed frame, where the task gives it: the fixed pivots, or the ground line's direction
  // from A0 (degrees, counter-clockwise from +x; not with b0).
  std::optional<Point> a0, b0;
  std::optional<double> groundAngleDegrees;
  // The crank's rotations measured from the ground line, as analyse's --crank-angle is, not
  // from the first point.
  bool absoluteCrankAngles = false;
};

struct PathResult {
  std::vector<Candidate> candidates;  // checked and ranked; errors are distances
  std::string method;                 // what was done and why the search stopped, in words
  double seconds = 0;                 // the time the search took
  double firstFoundSeconds = -1;      // when the first exact design without defect was found
  long long starts = 0;               // local searches run
  int designs = 0;                    // distinct exact designs without defect found
  bool stopped = false;               // ended by the stop flag
  bool timedOut = false;              // ended by the budget
  bool settled = false;               // ended because nothing new or better came any more
  std::string stopReason;             // why it ended, in words
};

// Three points or more; every point with its crank rotation (timing) or none. Throws TaskError.
// The search ends at the first of: `keep` distinct exact designs without defect (within 1e-9 of
// the task's size at every point, within the constraints, the coupler point on no pivot); no
// new distinct exact design in kPathPatience starts and as many again as had been made when the
// last new one came; with none exact and more coordinates to meet than unknowns, its best not
// bettered by a millionth in 1,000 starts and as many again; the ceiling `seconds`; the stop
// flag.
PathResult synthesisePath(const PathTask& task);

inline constexpr long long kPathPatience = 200;

}  // namespace torvek::synthesis
