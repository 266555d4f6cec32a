// `torvek analyse`'s table of options, the command line read by it and its --help.
#include "options/analyse_options.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

#include "reports/linkage_input.h"

namespace torvek::options {

using analysis::Motion;
using analysis::Point;
using reports::columnNames;
using reports::CouplerPointForm;
using reports::defaultColumns;
using reports::isUsableUnitName;
using reports::LengthsForm;
using reports::LinkageDocument;
using reports::LinkageInputError;
using reports::parseColumnList;
using reports::PivotPoints;
using reports::readLinkageFile;

namespace {

// Builds the exception without throwing it; the callers write the throw themselves.
AnalyseError error(const std::string& message) {
  return AnalyseError{message};
}

using Row = OptionRow<AnalyseArguments>;
using Value = OptionValue;
using A = AnalyseArguments;

// The rows' formats and the single formats of the other outputs, from the registry of writers.
const reports::Format* rowsFormat(std::string_view name) {
  // checkExtensions and parseAnalyseOptions compare formats by address, so a lookup here has to
  // yield the registry's own entry and not a copy of it.
  return reports::formatNamed(name, reports::kPositions, "--output");
}
const reports::Format* formatOf(std::string_view option) {
  // The mask takes formats that write positions, facts or both. fileOf and checkExtensions
  // dereference the result untested, so an option passed here must have its format in the
  // registry.
  return reports::formatOf(option, reports::kPositions | reports::kFacts);
}

// The formats of the rows, as --format takes them.
std::string fileOf(const char* option) {
  // The extension is joined on as the registry spells it; no dot is added here.
  return std::string("FILE") + formatOf(option)->extension;
}

void throughLimits(A& a, bool through) {
  // An unset optional compares unequal to both true and false, so the first of the two flags
  // passes. After --through-limits the value is true, and --stop-at-limits then compares it with
  // !false and is refused. The same flag given twice passes this test.
  if (a.given.throughLimits == !through) {
    throw error("--through-limits and --stop-at-limits disagree");
  }
  a.given.throughLimits = through;
}

// Each row pairs an option's description with the setter that stores its value. The setters for
// the linkage and the motion write to a.given, where an unset optional later means "not on the
// command line"; those of the outputs write to a.options. A setter sees one option at a time, so
// conflicts between options are mostly left to combined, mechanismOf and sixBarPoints, which run
// once all are read.
std::vector<Row> makeTable() {
  const std::string points = "points", lengths = "lengths";
  return {
      // The first position: the points, as on the dialogue ...
      {{"--a0", ValueRule::point(), "X,Y", "", "", "the first fixed pivot A0"},
       [](A& a, const Value& v) { a.given.a0 = v.point; }},
      {{"--a1", ValueRule::point(), "X,Y", "", points, "the first moving pivot A1"},
       [](A& a, const Value& v) { a.given.a1 = v.point; }},
      {{"--b0", ValueRule::point(), "X,Y", "", points, "the second fixed pivot B0"},
       [](A& a, const Value& v) { a.given.b0 = v.point; }},
      {{"--b1", ValueRule::point(), "X,Y", "", points, "the second moving pivot B1"},
       [](A& a, const Value& v) { a.given.b1 = v.point; }},
      // ... or the lengths, as a textbook gives them.
      {{"--lengths", ValueRule::lengths(), "GROUND,CRANK,COUPLER,ROCKER", "", lengths,
        "the first position by the four link lengths"},
       [](A& a, const Value& v) { a.given.lengths = v.lengths; }},
      {{"--crank-angle", ValueRule::angle(), "DEG", "0", lengths,
        "the crank's direction, counter-clockwise from the ground line A0->B0"},
       [](A& a, const Value& v) { a.given.crankAngle = v.number; }},
      {{"--assembly", ValueRule::word(assemblyWords()), "", "open", lengths,
        "which of the two ways the lengths close"},
       [](A& a, const Value& v) { a.given.assembly = parseAssembly("--assembly", v.text); }},
      {{"--ground-angle", ValueRule::angle(), "DEG", "0", lengths,
        "the direction of A0->B0, counter-clockwise from +x"},
       [](A& a, const Value& v) { a.given.groundAngle = v.number; }},
      // Other mechanisms, by their dimensions.
      {{"--slider-crank", ValueRule::numbers(2, 3, "CRANK,ROD[,OFFSET]"), "CRANK,ROD[,OFFSET]", "",
        "slider-crank",
        "an offset slider-crank: its slider's line at OFFSET to the left of the crank's pivot"},
       [](A& a, const Value& v) { a.given.sliderCrank = v.numbers; }},
      {{"--slide-angle", ValueRule::angle(), "DEG", "0", "slider-crank",
        "the direction of the slider's line, counter-clockwise from +x"},
       [](A& a, const Value& v) { a.given.slideAngle = v.number; }},
      {{"--input", ValueRule::word({"crank", "slider"}), "", "crank", "slider-crank",
        "what drives the slider-crank"},
       [](A& a, const Value& v) { a.given.bySlider = v.text == "slider"; }},
      {{"--inverted-slider-crank", ValueRule::numbers(3, 3, "CRANK,GROUND,SLOT"),
        "CRANK,GROUND,SLOT", "", "inverted-slider-crank",
        "a quick return: the slot turns on O4 and slides through a block on the crank's end"},
       [](A& a, const Value& v) { a.given.invertedSliderCrank = v.numbers; }},
      {{"--six-bar", ValueRule::word({"watt-ii", "stephenson-iii", "slider"}), "", "", "six-bar",
        "a six-bar: the four-bar of --a0 --a1 --b0 --b1 driven by its crank, and a second dyad "
        "on its rocker (watt-ii) or its coupler point --p1 (stephenson-iii, or slider)"},
       [](A& a, const Value& v) { a.given.sixBar = v.text; }},
      {{"--c1", ValueRule::point(), "X,Y", "", "six-bar",
        "watt-ii: the rocker's point C1 the second dyad hangs on (default: B1)"},
       [](A& a, const Value& v) { a.given.c1 = v.point; }},
      {{"--d1", ValueRule::point(), "X,Y", "", "six-bar",
        "the second dyad's moving joint D1 (slider: on the slider's line, at --slide-angle)"},
       [](A& a, const Value& v) { a.given.d1 = v.point; }},
      {{"--d0", ValueRule::point(), "X,Y", "", "six-bar",
        "the second dyad's fixed pivot D0 (watt-ii, stephenson-iii)"},
       [](A& a, const Value& v) { a.given.d0 = v.point; }},
      // The coupler point, in the fixed plane or in the coupler's frame.
      {{"--p1", ValueRule::point(), "X,Y", "", "", "the coupler point in the first position"},
       [](A& a, const Value& v) { a.given.p1 = v.point; }},
      {{"--coupler-point", ValueRule::point(), "U,V", "", "",
        "the coupler point in the coupler's frame: origin A1, u along A1->B1"},
       [](A& a, const Value& v) { a.given.couplerPoint = v.point; }},
      {{"--unit", ValueRule::text(), "NAME", "", "", "the name of the length unit"},
       [](A& a, const Value& v) {
         // Refused while the option is read, before the name can reach an output: the excluded
         // characters have a meaning of their own in CSV, JSON or XML text.
         if (!isUsableUnitName(v.text)) {
           throw error(
               "--unit wants a short name (1 to 16 characters, none of , \" \\ < > &), not \"" +
               v.text + "\"");
         }
         a.given.unit = v.text;
       }},
      // The motion.
      {{"--driver", ValueRule::word(driverWords()), "", "coupler", "", "the driven link"},
       [](A& a, const Value& v) { a.given.driver = parseDriver("--driver", v.text); }},
      {{"--range", ValueRule::angle(), "DEG", "360", "", "how far the driver turns"},
       [](A& a, const Value& v) { a.given.range = v.number; }},
      {{"--step", ValueRule::angleStep(), "DEG", "10", "",
        "the driver's step; its sign gives the direction"},
       [](A& a, const Value& v) { a.given.step = v.number; }},
      {{"--speed", ValueRule::number(), "W", "1", "",
        "the driver's angular velocity along the motion, rad/s"},
       [](A& a, const Value& v) { a.given.speed = v.number; }},
      {{"--acceleration", ValueRule::number(), "E", "0", "",
        "the driver's angular acceleration along the motion, rad/s2"},
       [](A& a, const Value& v) { a.given.acceleration = v.number; }},
      {{"--through-limits", ValueRule::flag(), "", "", "",
        "at a limit, go on along the other assembly with the driver turning back"},
       [](A& a, const Value&) { throughLimits(a, true); }},
      // The other way, for a linkage file that goes through them.
      {{"--stop-at-limits", ValueRule::flag(), "", "", "",
        "stop before a limit (undoes a linkage file's through_limits)"},
       [](A& a, const Value&) { throughLimits(a, false); }},
      // Through a singular position the form is kept by continuity; this takes the other one.
      {{"--other-form", ValueRule::flag(), "", "", "",
        "take the other form at each singular position"},
       [](A& a, const Value&) { a.given.otherForm = true; }},
      // The outputs.
      {{"--format", ValueRule::word(reports::formatNameList("--output", reports::kPositions), ", "),
        "", "", "",
        "the rows' format (default: from --output's name, a table at a terminal, else CSV)"},
       [](A& a, const Value& v) { a.options.format = rowsFormat(v.text); }},
      {{"--columns", ValueRule::text(), "NAME,...|all", "", "",
        "the columns of the rows, in this order"},
       [](A& a, const Value& v) {
         // The word counts only when it stands alone; in a list such as all,x it goes to
         // parseColumnList like any other name.
         if (v.text == "all") {
           a.options.columns = defaultColumns();
           return;
         }
         // The list's parser throws std::invalid_argument. It is turned into an AnalyseError with
         // the option's name in front, so that a bad column list fails in the same way as the
         // other options do.
         try {
           a.options.columns = parseColumnList(v.text);
         } catch (const std::invalid_argument& e) {
           throw error("--columns: " + std::string(e.what()));
         }
       }},
      {{"--output", ValueRule::outputFile(), "FILE", "", "",
        "the rows' file (default: standard output)"},
       [](A& a, const Value& v) { a.options.outputPath = v.text; }},
      {{"--facts", ValueRule::outputFile(), fileOf("--facts"), "", "",
        "the linkage's facts as name, value and unit"},
       [](A& a, const Value& v) { a.options.factsPath = v.text; }},
      {{"--plot", ValueRule::outputFile(), fileOf("--plot"), "", "",
        "the coupler curve, the centrodes and the limit positions as a picture (a mechanism's: "
        "its links at a few positions and its joints' paths)"},
       [](A& a, const Value& v) { a.options.plotPath = v.text; }},
      {{"--charts", ValueRule::outputFile(), fileOf("--charts"), "", "",
        "the quantities against the driver's travel, a panel each"},
       [](A& a, const Value& v) { a.options.chartsPath = v.text; }},
      {{"--dxf", ValueRule::outputFile(), fileOf("--dxf"), "", "",
        "the linkage, its limits, coupler curve and centrodes as a DXF drawing"},
       [](A& a, const Value& v) { a.options.dxfPath = v.text; }},
      {{"--save", ValueRule::outputFile(), "FILE", "", "",
        "the linkage and motion as given, as a linkage file"},
       [](A& a, const Value& v) { a.options.savePath = v.text; }},
  };
}

// The file's linkage and motion (or none) with the command line's options over them.
LinkageDocument combined(LinkageDocument d, const GivenOptions& g, bool fromFile) {
  // --a0 is left out on purpose: it goes with both forms, as a pivot among the points and as the
  // origin of a linkage given by lengths.
  const bool pointGiven = g.a1 || g.b0 || g.b1;
  if (g.lengths && pointGiven) {
    // Names the first of the three that was given; with --b0, --b1 and --lengths the message
    // speaks of --b0.
    throw error(std::string(g.a1   ? "--a1"
                            : g.b0 ? "--b0"
                                   : "--b1") +
                " and --lengths are two first positions: give the points or the lengths");
  }
  // Lengths given over a document of points change its form, and angles and assembly start from
  // their defaults. A document already by lengths skips this, so its own angles, assembly and A0
  // stay unless an option replaces them below.
  if (g.lengths && !d.byLengths) {
    d.byLengths = true;
    d.lengths = {};
    d.lengths.a0 = d.points.a0;  // a file's A0 stays where it was
  } else if (pointGiven && d.byLengths) {
    // The file's lengths give way to the points given here, over the points the lengths came
    // out as when the file has them.
    d.byLengths = false;
    // From here fromFile means "there are points to fall back on". If the file has only lengths,
    // giving just --b1 leaves it false, and the loop below reports --a0 as missing.
    fromFile = d.cameOutAs.has_value();
    // The points have to be read before the reset on the next line discards them.
    d.points = d.cameOutAs.value_or(PivotPoints{});
    d.cameOutAs.reset();
  }
  // The form is settled by now, whether it came from the file or was switched above; only the
  // options of that form are applied.
  if (d.byLengths) {
    LengthsForm& l = d.lengths;
    // The four lengths are replaced as a whole, the other fields one by one, so --crank-angle
    // alone turns the crank of a file's linkage and keeps the rest.
    if (g.lengths) l.lengths = *g.lengths;
    if (g.a0) l.a0 = *g.a0;
    if (g.crankAngle) l.crankAngle = *g.crankAngle;
    if (g.groundAngle) l.groundAngle = *g.groundAngle;
    if (g.assembly) l.assembly = *g.assembly;
    // Points given with the file are those of the file's lengths; these may differ now.
    if (g.lengths || g.a0 || g.crankAngle || g.groundAngle || g.assembly) d.cameOutAs.reset();
  } else {
    for (const char* lengthsOnly : {"--crank-angle", "--ground-angle", "--assembly"}) {
      // The character after the two dashes tells the three names apart: c, g and a. Another option
      // in this list would need a first letter of its own, or this choice rewritten.
      const bool given = lengthsOnly[2] == 'c'   ? g.crankAngle.has_value()
                         : lengthsOnly[2] == 'g' ? g.groundAngle.has_value()
                                                 : g.assembly.has_value();
      if (given) {
        throw error(std::string(lengthsOnly) + " goes with --lengths GROUND,CRANK,COUPLER,ROCKER");
      }
    }
    // This list, meanings and points run in parallel in the order A0, A1, B0, B1; the loop ties
    // them together by index, so a change of order has to be made in all three.
    const std::pair<const char*, const std::optional<Point>*> pivots[] = {
        {"--a0", &g.a0}, {"--a1", &g.a1}, {"--b0", &g.b0}, {"--b1", &g.b1}};
    const char* meanings[] = {"the first fixed pivot", "the first moving pivot",
                              "the second fixed pivot", "the second moving pivot"};
    Point* points[] = {&d.points.a0, &d.points.a1, &d.points.b0, &d.points.b1};
    for (int n = 0; n < 4; ++n) {
      // A given point replaces the document's. One not given keeps the file's value, or stops at
      // the first pivot missing when there is no file to take it from.
      if (*pivots[n].second) {
        *points[n] = **pivots[n].second;
      } else if (!fromFile) {
        throw error(std::string(pivots[n].first) + " is missing: give " + meanings[n] + " as " +
                    pivots[n].first +
                    " X,Y (or the linkage as --lengths GROUND,CRANK,COUPLER,ROCKER, or a file)");
      }
    }
  }
  // The two say the same thing in different frames, so there is no order of precedence between
  // them. With neither, the document's own coupler point stays.
  if (g.p1 && g.couplerPoint) {
    throw error(kTwoCouplerPoints);
  }
  // The form is stored beside the numbers because the same pair means different points: 3,1 is a
  // place in the fixed plane as Fixed, and 3 along A1->B1 from A1 as Frame.
  if (g.p1) d.couplerPoint = {CouplerPointForm::Fixed, *g.p1};
  if (g.couplerPoint) d.couplerPoint = {CouplerPointForm::Frame, *g.couplerPoint};
  if (g.unit) d.unit = *g.unit;
  Motion& m = d.motion;
  if (g.driver) m.driver = *g.driver;
  if (g.range) {
    m.rangeDegrees = *g.range;
    // Only ever raised here, so a range that came with the file still counts as given.
    d.rangeGiven = true;
  }
  if (g.step) m.stepDegrees = *g.step;
  if (g.speed) m.speed = *g.speed;
  if (g.acceleration) m.acceleration = *g.acceleration;
  if (g.throughLimits) m.throughLimits = *g.throughLimits;
  if (g.otherForm) m.otherFormAtSingular = *g.otherForm;
  // Worked out last, from the merged values. Going through limits covers the whole circuit only
  // when nobody named a range: --through-limits alone sets it, while adding --range 360 clears it
  // even though 360 is also the default.
  m.wholeCircuit = m.throughLimits && !d.rangeGiven;
  return d;
}

// The options that only some mechanisms take, and which.
struct OwnOptions {
  // Spelled as in the option table, since it is looked up among the names the parser reports as
  // given.
  const char* option;
  // Text for the error message only; the decision rests on the flags below.
  const char* goesWith;
  // One flag for each family of mechanisms that mechanismOf tells apart. The four-bar has none,
  // because it takes none of these options.
  bool sliderCrank, invertedSliderCrank, sixBar;
};

// Read in two places: mechanismOf tests the flag of the kind at hand, and parseAnalyseOptions
// refuses each of these options for a four-bar. A flag for six-bars covers all three of them;
// sixBarPoints then narrows --slide-angle, --c1 and --d0 to the kinds that use them.
constexpr OwnOptions kOwnOptions[] = {
    {"--slide-angle", "--slider-crank or --six-bar slider", true, false, true},
    {"--input", "--slider-crank", true, false, false},
    {"--c1", "--six-bar watt-ii", false, false, true},
    {"--d1", "--six-bar", false, false, true},
    {"--d0", "--six-bar watt-ii|stephenson-iii", false, false, true},
};

// A six-bar's points from the options, over a file's when it has them: the four-bar's pivots,
// and the second dyad's joints.
void sixBarPoints(const GivenOptions& g, MechanismOptions& m, bool fromFile) {
  // The kind has to be final before this call. Whatever is neither of these two is treated as the
  // stephenson-iii.
  const bool slider = m.kind == "slider-six-bar", watt = m.kind == "watt-ii";
  // The points that every six-bar needs. --d0 and the point the second dyad hangs on depend on the
  // kind and are handled separately.
  const std::pair<const char*, const std::optional<Point>*> needed[] = {
      {"--a0", &g.a0}, {"--a1", &g.a1}, {"--b0", &g.b0}, {"--b1", &g.b1}, {"--d1", &g.d1}};
  for (const auto& [name, point] : needed) {
    // Over a file a missing point is no error, since the file's value stays in m.
    if (!*point && !fromFile) {
      throw error(std::string(name) + " is missing: a six-bar is given by its points");
    }
  }
  // The slider's second dyad ends on a line and not on a pivot, so D0 is required of the other two
  // kinds and refused for this one.
  if (!slider && !g.d0 && !fromFile) throw error("--d0 is missing: the second dyad's fixed pivot");
  if (slider && g.d0) throw error("--d0 goes with --six-bar watt-ii|stephenson-iii");
  if (!watt && g.c1) throw error("--c1 goes with --six-bar watt-ii");
  // In a watt-ii nothing hangs on the coupler point, so both ways of giving one are refused here,
  // ahead of the general refusal of --coupler-point below.
  if (watt && (g.p1 || g.couplerPoint)) {
    throw error("--six-bar watt-ii hangs its second dyad on the rocker: give --c1, not --p1");
  }
  if (g.couplerPoint) throw error("--coupler-point is the four-bar's: give --p1 with --six-bar");
  // mechanismOf has let --slide-angle through for six-bars as a family; only the one with a slider
  // has a line to turn.
  if (!slider && g.slideAngle) {
    throw error("--slide-angle goes with --slider-crank or --six-bar slider");
  }
  // m holds the file's points or defaults at this point, so each value_or puts the command line
  // over them. The choice of c1 below reads the merged a1 and b1 and has to stay after these two
  // lines.
  m.a0 = g.a0.value_or(m.a0), m.a1 = g.a1.value_or(m.a1), m.b0 = g.b0.value_or(m.b0);
  m.b1 = g.b1.value_or(m.b1), m.d1 = g.d1.value_or(m.d1), m.d0 = g.d0.value_or(m.d0);
  if (fromFile) {
    // c1 holds the point the second dyad hangs on, whichever link carries it: the rocker's point
    // from --c1 for watt-ii, the coupler point from --p1 for the other two.
    m.c1 = watt ? g.c1.value_or(m.c1) : g.p1.value_or(m.c1);
  } else {
    // C1 on the rocker defaults to B1; the coupler point to the middle of A1B1, as the
    // four-bar's.
    const Point middle{(m.a1.x + m.b1.x) / 2, (m.a1.y + m.b1.y) / 2};
    m.c1 = watt ? g.c1.value_or(m.b1) : g.p1.value_or(middle);
  }
}

// The options that name a mechanism by its kind.
std::vector<std::string> mechanismsNamed(const GivenOptions& g) {
  // Empty when no option names a mechanism, which in mechanismOf means that the mechanism came
  // from the file. The order is fixed by the tests below and not by the command line, so an error
  // about two mechanisms names them in this order.
  std::vector<std::string> names;
  if (g.sliderCrank) names.push_back("--slider-crank");
  if (g.invertedSliderCrank) names.push_back("--inverted-slider-crank");
  if (g.sixBar) names.push_back("--six-bar");
  return names;
}

// A mechanism other than the four-bar from the options given, over a linkage file's mechanism
// when it holds one; refuses the four-bar's own options.
MechanismOptions mechanismOf(const GivenOptions& g, const std::set<std::string>& given,
                             const AnalyseOptions& o, const LinkageDocument& file) {
  const std::vector<std::string> named = mechanismsNamed(g);
  if (named.size() > 1)
    throw error(named[0] + " and " + named[1] + " are two mechanisms: give one");
  // A file may be adjusted by options but not replaced by another mechanism, even one of the same
  // kind. This also settles that a file holding a four-bar gets no further here.
  if (!o.linkagePath.empty() && !named.empty()) {
    throw error("\"" + o.linkagePath + "\": a linkage file holds its own " +
                (file.mechanism ? file.mechanism->kind : std::string("four-bar")) + ", and " +
                named[0] + " takes its dimensions from the command line");
  }
  MechanismOptions m;
  // Assigns the MechanismPart base alone; whatever MechanismOptions adds to it keeps its defaults
  // until it is set below.
  if (file.mechanism) static_cast<reports::MechanismPart&>(m) = *file.mechanism;
  // The word slider becomes slider-six-bar, which keeps it apart from slider-crank; the other two
  // words are already the names of their kinds.
  if (g.sixBar) m.kind = *g.sixBar == "slider" ? "slider-six-bar" : *g.sixBar;
  if (g.sliderCrank) m.kind = "slider-crank";
  if (g.invertedSliderCrank) m.kind = "inverted-slider-crank";
  // Here slider means the slider-crank, whereas in sixBarPoints the same name stands for the
  // six-bar with a slider. When both are false the mechanism is taken to be the inverted
  // slider-crank.
  const bool slider = m.kind == "slider-crank", six = reports::isSixBarKind(m.kind);
  // What the messages call the mechanism: the option that named it or, for a file, its kind and
  // the file's path.
  const std::string option =
      named.empty() ? "the " + m.kind + " of \"" + o.linkagePath + "\"" : named[0];
  for (const char* fourBar :
       {"--a1", "--b0", "--b1", "--lengths", "--assembly", "--p1", "--coupler-point", "--driver",
        "--other-form", "--charts", "--dxf", "--columns"}) {
    const std::string_view name(fourBar);
    // Five of the listed options pass for a six-bar. --coupler-point is among them only so that
    // sixBarPoints can refuse it with advice to use --p1 instead.
    const bool sixBarTakes = name == "--a1" || name == "--b0" || name == "--b1" || name == "--p1" ||
                             name == "--coupler-point";
    // Asks the parser's set of given names and not g, because --charts, --dxf and --columns are
    // stored among the outputs and leave no trace in g.
    if (given.count(fourBar) && !(six && sixBarTakes))
      throw error(std::string(fourBar) + " is the four-bar's: not with " + option);
  }
  for (const OwnOptions& own : kOwnOptions) {
    // Exactly one flag is consulted. For a slider-crank --input passes and --d1 is refused with
    // "goes with --six-bar".
    const bool takes = slider ? own.sliderCrank : six ? own.sixBar : own.invertedSliderCrank;
    if (!takes && given.count(own.option))
      throw error(std::string(own.option) + " goes with " + own.goesWith);
  }
  // Kept out of kOwnOptions because a four-bar given by lengths takes --ground-angle too, and that
  // table is refused whole for four-bars.
  if (g.groundAngle && m.kind != "inverted-slider-crank")
    throw error("--ground-angle goes with --inverted-slider-crank");
  // The points already fix where the crank starts, so an angle beside them could contradict them.
  if (six && g.crankAngle) {
    throw error("--crank-angle goes with --slider-crank: a six-bar's crank stands at A0->A1");
  }
  // Options over the file's values, or over the defaults when there is no file. The refusals above
  // have to come first, or an option that the kind does not take would be merged silently.
  m.crankAngle = g.crankAngle.value_or(m.crankAngle);
  m.slideAngle = g.slideAngle.value_or(m.slideAngle);
  m.groundAngle = g.groundAngle.value_or(m.groundAngle);
  m.a0 = g.a0.value_or(m.a0);
  // --input crank is stored as false and not as unset, so it overrides a file's mechanism driven
  // by its slider.
  m.bySlider = g.bySlider.value_or(m.bySlider);
  // Whether a range or step was given has to survive the merge: by the usage text, a slider's
  // input without them runs the stroke between the dead centres in 36 steps, which the merged
  // numbers alone could not tell.
  m.rangeGiven = g.range.has_value() || file.rangeGiven;
  m.stepGiven = g.step.has_value() || file.stepGiven;
  // A six-bar is given by points and has no dimensions to read, so it leaves before them.
  if (six) {
    sixBarPoints(g, m, file.mechanism.has_value());
    return m;
  }
  // For a mechanism from a file neither option is set, and the dimensions stay the file's.
  if (g.sliderCrank || g.invertedSliderCrank) {
    m.dimensions = slider ? *g.sliderCrank : *g.invertedSliderCrank;
  }
  for (std::size_t n = 0; n + (slider ? 1 : 0) < m.dimensions.size(); ++n) {
    if (!(m.dimensions[n] > 0)) {
      throw error(option + " wants lengths greater than zero (an offset may be any number)");
    }
  }
  return m;
}

// The mechanism's document as given, for --save: the file's name and notes, the mechanism, the
// unit and the motion as the options leave them.
LinkageDocument mechanismDocument(LinkageDocument d, const AnalyseOptions& o) {
  // Copies only the part that a linkage file holds; the two given flags travel separately, below.
  d.mechanism = static_cast<const reports::MechanismPart&>(*o.mechanism);
  // A slider-crank typed as 2,5 is written as 2,5,0, so the document carries the offset
  // explicitly. The options' own dimensions stay as given, because this works on the copy.
  if (d.mechanism->kind == "slider-crank" && d.mechanism->dimensions.size() < 3) {
    d.mechanism->dimensions.push_back(0);  // the offset, as the file writes it
  }
  // Taken from o.input, so the caller has to put the merged unit there before this call and may
  // replace o.input with the result only afterwards.
  d.unit = o.input.unit;
  // The motion's fields have been merged already by the caller; those not copied here keep what
  // the file's document had.
  d.motion.rangeDegrees = o.motion.rangeDegrees;
  d.motion.stepDegrees = o.motion.stepDegrees;
  d.motion.speed = o.motion.speed;
  d.motion.acceleration = o.motion.acceleration;
  d.motion.throughLimits = o.motion.throughLimits;
  d.rangeGiven = o.mechanism->rangeGiven;
  d.stepGiven = o.mechanism->stepGiven;
  return d;
}

// Every output file's name against what its option writes; the rows' format taken from
// --output's name when --format does not give it.
void checkExtensions(AnalyseOptions& o) {
  // An empty path stands for standard output, which has no name to check or to take a format from.
  if (!o.outputPath.empty()) {
    const reports::Format* named = reports::formatOfPath(o.outputPath);
    // A name decides the format only when --format is absent and the name belongs to a format of
    // the rows. A name that belongs to another output's format fails the comparison, is not
    // adopted, and goes on to the check below.
    if (!o.format && named && named == rowsFormat(named->name)) {
      o.format = named;
    }
    // With neither a format nor a telling name the file is checked as CSV, but o.format is left
    // unset.
    const reports::Format& writes = o.format ? *o.format : *rowsFormat("csv");
    if (auto problem = reports::extensionProblem("--output", o.outputPath, writes))
      throw error(*problem);
  }
  // The outputs with a single format each, so that the option alone decides which extension is
  // right. --save is not among them and its name is not checked here.
  const std::pair<const char*, const std::string*> files[] = {{"--facts", &o.factsPath},
                                                              {"--plot", &o.plotPath},
                                                              {"--charts", &o.chartsPath},
                                                              {"--dxf", &o.dxfPath}};
  for (const auto& [option, path] : files) {
    if (path->empty()) continue;
    if (auto problem = reports::extensionProblem(option, *path, *formatOf(option)))
      throw error(*problem);
  }
}

// The outputs and what each writes, from the table of formats.
std::string formatsHelp() {
  std::string text =
      "The outputs (the rows' format from --output's name when --format is not given; a file\n"
      "named for another format is refused):\n";
  for (const reports::Format& f : reports::formats()) {
    // Leaves out formats that no option selects and those that write neither rows nor facts.
    if (!f.option || !f.writes(reports::kPositions | reports::kFacts)) continue;
    const bool rows = std::string_view(f.option) == "--output";
    // The rows share one option and are told apart by --format, so their lines start with that;
    // for the others the option itself is the choice, as in --plot FILE with its extension.
    const std::string how =
        rows ? std::string("--format ") + f.name : std::string(f.option) + " FILE" + f.extension;
    // Room for 159 characters and the terminating zero. snprintf cuts what is longer, so a
    // format's help has to be short enough for the newline to fit.
    char line[160];
    // The first column is padded to 18 characters to line the help texts up. The last three
    // strings add the extension in brackets for a format of the rows and are empty for the others.
    std::snprintf(line, sizeof line, "  %-18s %s%s%s%s\n", how.c_str(), f.help,
                  rows ? " (FILE" : "", rows ? f.extension : "", rows ? ")" : "");
    text += line;
  }
  return text;
}

// A comma-separated list broken after its commas into lines of at most `width`, indented.
std::string wrapped(const std::string& list, int indent, std::size_t width) {
  // The line starts with its indent already in place, so the indent counts towards the width.
  std::string text, line(indent, ' ');
  std::size_t from = 0;
  while (from < list.size()) {
    std::size_t comma = list.find(',', from);
    // One past the comma, so the comma stays with the word before it and a break never starts a
    // line with one. The last word has no comma and runs to the end of the list.
    const std::size_t end = comma == std::string::npos ? list.size() : comma + 1;
    const std::string word = list.substr(from, end - from);
    // With indent 2 and width 8, "ab,cd,ef" fills the first line to exactly 8 characters with
    // "ab,cd,"; "ef" would make 10 and starts the next. The second test keeps a line that holds
    // only its indent from being written, so a word wider than the width gets a long line of its
    // own and no blank one before it.
    if (line.size() + word.size() > width && line.size() > static_cast<std::size_t>(indent)) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    line += word;
    from = end;
  }
  // The last line is still pending when the loop ends. An empty list gives a line of the indent
  // alone.
  return text + line + "\n";
}

// Where each row stands in the synopsis.
constexpr const char kSynopsis[] =
    "usage: torvek analyse {--a0} {--a1} {--b0} {--b1} [{--p1}]\n"
    "         [{--driver}] [{--range}] [{--step}]\n"
    "         [{--speed}] [{--acceleration}] [{--through-limits}|{--stop-at-limits}]\n"
    "         [{--other-form}]\n"
    "         [{--format}] [{--columns}] [{--output}]\n"
    "         [{--facts}] [{--plot}] [{--charts}]\n"
    "         [{--dxf}] [{--unit}] [{--save}]\n"
    "   or: torvek analyse {--lengths} [{--crank-angle}]\n"
    "         [{--assembly}] [{--a0}] [{--ground-angle}]\n"
    "         [{--p1} | {--coupler-point}] [the options above]\n"
    "   or: torvek analyse FILE [the options above, over the linkage file's]\n"
    "   or: torvek analyse {--slider-crank} [{--crank-angle}]\n"
    "         [{--slide-angle}] [{--input}] [{--a0}]\n"
    "         [the motion's options above] [{--output}] [{--facts}] [{--plot}] [{--unit}]\n"
    "         [{--save}]\n"
    "   or: torvek analyse {--inverted-slider-crank} [{--crank-angle}]\n"
    "         [{--ground-angle}] [{--a0}] [the options of a slider-crank]\n"
    "   or: torvek analyse {--six-bar} {--a0} {--a1} {--b0} {--b1}\n"
    "         [{--c1} | {--p1}] {--d1} [{--d0} | {--slide-angle}]\n"
    "         [the options of a slider-crank]\n";

}  // namespace

// Built on the first call and kept until the program ends, so references to it stay valid. The
// parser, the JSON and the synopsis all read this one table, so a row added in makeTable reaches
// the parser and the JSON without further change.
const std::vector<OptionRow<AnalyseArguments>>& analyseOptionTable() {
  static const std::vector<Row> table = makeTable();
  return table;
}

std::string analyseOptionsJson() {
  // Passes on the descriptions alone; the setters have no place in the JSON.
  return optionTableJson(descriptionsOf(analyseOptionTable()));
}

// Reads the options into a, then the linkage file if one is named, and then goes one of two ways:
// a mechanism by mechanismOf and mechanismDocument, or a four-bar by combined. Both put the
// command line over the file and both end with checkExtensions. Problems found here and in these
// helpers are thrown as AnalyseError.
AnalyseOptions parseAnalyseOptions(const std::vector<std::string>& arguments) {
  AnalyseArguments a;
  AnalyseOptions& o = a.options;
  OptionDialect dialect;
  dialect.helpAndEndOfOptions = true;
  dialect.operands = true;
  dialect.valueNotAnOption = true;
  // The one argument that is not an option: the linkage file.
  const auto linkageFile = [&o](const std::string& name) {
    // An empty path is the mark for "no file yet", so a second name is refused and does not
    // replace the first.
    if (!o.linkagePath.empty()) {
      throw error("\"" + name + "\" is a second linkage file after \"" + o.linkagePath + "\"");
    }
    o.linkagePath = name;
  };
  const ParsedOptions parsed =
      parseOptionRows(analyseOptionTable(), dialect, arguments, 0, "", a, linkageFile);
  o.help = parsed.help;
  // Help returns before the file is opened or anything is found missing, so it works without a
  // linkage on the command line.
  if (o.help) return o;
  const GivenOptions& g = a.given;
  // Stays as constructed when no file is named; the merges below then start from the defaults.
  LinkageDocument fromFile;
  if (!o.linkagePath.empty()) {
    try {
      fromFile = readLinkageFile(o.linkagePath, reports::MechanismFiles::Read);
    } catch (const LinkageInputError& e) {
      // Only the reader's own error is translated, with its message kept; another exception would
      // pass through unchanged.
      throw error(e.message);
    }
  }
  // A file can make this a mechanism's analysis without any option naming one.
  if (g.sliderCrank || g.invertedSliderCrank || g.sixBar || fromFile.mechanism) {
    o.mechanism = mechanismOf(g, parsed.given, o, fromFile);
    // The file's motion (degrees of the crank, lengths of a slider), the options' over it.
    Motion& m = o.motion;
    const Motion& file = fromFile.motion;
    // False here means that no file was named, because mechanismOf has already refused a file's
    // four-bar together with an option that names a mechanism.
    const bool filed = fromFile.mechanism.has_value();
    // Three sources in order: the option, the file's value, and otherwise what o.motion was
    // constructed with. The same holds for the next three lines.
    m.rangeDegrees = g.range.value_or(filed ? file.rangeDegrees : m.rangeDegrees);
    m.stepDegrees = g.step.value_or(filed ? file.stepDegrees : m.stepDegrees);
    m.speed = g.speed.value_or(filed ? file.speed : m.speed);
    m.acceleration = g.acceleration.value_or(filed ? file.acceleration : m.acceleration);
    // --stop-at-limits is stored as false, so value_or returns it and a file's own setting is not
    // consulted.
    m.throughLimits = g.throughLimits.value_or(filed && file.throughLimits);
    o.input.unit = g.unit.value_or(filed ? fromFile.unit : "");
    // The file's document is moved from here, so neither fromFile nor the reference file may be
    // read after this line. The unit set just above is read inside the call, before the result
    // replaces o.input.
    o.input = mechanismDocument(std::move(fromFile), o);
    checkExtensions(o);
    // Has to come after checkExtensions, which may have set the format from the output's name;
    // tested earlier, a refused format chosen through the name alone would slip by. An unset
    // format passes.
    if (o.format && o.format != rowsFormat("csv") && o.format != rowsFormat("json")) {
      throw error(std::string("--format ") + o.format->name + " is the four-bar's: a " +
                  o.mechanism->kind + "'s rows are csv or json");
    }
    return o;
  }
  // Only a four-bar gets this far, so any option in that table is out of place, whatever its flags
  // say.
  for (const OwnOptions& own : kOwnOptions) {
    if (parsed.given.count(own.option)) {
      throw error(std::string(own.option) + " goes with " + own.goesWith);
    }
  }
  // The last argument tells combined whether pivots missing from the command line may be taken
  // from the document.
  o.input = combined(std::move(fromFile), a.given, !o.linkagePath.empty());
  // Copied after the merge, so that the analysis and a saved file work from the same motion.
  o.motion = o.input.motion;
  // Middle is the form left when nobody gave a coupler point, so this is also true for a point
  // that came with the file.
  o.couplerPointGiven = o.input.couplerPoint.form != CouplerPointForm::Middle;
  // For a four-bar by points the first position is worked out here, and the line counts on it
  // being present. For one by lengths o.linkage is left as constructed, and o.input.byLengths
  // tells the two cases apart.
  if (!o.input.byLengths) o.linkage = *firstPositionOf(o.input).linkage;
  checkExtensions(o);
  return o;
}

std::string analyseSynopsis() {
  // The names in braces in kSynopsis refer to rows of the table, so an option renamed in makeTable
  // has to be renamed there as well.
  return synopsisText(descriptionsOf(analyseOptionTable()), kSynopsis);
}

std::string analyseUsageText() {
  // The synopsis, the formats and the columns are put together from their tables, but the prose
  // between them is fixed text: a default or a rule that it mentions, such as the 36 steps or the
  // middle of A1B1, has to be changed here by hand when the code changes. The columns are wrapped
  // at 88 characters with an indent of two.
  return analyseSynopsis() +
         "(torvek analyze is the same.) With --lengths, A0 is at the origin (or --a0), B0 along\n"
         "+x (or --ground-angle), the crank at --crank-angle from A0->B0; open: B1 left of the\n"
         "line A1->B0, crossed: mirrored in it. --coupler-point U,V: origin A1, u along A1->B1,\n"
         "v to its left. --save writes the linkage and motion as given as a linkage file;\n"
         "--stop-at-limits undoes a linkage file's through_limits.\n"
         "--speed and --acceleration are the driver's along the motion: with a negative step\n"
         "it turns clockwise, so its own angular velocity is -W.\n"
         "At a singular position (a change point's, where the driven dyad lies in line and its\n"
         "two forms meet) the motion keeps its form by continuity: a parallelogram stays a\n"
         "parallelogram; --other-form takes the other form there. Rows at singular positions\n"
         "and at limits give no rates (empty in CSV, null in JSON, \"singular\" in a table).\n"
         "Turns the driver through the range and reports, per position, the angles, pivots,\n"
         "coupler point, instant centre, transmission angle and the rates of every link, with\n"
         "the linkage's Grashof type, limit positions and transmission extremes.\n"
         "A slider-crank or an inverted slider-crank is analysed by the mechanism core: its\n"
         "rows are CSV or JSON (--format csv|json), a column per quantity in its own unit (a\n"
         "slider's place in the length unit, its speed in length/s); --facts writes its stroke\n"
         "or swing, dead centres, time ratio and transmission extremes. --crank-angle is from\n"
         "the slide's direction (from O2->O4); with --input slider, --range and --step are\n"
         "lengths (default: the stroke between the dead centres, in 36 steps).\n"
         "--save writes a mechanism as a linkage file of version 2, which torvek analyse FILE\n"
         "opens (the options given with it go over the file's).\n"
         "A six-bar is given by its first position's points and driven by its crank A0A1: the\n"
         "four-bar's pivots, the point its second dyad hangs on (--c1 on the rocker for watt-ii,\n"
         "default B1; --p1 on the coupler for stephenson-iii and slider, default the middle of\n"
         "A1B1) and that dyad's joint D1 with its fixed pivot --d0 (slider: D1 slides along the\n"
         "line through it at --slide-angle); --facts adds the output's dwell, if it has one.\n" +
         formatsHelp() +
         "--columns chooses the columns of the rows and their order (all: every one, the\n"
         "default except in a table at a terminal, which shows those that fit). The columns:\n" +
         wrapped(columnNames(), 2, 88);
}

}  // namespace torvek::options
