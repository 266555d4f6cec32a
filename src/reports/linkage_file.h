// A linkage file: one small versioned JSON document with a linkage in its first position (as
// points, or as the four lengths with the crank's angle and the assembly), its coupler point, a
// name, notes, the name of the length unit and a motion. Version 2 may hold, in place of the
// four-bar, a mechanism of the mechanism core (a slider-crank, an inverted slider-crank, a
// six-bar) by its kind and dimensions; a four-bar is still written as version 1. Parsed from text
// and written to text; reading and writing the file itself is the caller's. The analysis command,
// the interactive program, the Python module and the studio all load and save through this one
// type.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/analysis_records.h"

namespace torvek::reports {

// The version this program writes for a four-bar, and the one of a file with a mechanism, the
// newest it reads.
inline constexpr int kLinkageFileVersion = 1;
inline constexpr int kMechanismFileVersion = 2;
// A linkage file is a few hundred bytes; anything larger than this is refused unread.
inline constexpr std::size_t kMaxLinkageFileBytes = std::size_t{1} << 20;

// The assembly as the file and the command line name it: "open" or "crossed" (analysis.h says
// which is which).
const char* assemblyName(Assembly assembly);

struct PivotPoints {
  Point a0, a1, b0, b1;
};

// The first position as a textbook gives it: A0 at `a0`, B0 at distance `ground` from it in the
// direction `groundAngle`, the crank at `crankAngle` from the ground line A0->B0.
struct LengthsForm {
  LinkLengths lengths;
  double crankAngle = 0;  // degrees, counter-clockwise from the ground line
  Assembly assembly = Assembly::Open;
  Point a0;                // the fixed pivot A0 (default the origin)
  double groundAngle = 0;  // the direction of A0->B0, degrees
};

// The coupler point: the middle of A1B1 when none is given, a point of the fixed plane in the
// first position (as `--p1`), or coordinates in the coupler's own frame (origin A1, u along
// A1->B1, v to its left, as `--coupler-point`).
enum class CouplerPointForm { Middle, Fixed, Frame };
struct CouplerPoint {
  CouplerPointForm form = CouplerPointForm::Middle;
  Point value;  // x,y for Fixed, u,v for Frame
};

// A pose of the coupler: a point of it and the direction of a line on it, degrees.
struct TaskPose {
  Point point;
  double angleDegrees = 0;
};

// A point of a path task: where the coupler point passes, and the crank's rotation from the
// first point (degrees) when the path is timed.
struct TaskPoint {
  Point point;
  std::optional<double> crankDegrees;
};

// A function task given as y(x), as `torvek synthesise function --function` takes it: the
// expression, the range of x, the precision points, and the crank's and the follower's start
// and range (degrees) it is mapped onto.
struct TaskFunction {
  std::string expression;
  Point x;  // x0, x1
  int points = 3;
  Point input, output;  // start, range
};

// A mechanism other than the four-bar by its dimensions, as `torvek analyse` takes it.
struct MechanismPart {
  // "slider-crank", "inverted-slider-crank", "watt-ii", "stephenson-iii" or "slider-six-bar"
  std::string kind;
  // The slider-crank's crank, rod and offset; the inverted slider-crank's crank, ground and
  // slot. A six-bar has none: it is given by its points.
  std::vector<double> dimensions;
  double crankAngle = 0;   // from the slide's direction, or from O2->O4, degrees
  double slideAngle = 0;   // the slider's line, degrees from +x
  double groundAngle = 0;  // O2->O4, degrees from +x
  Point a0;                // the crank's pivot
  bool bySlider = false;   // the slider-crank driven by its slider
  // A six-bar's first position: the four-bar's pivots (a0 above), C1 on the rocker (Watt II)
  // or the coupler point P1, and the second dyad's moving joint D1 and fixed pivot D0.
  Point a1, b0, b1, c1, d1, d0;
};

// Whether a mechanism kind is one of the six-bars (given by points).
bool isSixBarKind(const std::string& kind);

struct LinkageDocument {
  std::string name;   // optional, "" when absent
  std::string notes;  // optional
  std::string unit;   // the length unit's name, "" when not given
  bool byLengths = false;
  PivotPoints points;   // the first position when !byLengths
  LengthsForm lengths;  // the first position when byLengths
  // With byLengths: the points they came out as, written with the file for its reader. On
  // reading they are optional, and when present they must be the points the lengths give (to
  // 1e-9 of the largest length), else the field is refused.
  std::optional<PivotPoints> cameOutAs;
  CouplerPoint couplerPoint;
  Motion motion;  // wholeCircuit is throughLimits without a range
  bool rangeGiven = false;
  // The task a synthesised design was made for, when it is one: the coupler's poses in order
  // (`torvek synthesise motion --save-dir` writes them, `--poses FILE.json` reads them back).
  std::vector<TaskPose> taskPoses;
  // Or the studio's other tasks: a path's points (closed or not), a function's precision pairs
  // (input, output degrees from the ground line) or y(x); one kind of target at most. And the
  // rank of the candidate chosen for it (1 the first), 0 when none is.
  std::vector<TaskPoint> taskPoints;
  bool taskClosed = false;
  std::vector<Point> taskPairs;
  std::optional<TaskFunction> taskFunction;
  int taskCandidate = 0;
  // A mechanism in place of the four-bar (the linkage fields above unused then, and no task);
  // its motion's range and step are degrees of its crank or lengths of its slider, and the
  // step is written only when it was given (a slider's default follows its stroke).
  std::optional<MechanismPart> mechanism;
  bool stepGiven = false;
};

// Where a file is wrong: the line (1-based; 0 for the file as a whole), the field as a dotted
// path ("motion.step", "linkage.lengths.crank"; empty for the file as a whole) and what is wrong.
struct LinkageFileError {
  int line = 0;
  std::string field;
  std::string message;
  // One line: "FILE:LINE: FIELD: MESSAGE" (the parts that are known).
  std::string describe(const std::string& file) const;
};

// Whether the reader takes a file that holds a mechanism rather than a four-bar: only the
// analysis command does; everything else reads four-bars and refuses one, naming the command
// that opens it.
enum class MechanismFiles { Refused, Read };

// Parses the text of a linkage file. Throws LinkageFileError for text that is not JSON, a
// newer version, an unknown, repeated or missing field, a wrong type, a number that is not
// finite, a value out of its range, or more than kMaxLinkageFileBytes.
LinkageDocument parseLinkageDocument(std::string_view text,
                                     MechanismFiles mechanisms = MechanismFiles::Refused);

// The document as the text of a linkage file (ends with a line end). Numbers are written in
// the shortest form that reads back as the same double, so that parse(write(d)) == d.
std::string writeLinkageDocument(const LinkageDocument& document);

// Whether a name can be the length unit's: 1 to 16 bytes, no control character and none of
// , " \ < > & (it stands in CSV headers, SVG axes and table headers unquoted).
bool isUsableUnitName(std::string_view unit);

// The lengths form as the core's input for linkageFromLengths (the coupler point apart).
LengthsInput lengthsInput(const LengthsForm& form);

// The coupler point of the first position in the fixed plane, for pivots A1, B1.
Point couplerPointIn(const CouplerPoint& couplerPoint, Point a1, Point b1);

// The document's first position as every front end finds it: its points, or its lengths closed
// by the core (and then `cameOutAs` set to the points they came out as), the coupler point
// placed in either. Without a linkage, `problem` is the core's reason the lengths do not close.
struct FirstPosition {
  std::optional<Linkage> linkage;
  std::string problem;
};
FirstPosition firstPositionOf(LinkageDocument& document);

}  // namespace torvek::reports
