// The designs' plot as SVG, drawn with the analysis plot's parts: one design's picture for a
// report (its first position, its places at the other targets, its coupler curve, the targets,
// a scale bar and a legend), or every design shown overlaid, each named in the legend. For a
// function the structural error chart is drawn under the linkage.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "reports/svg_parts.h"
#include "reports/synthesis_writers.h"

namespace torvek::reports {

namespace {

using svg::Extent;
using svg::Text;

constexpr double kPlotSize = 760;     // the longer side of the linkage's area, px
constexpr double kMargin = 70;        // room for the tick labels
constexpr double kLeastWidth = 640;   // the areas' width at least, so that the legend fits
constexpr double kChartName = 16;     // more room on the left for the chart's upright name
constexpr double kChartHeight = 260;  // the structural error chart
constexpr double kBelowAxes = 70;     // from an area's bottom to what comes under it
constexpr double kArrow = 36;         // a pose's arrow, px
constexpr std::size_t kMostTargetNumbers = 20;

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                "#8c564b", "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};
// Past ten designs the colours come round again, with a dash of their own each round.
const char* const kDashes[] = {"", "7 3", "2 2", "7 2 2 2"};
const char* const kCurve = "#d62728";   // the coupler curve of the one design
const char* const kTarget = "#1f77b4";  // the targets
const char* const kPlace = "#999";      // the design at the other targets

// Text for the document: the characters XML gives a meaning escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  }
  return out;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A design as the plot draws it: where it is at each target and its coupler curve, by the core.
struct Drawn {
  const Candidate* design = nullptr;
  std::size_t rank = 1;
  const char* colour = "#000";
  const char* dash = "";  // of its first position, overlaid
  std::vector<analysis::Position> places;
  std::vector<Point> curve;
};

Drawn drawn(const Candidate& c, std::size_t rank, const char* colour) {
  Drawn d{&c, rank, colour, kDashes[(rank - 1) / 10 % 4], {}, {}};
  if (analysis::assemblyProblem(c.linkage, c.driver)) return d;
  const analysis::Facts facts = analysis::linkageFacts(c.linkage, c.driver);
  analysis::Motion at;
  at.driver = c.driver;
  at.stepDegrees = c.clockwise ? -1 : 1;
  at.throughLimits = !c.defect.empty();
  for (double t : c.driverTravel) {
    d.places.push_back(analysis::positionAtTravel(c.linkage, facts, at, t));
  }
  // The coupler curve: the driver round the whole circuit.
  analysis::Motion round;
  round.driver = c.driver;
  round.stepDegrees = 1;
  round.throughLimits = true;
  round.wholeCircuit = true;
  if (analysis::positionCount(facts, round) > 100000) return d;
  analysis::analyseMotion(c.linkage, facts, round,
                          [&](const analysis::Position& p) { d.curve.push_back(p.p); });
  return d;
}

// How a design moves, in words: "crank-rocker, the driver A0A1 turns fully, smallest
// transmission angle 71.0°, error 1.78e-15".
std::string described(const Candidate& c) {
  std::string text = escaped(c.grashof) + ", the driver " +
                     (c.driver == analysis::Driver::Crank ? "A0A1" : "B0B1") +
                     (c.driverTurnsFully ? " turns fully" : " rocks") +
                     ", smallest transmission angle " + formatted("%.1f", c.smallestTransmission) +
                     "&#176;, error " + formatted("%.3g", c.error);
  if (!c.defect.empty()) text += ", " + escaped(c.defect);
  return text;
}

// About how wide a line of text is at the document's 12 px sans-serif, for the layout: an entity
// (&#176;) is one character, a byte that continues a UTF-8 character none.
double textWidth(const std::string& text) {
  double characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') i = std::min(text.find(';', i), text.size());
    characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  }
  return 6.6 * characters;
}

class Plot {
 public:
  Plot(const DesignReport& r, bool all) : report_(r), all_(all) {
    const std::size_t count =
        all ? r.candidates.size() : std::min<std::size_t>(1, r.candidates.size());
    for (std::size_t i = 0; i < count; ++i) {
      designs_.push_back(drawn(r.candidates[i], i + 1, all ? kColours[i % 10] : "#000"));
    }
    for (const Pose& p : r.poses) targets_.push_back(p.point);
    for (const PathPoint& p : r.points) targets_.push_back(p.point);
    chart_ = r.task == Task::Function && r.function;
  }

  std::string text();

