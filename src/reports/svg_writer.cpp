// The plot of an analysis as SVG: coupler curve, fixed and moving centrodes, the linkage in its
// first position and at its limits, axes with ticks, legend, and the motion animated by SMIL.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "reports/report_writers.h"

namespace torvek::analysis {

namespace {

constexpr std::size_t kMaxCurvePoints = 20000;  // per curve; more steps are thinned evenly
constexpr std::size_t kMaxFrames = 360;         // of the animation
constexpr double kPlotSize = 760;               // the longer side of the plot area, px
constexpr double kMargin = 70;                  // room for the tick labels
constexpr double kLegendHeight = 130;

struct Sample {
  Point p, centre, moving;
  bool centreExists;
};

struct Frame {
  Point a, b, p;
  double travel;
};

struct Box {
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  void take(Point q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    xMin = std::min(xMin, q.x);
    xMax = std::max(xMax, q.x);
    yMin = std::min(yMin, q.y);
    yMax = std::max(yMax, q.y);
  }
  bool holds(Point q) const { return q.x >= xMin && q.x <= xMax && q.y >= yMin && q.y <= yMax; }
};

// 1, 2 or 5 times a power of ten, near a seventh of the span.
double tickStep(double span) {
  const double raw = span / 7;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

class SvgWriter : public ReportWriter {
 public:
  explicit SvgWriter(std::ostream& out) : out_(out) {}

  void begin(const Report& r) override { report_ = r; }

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
    write();
    out_.flush();
  }

 private:
  void write();
  std::string at(Point q) const {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f", sx(q.x), sy(q.y));
    return text;
  }
  double sx(double x) const { return kMargin + (x - view_.xMin) * scale_; }
  double sy(double y) const { return kMargin + (view_.yMax - y) * scale_; }
  std::string path(const std::vector<Point>& points, const std::vector<bool>& present,
                   const Box& clip) const;

  std::ostream& out_;
  Report report_;
  std::vector<Position> all_;
  Position last_;
  std::size_t stride_ = 1;
  std::size_t count_ = 0;
  Box view_;
  double scale_ = 1;
};

// A polyline broken wherever a point is missing or outside the clip box.
std::string SvgWriter::path(const std::vector<Point>& points, const std::vector<bool>& present,
                            const Box& clip) const {
  std::string d;
  bool drawing = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!present[i] || !clip.holds(points[i])) {
      drawing = false;
      continue;
    }
    d += drawing ? " L" : " M";
    d += at(points[i]);
    drawing = true;
  }
  return d.empty() ? std::string("M0,0") : d.substr(1);
}

