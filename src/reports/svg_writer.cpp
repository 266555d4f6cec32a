// The plot of an analysis as SVG: coupler curve, fixed and moving centrodes, the linkage in its
// first position and at its limits, axes with ticks, legend, and the motion animated by SMIL.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "reports/report_writers.h"
#include "reports/svg_parts.h"

namespace torvek::reports {

namespace {

using svg::Extent;
using svg::Text;

constexpr std::size_t kMaxCurvePoints = 20000;  // per curve; more steps are thinned evenly
constexpr std::size_t kMaxFrames = 360;         // of the animation
constexpr double kPlotSize = 760;               // the longer side of the plot area, px
constexpr double kMargin = 70;                  // room for the tick labels
constexpr double kLegendHeight = 130;

struct Frame {
  Point a, b, p;
  double travel;
};

// The curves of the plot, one point per kept position.
struct Curves {
  std::vector<Point> coupler, fixed, moving;
  std::vector<bool> always, centres;
};

// The limits the facts know of, in the order of the facts.
std::vector<const Limit*> limitsOf(const Facts& f) {
  std::vector<const Limit*> limits;
  for (const std::optional<Limit>* l : {&f.forwardLimit, &f.backwardLimit}) {
    if (*l) limits.push_back(&**l);
  }
  return limits;
}

class SvgWriter : public AnalysisWriter {
 public:
  explicit SvgWriter(std::ostream& out) : out_(out) {}

  void begin(const AnalysisReport& r) override { report_ = r; }

  void position(const Position& p) override {
    // Every stride-th position is kept; when too many are kept, every other one goes and the
    // stride doubles.
    if (count_++ % stride_ == 0) all_.push_back(p);
    if (all_.size() >= 2 * kMaxCurvePoints) {
      std::vector<Position> kept;
      for (std::size_t i = 0; i < all_.size(); i += 2) kept.push_back(all_[i]);
      all_.swap(kept);
      stride_ *= 2;
    }
    last_ = p;
  }

  void end(const Summary&) override {
    // The last position belongs in every curve and in the animation, thinned or not.
    if (!all_.empty() && all_.back().step != last_.step) all_.push_back(last_);
    Text t;
    const Curves curves = collect();
    layOut(curves);
    const double width = view_.width() + 2 * kMargin;
    const double height = view_.height() + 2 * kMargin + kLegendHeight;
    svg::open(t, width, height,
              std::string("TORVEK analysis: ") + analysis::driverName(report_.motion.driver) +
                  " driver, " + report_.facts.classification.type);
    t.add(
        "<defs><clipPath id=\"plot-area\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
        "height=\"%.2f\"/></clipPath></defs>\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
        kMargin, kMargin, view_.width(), view_.height());
    const double step = svg::tickStep(std::max(view_.xHi - view_.xLo, view_.yHi - view_.yLo));
    const std::string unit = report_.lengthUnit.empty() ? "" : " (" + report_.lengthUnit + ")";
    svg::frameAndAxes(t, view_, step, step, {"x" + unit, "y" + unit});
    t += "<g clip-path=\"url(#plot-area)\" fill=\"none\" stroke-linejoin=\"round\">\n";
    writeCurves(t, curves);
    writeLimits(t);
    writeFirstPosition(t);
    writeAnimation(t);
    t += "</g>\n";
    writeLegend(t);
    svg::close(t);
    out_.write(t.text.data(), static_cast<std::streamsize>(t.text.size()));
    out_.flush();
  }

 private:
  Curves collect() const;
  void layOut(const Curves& curves);
  void writeCurves(Text& t, const Curves& curves) const;
  void writeLimits(Text& t) const;
  void writeFirstPosition(Text& t) const;
  std::vector<Frame> animationFrames() const;
  void writeAnimation(Text& t) const;
  void writeLegend(Text& t) const;
  std::string at(Point q) const { return view_.at(q); }