 private:
  void layOut();
  void layOutChart();
  void writeBurmester(Text& t) const;
  void writeDesign(Text& t, const Drawn& d) const;
  void writeOverlaid(Text& t, const Drawn& d) const;
  void writeTargets(Text& t) const;
  void writeChart(Text& t) const;
  std::vector<svg::LegendEntry> legendEntries() const;
  void writeLegend(Text& t, double top) const;
  void writePivots(Text& t, const Linkage& k, const char* colour, bool named) const;
  std::string at(Point q) const { return view_.at(q); }

  const DesignReport& report_;
  bool all_;
  std::vector<Drawn> designs_;
  std::vector<Point> targets_;
  bool chart_ = false;
  svg::View view_, chartView_;
  svg::Box clip_{};
  double width_ = 0;  // of the areas, px
};

// The view: the designs in every place and the targets, widened by what their coupler curves
// (and, overlaid, the Burmester curves) show of themselves within that box grown by half its
// size on every side; one scale for both axes.
void Plot::layOut() {
  Extent base;
  for (Point q : targets_) base.take(q);
  for (const Drawn& d : designs_) {
    const Linkage& k = d.design->linkage;
    for (Point q : {k.a0, k.a1, k.b0, k.b1, k.p1}) base.take(q);
    for (const analysis::Position& p : d.places) {
      for (Point q : {p.a, p.b, p.p}) base.take(q);
    }
  }
  if (base.empty()) base.take({0, 0});
  const double span = std::max({base.xMax - base.xMin, base.yMax - base.yMin, 1e-9});
  clip_ = {base.xMin - span / 2, base.xMax + span / 2, base.yMin - span / 2, base.yMax + span / 2};
  Extent shown = base;
  auto show = [&](Point q) {
    if (clip_.holds(q)) shown.take(q);
  };
  for (const Drawn& d : designs_) std::for_each(d.curve.begin(), d.curve.end(), show);
  if (all_ && report_.motion) {
    for (Point q : report_.motion->poles) show(q);
    for (const auto& b : report_.motion->burmesterPoints) {
      show(b.circlePoint);
      show(b.centrePoint);
    }
  }
  const double pad = 0.04 * std::max(shown.xMax - shown.xMin, shown.yMax - shown.yMin) + 1e-9;
  view_.left = kMargin + (chart_ ? kChartName : 0);
  view_.top = kMargin;
  view_.xLo = shown.xMin - pad;
  view_.xHi = shown.xMax + pad;
  view_.yLo = shown.yMin - pad;
  view_.yHi = shown.yMax + pad;
  view_.xScale = view_.yScale = kPlotSize / std::max(view_.xHi - view_.xLo, view_.yHi - view_.yLo);
  // Wide enough for the heading and the legend (whose text starts 36 px in).
  width_ = std::max(view_.width(), kLeastWidth);
  if (!all_ && !designs_.empty())
    width_ = std::max(width_, textWidth(described(*designs_[0].design)));
  for (const svg::LegendEntry& e : legendEntries())
    width_ = std::max(width_, 36 + textWidth(e.text));
}

// The chart under the linkage: the structural error over x, the zero line in it.
void Plot::layOutChart() {
  const FunctionResult& f = *report_.function;
  double xLo = 0, xHi = 1, lo = 0, hi = 0;
  if (!f.structuralError.empty()) {
    xLo = std::min(f.structuralError.front().x, f.structuralError.back().x);
    xHi = std::max(f.structuralError.front().x, f.structuralError.back().x);
  }
  for (const auto& s : f.structuralError) {
    if (!std::isfinite(s.errorDegrees)) continue;
    lo = std::min(lo, s.errorDegrees);
    hi = std::max(hi, s.errorDegrees);
  }
  if (!(hi > lo)) hi = lo + 1;
  if (!(xHi > xLo)) xHi = xLo + 1;
  const double pad = 0.06 * (hi - lo);
  chartView_.left = view_.left;
  chartView_.top = view_.top + view_.height() + kBelowAxes;
  chartView_.xLo = xLo;
  chartView_.xHi = xHi;
  chartView_.yLo = lo - pad;
  chartView_.yHi = hi + pad;
  chartView_.xScale = width_ / (xHi - xLo);
  chartView_.yScale = kChartHeight / (chartView_.yHi - chartView_.yLo);
}

std::string Plot::text() {
  layOut();
  if (chart_) layOutChart();
  const double areasBottom =
      chart_ ? chartView_.top + chartView_.height() : view_.top + view_.height();
  const double legendTop = areasBottom + kBelowAxes - 18;
  const double rows = static_cast<double>(legendEntries().size()) + 1;  // and the scale bar
  Text t;
  const std::string what = escaped(taskLine(report_));
  svg::open(t, view_.left + width_ + kMargin, legendTop + 18 * rows + 30,
            all_ ? "TORVEK synthesis: the designs shown, " + what
                 : "TORVEK synthesis: the best design, " + what);
  t.add(
      "<defs><clipPath id=\"plot-area\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
      "height=\"%.2f\"/></clipPath></defs>\n"
      "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
      view_.left, view_.top, view_.width(), view_.height());
  // The heading: the task and how many designs, and the one drawn.
  const std::size_t shown = report_.candidates.size();
  t.add("<g id=\"heading\"><text x=\"%.2f\" y=\"24\">%s: %s%zu design%s shown%s</text>", view_.left,
        what.c_str(), all_ ? "" : "the best of ", shown, shown == 1 ? "" : "s",
        all_ ? ", best first" : "");
  if (!all_ && !designs_.empty()) {
    t.add("<text x=\"%.2f\" y=\"42\">%s</text>", view_.left,
          described(*designs_[0].design).c_str());
  }
  t += "</g>\n";
  const double step = svg::tickStep(std::max(view_.xHi - view_.xLo, view_.yHi - view_.yLo));
  svg::frameAndAxes(t, view_, step, step, {"x", "y"});
  t += "<g clip-path=\"url(#plot-area)\" fill=\"none\" stroke-linejoin=\"round\">\n";
  if (all_) {
    writeBurmester(t);
    for (const Drawn& d : designs_) writeOverlaid(t, d);
  } else if (!designs_.empty()) {
    writeDesign(t, designs_[0]);
  }
  writeTargets(t);
  t += "</g>\n";
  if (chart_) writeChart(t);
  writeLegend(t, legendTop);
  svg::close(t);
  return t.text;
}

// The Burmester curves (4 poses), the poles and the Burmester points (5), as the overlay's
// background.
void Plot::writeBurmester(Text& t) const {
  if (!report_.motion) return;
  const MotionResult& m = *report_.motion;
  auto dot = [&](Point q, double r, const char* fill, const char* stroke) {
    if (!clip_.holds(q)) return;
    t.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\" fill=\"%s\" stroke=\"%s\"/>\n", view_.px(q.x),
          view_.py(q.y), r, fill, stroke);
  };
  t += "<g id=\"burmester-curves\">\n";
  for (const auto& cp : m.curves) {
    dot(cp.circlePoint, 0.8, "#2ca02c", "none");
    dot(cp.centrePoint, 0.8, "#9467bd", "none");
  }
  t += "</g>\n<g id=\"poles\">\n";
  for (Point q : m.poles) dot(q, 3, "none", "#ff7f0e");
  t += "</g>\n<g id=\"burmester-points\">\n";
  for (const auto& b : m.burmesterPoints) {
    dot(b.circlePoint, 3.5, "#2ca02c", "#000");
    dot(b.centrePoint, 3.5, "#9467bd", "#000");
  }
  t += "</g>\n";
}

