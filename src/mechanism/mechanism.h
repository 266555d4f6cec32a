// The mechanism core: a planar linkage as a small descriptor (joints, links, one input and the
// dyads placed in order) and its positions, velocities and accelerations, in double precision.
// Every group is solved in closed form from what the groups before it placed:
// - an input: a crank turning about a fixed pivot, or a slider moving along a fixed line;
// - an RRR dyad: a joint at two lengths from two placed joints (two links, three revolutes);
// - an RRP dyad: a joint at a length from a placed joint, on a line fixed to the ground or to a
//   link (a link and a slider);
// - an RPR dyad: a link through a placed pivot that a placed joint slides along (a link
//   sliding through a block that turns on the joint);
// - a point fixed on a placed link.
// No console, no files. Angles are in degrees where they are positions and in radians in the
// rates (rad/s, rad/s^2); lengths in the unit of the coordinates; time in seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mechanism/vector.h"

namespace torvek::mechanism {

// What a quantity is measured in; the length unit's name is the user's.
enum class Unit {
  Length,               // the length unit
  Speed,                // length/s
  Acceleration,         // length/s2
  Angle,                // deg
  AngularVelocity,      // rad/s
  AngularAcceleration,  // rad/s2
  Ratio,                // no unit
  Count,                // a whole number, no unit
};

// The unit's text for a header or a fact, e.g. "mm/s" (lengthUnit empty: "length/s").
std::string unitText(Unit unit, const std::string& lengthUnit);

struct Joint {
  std::string name;  // "A0", "B", ...
  bool fixed = false;
  // A fixed joint's place; for a moving joint the place it has in the first position, which
  // picks the branch of the dyad that places it (chooseBranches).
  Vec at;
};

// A link is the line from one of its joints to another; its angle is that line's direction.
struct Link {
  std::string name;  // "crank", "rod", ...
  int from = 0, to = 0;
};

// A straight line a slider moves on: through a joint, in a direction fixed to the ground
// (link -1: `angle` from +x) or to a link (`angle` from the link's direction).
struct SlideLine {
  int link = -1;
  int through = 0;    // a joint of that link (a fixed joint for the ground)
  double angle = 0;   // degrees
  double offset = 0;  // the line's distance to the left of the joint, lengths
};

enum class GroupKind { Crank, Slider, RRR, RRP, RPR, PointOnLink };

// One group of the order of solution; `placed` is the joint it places.
struct Group {
  GroupKind kind = GroupKind::Crank;
  std::string name;  // "dyad 1": how limits and transmission angles are named
  int placed = 0;
  // Crank: a is the pivot, lengthA the crank's length. Slider: line (the slider is at
  // `line.through`
  // + s along it). RRR: a, b at lengthA, lengthB. RRP: a at lengthA, on `line`. RPR: the sliding
  // link turns on a and slides through a block that turns on b; `placed` is the link's far end, at
  // lengthA from a towards b, and `link` the link that drives the moving one of the two (for the
  // transmission angle). PointOnLink: on `link`, at `local` (u along the link, v to its left, from
  // its `from` joint).
  int a = -1, b = -1;
  double lengthA = 0, lengthB = 0;
  SlideLine line;
  int link = -1;
  Vec local;
  // RRR: +1 the joint to the left of a->b; RRP: +1 ahead of the foot of a along the line.
  int branch = 1;
};

struct Mechanism {
  std::string kind;  // "slider-crank", ...
  std::vector<Joint> joints;
  std::vector<Link> links;
  std::vector<Group> groups;  // groups[0] is the input
  // A size for the tolerances: the largest distance it spans.
  double size = 1;
  // The quantity the facts follow: its extremes over the circuit, the input between them.
  std::string output;
};

// The input's motion: its value (the crank's direction in degrees, or the slider's distance
// along its line), its rate (rad/s or length/s) and its acceleration.
struct InputState {
  double value = 0, rate = 1, acceleration = 0;
};

struct JointState {
  Vec p, v, a;
};
struct LinkState {
  double angle = 0;  // the direction from -> to, degrees, (-180, 180]
  double w = 0, alpha = 0;
};
// A dyad's state; a slide is the slider's (or the sliding joint's) distance along its line.
struct GroupState {
  double closure = 1;       // >= 0 where the group closes, zero at its limit (dimensionless)
  double transmission = 0;  // degrees, [0, 180]; 90 where the force goes wholly into motion
  double slide = 0, slideV = 0, slideA = 0;
};

struct State {
  bool closes = true;
  int failing = -1;  // the first group that cannot close
  // False where a dyad is in line (its rates are not given by the input's): the rates are
  // then NaN.
  bool ratesKnown = true;
  std::vector<JointState> joints;
  std::vector<LinkState> links;
  std::vector<GroupState> groups;
};

// Whether every group closes with a closure of zero or more: a state that closes only within
// the tolerance is past its limit, which the searches for limits need to tell.
bool closesStrictly(const State& state);

// The mechanism solved at this input; `state` is reused between calls.
void solve(const Mechanism& m, const InputState& input, State& state);
State solve(const Mechanism& m, const InputState& input);

// The input's value in the first position (the crank's direction to its joint's `at`, or the
// slider's distance along its line).
double firstInput(const Mechanism& m);

// Every dyad's branch set to the one nearest its joint's first place. Returns the first group
// that does not close there, or nothing.
std::optional<std::string> chooseBranches(Mechanism& m);

// Whether the input is a slider (its value a length) rather than a crank (an angle).
bool slidingInput(const Mechanism& m);

// A column of the rows: its name, unit and how it is read from a state.
struct Quantity {
  std::string name;  // "bx", "rod_w", "slider_v", ...
  Unit unit = Unit::Length;
  std::string description;
  enum class From {
    Input,
    JointX,
    JointY,
    JointVX,
    JointVY,
    JointAX,
    JointAY,
    LinkAngle,
    LinkW,
    LinkAlpha,
    Transmission,
    Slide,
    SlideV,
    SlideA
  } from;
  int index = 0;
  bool rate = false;  // unknown (empty) where the state's rates are not known
};

// Every quantity of the mechanism, in the order of its columns: the input, each moving joint's
// place, velocity and acceleration, each link's angle and rates, each dyad's transmission angle
// and each slide.
std::vector<Quantity> quantities(const Mechanism& m);
double valueOf(const Quantity& q, const InputState& input, const State& state);

// The motion: the input moved from its first value by 0, step, 2 step, ... through the range
// (degrees of a crank, lengths of a slider; the step's sign is the direction), at `speed`
// and `acceleration` along the motion.
struct Motion {
  double range = 360, step = 10;
  double speed = 1, acceleration = 0;
  // At a limit, go on with the input turned back and the failing dyad on its other branch.
  bool throughLimits = false;
};

std::int64_t positionCount(const Motion& motion);

// One position of the motion.
struct Row {
  std::int64_t step = 0;
  double travel = 0;  // along the motion so far, >= 0, in the input's unit
  InputState input;   // its rate and acceleration signed as the input moves
  const State* state = nullptr;
};

// Where a dyad cannot close: the input's value there, and the dyad's name.
struct Limit {
  double input = 0;
  double travel = 0;  // along the motion (the facts': from the first position)
  std::string group;
};

struct Extreme {
  double value = 0, input = 0;
};

// A dyad's transmission angle at its smallest and largest over the motion, sampled at its
// positions.
struct TransmissionRange {
  std::string group;
  Extreme smallest, largest;
};

struct Summary {
  std::int64_t positions = 0;
  std::optional<Limit> stop;  // the limit the motion stopped at
  std::vector<Limit> passed;  // the limits it went through (throughLimits)
  std::vector<TransmissionRange> transmission;
};

// Runs the motion from the first position, handing each position to the sink in order. The
// branches are those of `m` (chooseBranches first).
Summary runMotion(const Mechanism& m, const Motion& motion,
                  const std::function<void(const Row&)>& sink);

// The input's value where the dyads stop closing between `from` (closes) and `to` (does
// not), by bisection to rounding.
double limitBetween(const Mechanism& m, double from, double to);

// What is known of a mechanism before its motion, over the input's whole circuit.
struct Facts {
  bool inputTurnsFully = false;  // a crank that turns all the way round
  // Where the input cannot go on, ahead (growing value) and behind; none for a crank that
  // turns fully.
  std::optional<Limit> limitAhead, limitBehind;
  // The output quantity (Mechanism::output) at its extremes, where its rate is zero (a
  // slider-crank's dead centres) or at the input's limits.
  Extreme outputSmallest, outputLargest;
  double outputRange = 0;  // largest - smallest: the stroke, the swing
  // A crank that turns fully: its travel counter-clockwise from the output's smallest to its
  // largest and back (degrees, summing to 360), and the slower over the faster (>= 1).
  double travelToLargest = 180, travelToSmallest = 180;
  double timeRatio = 1;
  // Each dyad's transmission angle at its extremes over the circuit, refined between samples.
  std::vector<TransmissionRange> transmission;
};

Facts mechanismFacts(const Mechanism& m);

// The output nearly still while the input moves on: the longest stretch of the input over which
// the output stays within a band `band` wide (in the output's unit), sampled every tenth of a
// degree of a crank (over the circuit of `facts`). Nothing when that stretch is shorter than
// `shortest` degrees.
struct Dwell {
  double start = 0;   // the input where it begins, degrees
  double length = 0;  // degrees of input
  double output = 0;  // the middle of the output's values over it
  double spread = 0;  // the output's largest less its smallest over it, <= band
};

std::optional<Dwell> findDwell(const Mechanism& m, const Facts& facts, double band,
                               double shortest);

}  // namespace torvek::mechanism