  std::ostream& out_;
  AnalysisReport report_;
  std::vector<Position> all_;
  Position last_;
  std::size_t stride_ = 1;
  std::size_t count_ = 0;
  svg::View view_;
  svg::Box clip_{};
};

Curves SvgWriter::collect() const {
  Curves c;
  for (const Position& p : all_) {
    c.coupler.push_back(p.p);
    c.always.push_back(true);
    c.fixed.push_back(p.centre);
    c.centres.push_back(p.centreExists);
    c.moving.push_back(analysis::seenFromCoupler(report_.linkage, p, p.centre));
  }
  return c;
}

// The view: the linkage's box (every position and limit), widened by what the centrodes show of
// themselves within that box grown by half its size on every side, one scale for both axes.
void SvgWriter::layOut(const Curves& c) {
  const Linkage& k = report_.linkage;
  Extent base;
  for (Point q : {k.a0, k.a1, k.b0, k.b1, k.p1}) base.take(q);
  for (const Position& p : all_) {
    base.take(p.p);
    base.take(p.a);
    base.take(p.b);
  }
  for (const Limit* l : limitsOf(report_.facts)) {
    base.take(l->a);
    base.take(l->b);
    base.take(l->p);
  }
  const double span = std::max({base.xMax - base.xMin, base.yMax - base.yMin, 1e-9});
  clip_ = {base.xMin - span / 2, base.xMax + span / 2, base.yMin - span / 2, base.yMax + span / 2};
  Extent shown = base;
  for (std::size_t i = 0; i < c.fixed.size(); ++i) {
    if (!c.centres[i]) continue;
    if (clip_.holds(c.fixed[i])) shown.take(c.fixed[i]);
    if (clip_.holds(c.moving[i])) shown.take(c.moving[i]);
  }
  const double pad = 0.04 * std::max(shown.xMax - shown.xMin, shown.yMax - shown.yMin) + 1e-9;
  view_.left = view_.top = kMargin;
  view_.xLo = shown.xMin - pad;
  view_.xHi = shown.xMax + pad;
  view_.yLo = shown.yMin - pad;
  view_.yHi = shown.yMax + pad;
  view_.xScale = view_.yScale = kPlotSize / std::max(view_.xHi - view_.xLo, view_.yHi - view_.yLo);
}

void SvgWriter::writeCurves(Text& t, const Curves& c) const {
  t += "<path id=\"fixed-centrode\" stroke=\"#1f77b4\" stroke-width=\"1.5\" d=\"" +
       svg::brokenPath(view_, c.fixed, c.centres, clip_) + "\"/>\n";
  t += "<path id=\"moving-centrode\" stroke=\"#2ca02c\" stroke-width=\"1.5\" "
       "stroke-dasharray=\"6 3\" d=\"" +
       svg::brokenPath(view_, c.moving, c.centres, clip_) + "\"/>\n";
  t += "<path id=\"coupler-curve\" stroke=\"#d62728\" stroke-width=\"1.5\" d=\"" +
       svg::brokenPath(view_, c.coupler, c.always, clip_) + "\"/>\n";
}

// The linkage at its limits, faint and dashed, the coupler point marked.
void SvgWriter::writeLimits(Text& t) const {
  const Linkage& k = report_.linkage;
  t += "<g id=\"limit-positions\" stroke=\"#9467bd\" stroke-dasharray=\"4 3\">\n";
  for (const Limit* l : limitsOf(report_.facts)) {
    t += "<g class=\"limit\"><polyline points=\"" + at(k.a0) + " " + at(l->a) + " " + at(l->b) +
         " " + at(k.b0) + "\"/><polygon points=\"" + at(l->a) + " " + at(l->b) + " " + at(l->p) +
         "\"/>";
    const double x = view_.px(l->p.x), y = view_.py(l->p.y);
    t.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"#9467bd\" stroke=\"none\"/>", x, y);
    t.add(
        "<text x=\"%.2f\" y=\"%.2f\" fill=\"#9467bd\" stroke=\"none\">limit %.2f"
        "&#176;</text></g>\n",
        x + 6, y - 6, l->driverAngle);
  }
  t += "</g>\n";
}

// The linkage in its first position: links, the coupler's triangle, pivots and their names.
void SvgWriter::writeFirstPosition(Text& t) const {
  const Linkage& k = report_.linkage;
  t += "<g id=\"first-position\" stroke=\"#000\" stroke-width=\"2.5\">\n";
  t += "<polyline points=\"" + at(k.a0) + " " + at(k.a1) + " " + at(k.b1) + " " + at(k.b0) +
       "\"/>\n<polygon fill=\"#000\" fill-opacity=\"0.12\" points=\"" + at(k.a1) + " " + at(k.b1) +
       " " + at(k.p1) + "\"/>\n";
  for (Point q : {k.a0, k.b0}) {
    t.add(
        "<path class=\"fixed-pivot\" stroke-width=\"1.5\" fill=\"#fff\" "
        "d=\"M%.2f,%.2f l-7,12 h14 z\"/>\n",
        view_.px(q.x), view_.py(q.y));
  }
  for (Point q : {k.a1, k.b1, k.p1}) {
    t.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#fff\" stroke-width=\"1.5\"/>\n",
          view_.px(q.x), view_.py(q.y));
  }
  const char* names[] = {"A0", "A1", "B0", "B1", "P1"};
  const Point named[] = {k.a0, k.a1, k.b0, k.b1, k.p1};
  for (int n = 0; n < 5; ++n) {
    t.add("<text x=\"%.2f\" y=\"%.2f\" fill=\"#000\" stroke=\"none\">%s</text>\n",
          view_.px(named[n].x) + 8, view_.py(named[n].y) + (n == 0 || n == 2 ? 24 : -8), names[n]);
  }
  t += "</g>\n";
}