// Fixed pivots as triangles, moving pivots and the coupler point as rings, named or not.
void Plot::writePivots(Text& t, const Linkage& k, const char* colour, bool named) const {
  for (Point q : {k.a0, k.b0}) {
    t.add(
        "<path class=\"fixed-pivot\" stroke=\"%s\" stroke-width=\"1.5\" fill=\"#fff\" "
        "d=\"M%.2f,%.2f l-7,12 h14 z\"/>\n",
        colour, view_.px(q.x), view_.py(q.y));
  }
  for (Point q : {k.a1, k.b1, k.p1}) {
    t.add(
        "<circle class=\"moving-pivot\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#fff\" "
        "stroke=\"%s\" stroke-width=\"1.5\"/>\n",
        view_.px(q.x), view_.py(q.y), colour);
  }
  if (!named) return;
  const char* names[] = {"A0", "A1", "B0", "B1", "P1"};
  const Point where[] = {k.a0, k.a1, k.b0, k.b1, k.p1};
  for (int n = 0; n < 5; ++n) {
    t.add("<text x=\"%.2f\" y=\"%.2f\" fill=\"#000\" stroke=\"none\">%s</text>\n",
          view_.px(where[n].x) + 8, view_.py(where[n].y) + (n == 0 || n == 2 ? 24 : -8), names[n]);
  }
}