void SvgWriter::write() {
  const Linkage& k = report_.linkage;
  const Facts& f = report_.facts;

  std::vector<Point> curve, fixed, moving;
  std::vector<bool> always, centres;
  Box base;
  for (Point q : {k.a0, k.a1, k.b0, k.b1, k.p1}) base.take(q);
  for (const Position& p : all_) {
    curve.push_back(p.p);
    always.push_back(true);
    base.take(p.p);
    base.take(p.a);
    base.take(p.b);
    fixed.push_back(p.centre);
    centres.push_back(p.centreExists);
    moving.push_back(seenFromCoupler(k, p, p.centre));
  }
  for (const std::optional<Limit>* l : {&f.forwardLimit, &f.backwardLimit}) {
    if (!*l) continue;
    base.take((*l)->a);
    base.take((*l)->b);
    base.take((*l)->p);
  }
  // The centrodes may run far off; they are shown within the linkage's box widened by half
  // its size on each side, and the view takes in what is shown.
  const double span = std::max({base.xMax - base.xMin, base.yMax - base.yMin, 1e-9});
  Box clip{base.xMin - span / 2, base.xMax + span / 2, base.yMin - span / 2, base.yMax + span / 2};
  view_ = base;
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    if (!centres[i]) continue;
    if (clip.holds(fixed[i])) view_.take(fixed[i]);
    if (clip.holds(moving[i])) view_.take(moving[i]);
  }
  const double pad = 0.04 * std::max(view_.xMax - view_.xMin, view_.yMax - view_.yMin) + 1e-9;
  view_ = {view_.xMin - pad, view_.xMax + pad, view_.yMin - pad, view_.yMax + pad};
  const double w = view_.xMax - view_.xMin, h = view_.yMax - view_.yMin;
  scale_ = kPlotSize / std::max(w, h);  // one scale for both axes
  const double plotW = w * scale_, plotH = h * scale_;
  const double width = plotW + 2 * kMargin, height = plotH + 2 * kMargin + kLegendHeight;

  std::string t;
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
                width, height, width, height);
  t += buf;
  t += "<title>TORVEK analysis: ";
  t += driverName(report_.motion.driver);
  t += " driver, ";
  t += f.classification.type;
  t += "</title>\n";
  std::snprintf(buf, sizeof buf,
                "<defs><clipPath id=\"plot-area\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
                "height=\"%.2f\"/></clipPath></defs>\n"
                "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                kMargin, kMargin, plotW, plotH);
  t += buf;

  // Axes: the frame of the plot, ticks and numbers at its bottom and left, a light grid.
  t += "<g id=\"axes\" stroke=\"#444\" fill=\"none\">\n";
  std::snprintf(buf, sizeof buf,
                "<rect id=\"frame\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
                kMargin, kMargin, plotW, plotH);
  t += buf;
  const double step = tickStep(std::max(w, h));
  std::string labels;
  for (double x = std::ceil(view_.xMin / step) * step; x <= view_.xMax; x += step) {
    const double px = sx(x);
    std::snprintf(buf, sizeof buf,
                  "<line class=\"tick\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
                  "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
                  "stroke=\"#ddd\"/>\n",
                  px, kMargin + plotH, px, kMargin + plotH + 6, px, kMargin, px, kMargin + plotH);
    t += buf;
    std::snprintf(buf, sizeof buf, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%g</text>\n",
                  px, kMargin + plotH + 20, std::fabs(x) < step / 1e6 ? 0.0 : x);
    labels += buf;
  }
  for (double y = std::ceil(view_.yMin / step) * step; y <= view_.yMax; y += step) {
    const double py = sy(y);
    std::snprintf(buf, sizeof buf,
                  "<line class=\"tick\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
                  "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
                  "stroke=\"#ddd\"/>\n",
                  kMargin - 6, py, kMargin, py, kMargin, py, kMargin + plotW, py);
    t += buf;
    std::snprintf(buf, sizeof buf, "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%g</text>\n",
                  kMargin - 9, py + 4, std::fabs(y) < step / 1e6 ? 0.0 : y);
    labels += buf;
  }
  t += "</g>\n<g id=\"tick-labels\" fill=\"#222\">\n" + labels;
  std::snprintf(buf, sizeof buf,
                "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">x</text>\n"
                "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">y</text>\n</g>\n",
                kMargin + plotW / 2, kMargin + plotH + 40, kMargin - 50, kMargin + plotH / 2);
  t += buf;

  t += "<g clip-path=\"url(#plot-area)\" fill=\"none\" stroke-linejoin=\"round\">\n";
  t += "<path id=\"fixed-centrode\" stroke=\"#1f77b4\" stroke-width=\"1.5\" d=\"" +
       path(fixed, centres, clip) + "\"/>\n";
  t += "<path id=\"moving-centrode\" stroke=\"#2ca02c\" stroke-width=\"1.5\" "
       "stroke-dasharray=\"6 3\" d=\"" +
       path(moving, centres, clip) + "\"/>\n";
  t += "<path id=\"coupler-curve\" stroke=\"#d62728\" stroke-width=\"1.5\" d=\"" +
       path(curve, always, clip) + "\"/>\n";

  // The linkage at its limits, faint and dashed, the coupler point marked.
  t += "<g id=\"limit-positions\" stroke=\"#9467bd\" stroke-dasharray=\"4 3\">\n";
  for (const std::optional<Limit>* l : {&f.forwardLimit, &f.backwardLimit}) {
    if (!*l) continue;
    const Limit& q = **l;
    t += "<g class=\"limit\"><polyline points=\"" + at(k.a0) + " " + at(q.a) + " " + at(q.b) + " " +
         at(k.b0) + "\"/><polygon points=\"" + at(q.a) + " " + at(q.b) + " " + at(q.p) + "\"/>";
    std::snprintf(buf, sizeof buf,
                  "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"#9467bd\" stroke=\"none\"/>",
                  sx(q.p.x), sy(q.p.y));
    t += buf;
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%.2f\" y=\"%.2f\" fill=\"#9467bd\" stroke=\"none\">limit %.2f"
                  "&#176;</text></g>\n",
                  sx(q.p.x) + 6, sy(q.p.y) - 6, q.driverAngle);
    t += buf;
  }
  t += "</g>\n";

  // The linkage in its first position.
  t += "<g id=\"first-position\" stroke=\"#000\" stroke-width=\"2.5\">\n";
  t += "<polyline points=\"" + at(k.a0) + " " + at(k.a1) + " " + at(k.b1) + " " + at(k.b0) +
       "\"/>\n<polygon fill=\"#000\" fill-opacity=\"0.12\" points=\"" + at(k.a1) + " " + at(k.b1) +
       " " + at(k.p1) + "\"/>\n";
  for (Point q : {k.a0, k.b0}) {
    std::snprintf(buf, sizeof buf,
                  "<path class=\"fixed-pivot\" stroke-width=\"1.5\" fill=\"#fff\" "
                  "d=\"M%.2f,%.2f l-7,12 h14 z\"/>\n",
                  sx(q.x), sy(q.y));
    t += buf;
  }
  for (Point q : {k.a1, k.b1, k.p1}) {
    std::snprintf(
        buf, sizeof buf,
        "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3.5\" fill=\"#fff\" stroke-width=\"1.5\"/>\n", sx(q.x),
        sy(q.y));
    t += buf;
  }
  const char* names[] = {"A0", "A1", "B0", "B1", "P1"};
  const Point named[] = {k.a0, k.a1, k.b0, k.b1, k.p1};
  for (int n = 0; n < 5; ++n) {
    std::snprintf(buf, sizeof buf,
                  "<text x=\"%.2f\" y=\"%.2f\" fill=\"#000\" stroke=\"none\">%s</text>\n",
                  sx(named[n].x) + 8, sy(named[n].y) + (n == 0 || n == 2 ? 24 : -8), names[n]);
    t += buf;
  }
  t += "</g>\n";

  // The animation: every frame's crank, coupler and rocker, moved by SMIL (no script).
  std::vector<Frame> frames;
  const std::size_t every = std::max<std::size_t>(1, (all_.size() + kMaxFrames - 1) / kMaxFrames);
  for (std::size_t i = 0; i < all_.size(); i += every) {
    frames.push_back({all_[i].a, all_[i].b, all_[i].p, all_[i].travel});
  }
  if (!all_.empty() && (all_.size() - 1) % every != 0) {
    frames.push_back({all_.back().a, all_.back().b, all_.back().p, all_.back().travel});
  }
  t += "<g id=\"animation\" stroke=\"#ff7f0e\" stroke-width=\"2\" stroke-opacity=\"0.85\">\n";
  if (frames.size() >= 2 && frames.back().travel > frames.front().travel) {
    const double total = frames.back().travel - frames.front().travel;
    const double speed = std::fabs(report_.motion.speed);
    double seconds = speed > 0 ? total * std::numbers::pi / 180 / speed : 10;
    seconds = std::clamp(seconds, 2.0, 60.0);
    std::string keyTimes;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i) keyTimes += ';';
      const double share =
          i + 1 == frames.size() ? 1.0 : (frames[i].travel - frames.front().travel) / total;
      std::snprintf(buf, sizeof buf, "%.6f", share);
      keyTimes += buf;
    }
    std::snprintf(buf, sizeof buf, "dur=\"%.3fs\" repeatCount=\"indefinite\" keyTimes=\"", seconds);
    const std::string timing = std::string(buf) + keyTimes + "\"";
    auto values = [&](auto coordinate) {
      std::string v;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i) v += ';';
        std::snprintf(buf, sizeof buf, "%.2f", coordinate(frames[i]));
        v += buf;
      }
      return v;
    };
    auto animate = [&](const char* attribute, const std::string& v) {
      return std::string("<animate attributeName=\"") + attribute + "\" values=\"" + v + "\" " +
             timing + "/>";
    };
    const std::string ax = values([&](const Frame& q) { return sx(q.a.x); });
    const std::string ay = values([&](const Frame& q) { return sy(q.a.y); });
    const std::string bx = values([&](const Frame& q) { return sx(q.b.x); });
    const std::string by = values([&](const Frame& q) { return sy(q.b.y); });
    std::string triangles;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i) triangles += ';';
      triangles += at(frames[i].a) + " " + at(frames[i].b) + " " + at(frames[i].p);
    }
    std::snprintf(buf, sizeof buf, "<line id=\"moving-crank\" x1=\"%.2f\" y1=\"%.2f\" ", sx(k.a0.x),
                  sy(k.a0.y));
    t += buf;
    t += "x2=\"" + at(frames[0].a).substr(0, at(frames[0].a).find(',')) + "\" y2=\"" +
         at(frames[0].a).substr(at(frames[0].a).find(',') + 1) + "\">" + animate("x2", ax) +
         animate("y2", ay) + "</line>\n";
    std::snprintf(buf, sizeof buf, "<line id=\"moving-rocker\" x1=\"%.2f\" y1=\"%.2f\" ",
                  sx(k.b0.x), sy(k.b0.y));
    t += buf;
    t += "x2=\"" + at(frames[0].b).substr(0, at(frames[0].b).find(',')) + "\" y2=\"" +
         at(frames[0].b).substr(at(frames[0].b).find(',') + 1) + "\">" + animate("x2", bx) +
         animate("y2", by) + "</line>\n";
    t += "<polygon id=\"moving-coupler\" fill=\"#ff7f0e\" fill-opacity=\"0.25\" points=\"" +
         triangles.substr(0, triangles.find(';')) + "\">" + animate("points", triangles) +
         "</polygon>\n";
  }
  t += "</g>\n</g>\n";

  // The legend under the plot.
  struct Entry {
    const char* colour;
    const char* dash;
    const char* text;
  };
  const Entry entries[] = {
      {"#d62728", "", "coupler curve (path of P)"},
      {"#1f77b4", "", "fixed centrode (instant centre in the fixed plane)"},
      {"#2ca02c", "6 3", "moving centrode (seen from the coupler, in its first position)"},
      {"#000", "", "linkage in its first position"},
      {"#9467bd", "4 3", "limit positions of the driver"},
      {"#ff7f0e", "", "the linkage in motion (animated)"},
  };
  t += "<g id=\"legend\">\n";
  const double top = kMargin + plotH + 52;
  for (int n = 0; n < 6; ++n) {
    const double x = kMargin, y = top + n * 18;
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
                  "stroke-width=\"2.5\"%s%s%s/><text x=\"%.2f\" y=\"%.2f\">%s</text>\n",
                  x, y, x + 28, y, entries[n].colour,
                  *entries[n].dash ? " stroke-dasharray=\"" : "", entries[n].dash,
                  *entries[n].dash ? "\"" : "", x + 36, y + 4, entries[n].text);
    t += buf;
  }
  t += "</g>\n</svg>\n";
  out_.write(t.data(), static_cast<std::streamsize>(t.size()));
}

}  // namespace

std::unique_ptr<ReportWriter> makeSvgWriter(std::ostream& out) {
  return std::make_unique<SvgWriter>(out);
}

}  // namespace torvek::analysis