// The animation's frames: at most kMaxFrames of the kept positions, evenly, and the last.
std::vector<Frame> SvgWriter::animationFrames() const {
  std::vector<Frame> frames;
  const std::size_t every = std::max<std::size_t>(1, (all_.size() + kMaxFrames - 1) / kMaxFrames);
  for (std::size_t i = 0; i < all_.size(); i += every) {
    frames.push_back({all_[i].a, all_[i].b, all_[i].p, all_[i].travel});
  }
  if (!all_.empty() && (all_.size() - 1) % every != 0) {
    frames.push_back({all_.back().a, all_.back().b, all_.back().p, all_.back().travel});
  }
  return frames;
}

// The animation's timing: the motion's own time at its speed (2 to 60 s), each frame at its
// share of the travel.
std::string animationTiming(const std::vector<Frame>& frames, double speed) {
  const double total = frames.back().travel - frames.front().travel;
  const double seconds =
      std::clamp(speed > 0 ? total * std::numbers::pi / 180 / speed : 10, 2.0, 60.0);
  Text timing;
  timing.add("dur=\"%.3fs\" repeatCount=\"indefinite\" keyTimes=\"", seconds);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const double share =
        i + 1 == frames.size() ? 1.0 : (frames[i].travel - frames.front().travel) / total;
    timing.add(i ? ";%.6f" : "%.6f", share);
  }
  return timing.text + "\"";
}

// The animation: every frame's crank, coupler and rocker, moved by SMIL (no script).
void SvgWriter::writeAnimation(Text& t) const {
  const std::vector<Frame> frames = animationFrames();
  t += "<g id=\"animation\" stroke=\"#ff7f0e\" stroke-width=\"2\" stroke-opacity=\"0.85\">\n";
  if (frames.size() < 2 || !(frames.back().travel > frames.front().travel)) {
    t += "</g>\n";
    return;
  }
  const std::string timing = animationTiming(frames, std::fabs(report_.motion.speed));
  auto animate = [&](const char* attribute, auto text) {
    std::string v;
    for (std::size_t i = 0; i < frames.size(); ++i) v += (i ? ";" : "") + text(frames[i]);
    return std::string("<animate attributeName=\"") + attribute + "\" values=\"" + v + "\" " +
           timing + "/>";
  };
  auto coordinate = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::string(text);
  };
  const Linkage& k = report_.linkage;
  const struct {
    const char* id;
    Point fixed;
    Point Frame::*moving;
  } links[] = {{"moving-crank", k.a0, &Frame::a}, {"moving-rocker", k.b0, &Frame::b}};
  for (const auto& link : links) {
    const Point first = frames[0].*link.moving;
    t.add("<line id=\"%s\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\">", link.id,
          view_.px(link.fixed.x), view_.py(link.fixed.y), view_.px(first.x), view_.py(first.y));
    t += animate("x2", [&](const Frame& f) { return coordinate(view_.px((f.*link.moving).x)); }) +
         animate("y2", [&](const Frame& f) { return coordinate(view_.py((f.*link.moving).y)); }) +
         "</line>\n";
  }
  auto triangle = [&](const Frame& f) { return at(f.a) + " " + at(f.b) + " " + at(f.p); };
  t += "<polygon id=\"moving-coupler\" fill=\"#ff7f0e\" fill-opacity=\"0.25\" points=\"" +
       triangle(frames[0]) + "\">" + animate("points", triangle) + "</polygon>\n";
  t += "</g>\n";
}

void SvgWriter::writeLegend(Text& t) const {
  svg::legend(t, kMargin, kMargin + view_.height() + 52,
              {{"#d62728", "", "coupler curve (path of P)"},
               {"#1f77b4", "", "fixed centrode (instant centre in the fixed plane)"},
               {"#2ca02c", "6 3", "moving centrode (seen from the coupler, in its first position)"},
               {"#000", "", "linkage in its first position"},
               {"#9467bd", "4 3", "limit positions of the driver"},
               {"#ff7f0e", "", "the linkage in motion (animated)"}});
}

}  // namespace

std::unique_ptr<AnalysisWriter> makeSvgWriter(std::ostream& out) {
  return std::make_unique<SvgWriter>(out);
}

}  // namespace torvek::reports