// The one design: at the other targets faint, its coupler curve, and in its first position
// (at the first target) in black with its pivots named.
void Plot::writeDesign(Text& t, const Drawn& d) const {
  const Linkage& k = d.design->linkage;
  t.add("<g id=\"candidate-%zu\">\n", d.rank);
  t.add("<g id=\"places\" stroke=\"%s\" stroke-width=\"1.2\">\n", kPlace);
  for (std::size_t i = 1; i < d.places.size(); ++i) {
    const analysis::Position& p = d.places[i];
    t += "<polyline points=\"" + at(k.a0) + " " + at(p.a) + " " + at(p.b) + " " + at(k.b0) +
         "\"/><polygon points=\"" + at(p.a) + " " + at(p.b) + " " + at(p.p) + "\"/>\n";
  }
  t += "</g>\n";
  const std::vector<bool> present(d.curve.size(), true);
  t.add("<path id=\"coupler-curve\" stroke=\"%s\" stroke-width=\"1.5\" d=\"", kCurve);
  t += svg::brokenPath(view_, d.curve, present, clip_) + "\"/>\n";
  t += "<g id=\"first-position\" stroke=\"#000\" stroke-width=\"2.5\">\n";
  t += "<polyline points=\"" + at(k.a0) + " " + at(k.a1) + " " + at(k.b1) + " " + at(k.b0) +
       "\"/>\n<polygon fill=\"#000\" fill-opacity=\"0.12\" points=\"" + at(k.a1) + " " + at(k.b1) +
       " " + at(k.p1) + "\"/>\n";
  writePivots(t, k, "#000", true);
  t += "</g>\n</g>\n";
}

// A design among the others: its first position and its coupler curve (dashed) in its colour.
void Plot::writeOverlaid(Text& t, const Drawn& d) const {
  const Linkage& k = d.design->linkage;
  t.add("<g id=\"candidate-%zu\" stroke=\"%s\">\n", d.rank, d.colour);
  const std::vector<bool> present(d.curve.size(), true);
  t += "<path class=\"coupler-curve\" stroke-width=\"1\" stroke-dasharray=\"4 2\" d=\"" +
       svg::brokenPath(view_, d.curve, present, clip_) + "\"/>\n";
  t.add("<polyline class=\"first-position\" stroke-width=\"1.8\"%s%s%s points=\"",
        *d.dash ? " stroke-dasharray=\"" : "", d.dash, *d.dash ? "\"" : "");
  t += at(k.a0) + " " + at(k.a1) + " " + at(k.b1) + " " + at(k.b0) +
       "\"/>\n<polygon stroke-width=\"0.8\" points=\"" + at(k.a1) + " " + at(k.b1) + " " +
       at(k.p1) + "\"/>\n";
  writePivots(t, k, d.colour, false);
  t += "</g>\n";
}

// The poses as arrows (the point and the coupler line's direction), the path's points as dots,
// numbered in order (the first and the last only when there are many).
void Plot::writeTargets(Text& t) const {
  // Among designs of many colours the targets are black.
  const char* colour = all_ ? "#000" : kTarget;
  t.add("<g id=\"targets\" stroke=\"%s\" fill=\"%s\">\n", colour, colour);
  for (const Pose& p : report_.poses) {
    const double a = p.angleDegrees * std::numbers::pi / 180;
    const double x = view_.px(p.point.x), y = view_.py(p.point.y);
    const double cx = std::cos(a), sy = std::sin(a);
    const double tx = x + kArrow * cx, ty = y - kArrow * sy;
    // The head: back 9 px along the arrow, 4 px to either side.
    t.add(
        "<g class=\"pose\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
        "stroke-width=\"2\"/><polygon stroke=\"none\" points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f\"/>"
        "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\"/></g>\n",
        x, y, tx, ty, tx, ty, tx - 9 * cx - 4 * sy, ty + 9 * sy - 4 * cx, tx - 9 * cx + 4 * sy,
        ty + 9 * sy + 4 * cx, x, y);
  }
  for (const PathPoint& p : report_.points) {
    t.add("<circle class=\"path-point\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\"/>\n", view_.px(p.point.x),
          view_.py(p.point.y));
  }
  const std::size_t n = targets_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (n > kMostTargetNumbers && i != 0 && i + 1 != n) continue;
    t.add("<text x=\"%.2f\" y=\"%.2f\" stroke=\"none\">%zu</text>\n", view_.px(targets_[i].x) - 14,
          view_.py(targets_[i].y) + 14, i + 1);
  }
  t += "</g>\n";
}

// The structural error over the range, its zero line and the precision points on it.
void Plot::writeChart(Text& t) const {
  const FunctionResult& f = *report_.function;
  const svg::View& v = chartView_;
  svg::frameAndAxes(t, v, svg::tickStep(v.xHi - v.xLo), svg::tickStep(v.yHi - v.yLo, 5),
                    {"x", "structural error (degrees)", true}, "-error");
  t.add(
      "<g id=\"error-chart\" fill=\"none\"><line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
      "stroke=\"#444\"/>\n",
      v.left, v.py(0), v.left + v.width(), v.py(0));
  std::vector<Point> samples;
  for (const auto& s : f.structuralError) samples.push_back({s.x, s.errorDegrees});
  const std::vector<bool> present(samples.size(), true);
  const svg::Box box{v.xLo, v.xHi, v.yLo, v.yHi};
  t.add("<path id=\"structural-error\" stroke=\"%s\" stroke-width=\"1.5\" d=\"", kTarget);
  t += svg::brokenPath(v, samples, present, box) + "\"/>\n";
  // The precision points: where the crank is at a pair's input angle.
  if (!f.structuralError.empty()) {
    const auto& first = f.structuralError.front();
    const auto& last = f.structuralError.back();
    for (const AnglePair& p : f.pairs) {
      if (last.inputDegrees == first.inputDegrees) break;
      const double x = first.x + (p.inputDegrees - first.inputDegrees) /
                                     (last.inputDegrees - first.inputDegrees) * (last.x - first.x);
      t.add(
          "<circle class=\"precision-point\" cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"%s\" "
          "stroke=\"none\"/>\n",
          v.px(x), v.py(0), kCurve);
    }
  }
  t += "</g>\n";
}

// What the legend names: the design or each design, the targets, the task's curves.
std::vector<svg::LegendEntry> Plot::legendEntries() const {
  std::vector<svg::LegendEntry> entries;
  const std::string targets = report_.task == Task::Motion ? "the poses (point and direction)"
                              : report_.task == Task::Path ? "the path's points"
                                                           : "";
  if (all_) {
    for (const Drawn& d : designs_) {
      entries.push_back({d.colour, d.dash, std::to_string(d.rank) + ": " + described(*d.design)});
    }
    entries.push_back({"#444", "4 2", "coupler curves, each in its design's colour"});
    if (!targets.empty()) entries.push_back({"#000", "", targets});
    if (report_.motion && !report_.motion->curves.empty()) {
      entries.push_back({"#2ca02c", "1 3", "circle-point curve (moving pivots in the first pose)"});
      entries.push_back({"#9467bd", "1 3", "centre-point curve (fixed pivots)"});
    }
    if (report_.motion && !report_.motion->poles.empty()) {
      entries.push_back({"#ff7f0e", "", "poles P12, P13, ... (rings)"});
    }
    if (report_.motion && !report_.motion->burmesterPoints.empty()) {
      entries.push_back({"#2ca02c", "",
                         "Burmester points: circle points (green dots) and their "
                         "centre points (purple dots)"});
    }
  } else {
    entries.push_back({"#000", "", "the design in its first position, at the first target"});
    if (!designs_.empty() && designs_[0].places.size() > 1) {
      entries.push_back({kPlace, "", "the design at the other targets"});
    }
    entries.push_back({kCurve, "", "coupler curve (path of P)"});
    if (!targets.empty()) entries.push_back({kTarget, "", targets + ", numbered in order"});
  }
  if (chart_) {
    entries.push_back({kTarget, "",
                       "structural error: the follower's direction against the "
                       "function's"});
    entries.push_back({kCurve, "", "precision points (dots)"});
  }
  return entries;
}

// The legend, and under it the scale bar: a round length of the task's unit at the plot's scale.
void Plot::writeLegend(Text& t, double top) const {
  const std::vector<svg::LegendEntry> entries = legendEntries();
  svg::legend(t, view_.left, top, entries);
  const double span = view_.xHi - view_.xLo;
  const double length = svg::tickStep(span, 5);
  const double y = top + 18 * static_cast<double>(entries.size()) + 6;
  svg::scaleBar(t, view_.left, y, length * view_.xScale,
                shortNumber(length) + " in the task's length unit");
}

}  // namespace

void writeSvg(std::ostream& out, const DesignReport& r) {
  const std::string text = Plot(r, false).text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeAllSvg(std::ostream& out, const DesignReport& r) {
  const std::string text = Plot(r, true).text();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace torvek::reports
