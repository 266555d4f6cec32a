// The charts of an analysis as SVG: the quantities against the driver's travel, one panel each,
// over one shared axis of travel in degrees, with the driver's limits, the singular positions
// and the transmission angle's extremes marked.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "reports/columns.h"
#include "reports/report_writers.h"
#include "reports/svg_parts.h"

namespace torvek::reports {

namespace {

using svg::Text;

constexpr std::size_t kMaxPoints = 20000;  // positions kept; more are thinned evenly
constexpr double kWidth = 900;             // the document, px (A4 portrait at 1.41:1 or so)
constexpr double kLeft = 90;               // room for the numbers and the upright axis name
constexpr double kPlotWidth = 640;
constexpr double kPanelHeight = 150;
constexpr double kPanelGap = 30;
constexpr double kTop = 56;         // below the title
constexpr double kTolerance = 0.1;  // px: a point this close to the line of its neighbours goes

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c"};
constexpr const char* kLimitColour = "#9467bd";
constexpr const char* kSingularColour = "#8c564b";
constexpr const char* kExtremeColour = "#ff7f0e";

// One panel: a quantity (or three of one kind) against the travel.
struct PanelKind {
  const char* id;
  const char* title;                 // above the panel
  const char* axis;                  // the y axis's name, before its unit
  std::vector<const char*> columns;  // the series, as columns of the rows
  const char* unit;                  // the unit of its columns
  bool wraps;                        // directions in (-180, 180]: no line across a wrap
  bool needsCouplerPoint;
};

const PanelKind kPanels[] = {
    {"angles",
     "The links' directions",
     "direction",
     {"crank_deg", "coupler_deg", "rocker_deg"},
     "deg",
     true,
     false},
    {"velocities",
     "Their angular velocities",
     "ω",
     {"crank_w", "coupler_w", "rocker_w"},
     "rad/s",
     false,
     false},
    {"accelerations",
     "Their angular accelerations",
     "α",
     {"crank_e", "coupler_e", "rocker_e"},
     "rad/s²",
     false,
     false},
    {"transmission",
     "The transmission angle (at B, between BA and BB0)",
     "transmission",
     {"transmission_deg"},
     "deg",
     false,
     false},
    {"speed", "The speed of the coupler point P", "|vP|", {"pv"}, "length/s", false, true},
    {"acceleration", "The magnitude of P's acceleration", "|aP|", {"pa"}, "length/s²", false, true},
};

// The three links' series in every panel of three.
const char* const kLinkNames[] = {"crank A0A", "coupler AB", "rocker B0B"};

// A step for an axis of degrees: 1, 2, 5, 10, 15, 30, 45, 90 or 180, or 1, 2 or 5 times a power
// of ten beyond, near span / wanted.
double degreeStep(double span, double wanted) {
  const double raw = span / wanted;
  for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 45.0, 90.0, 180.0}) {
    if (raw <= step * 1.25) return raw < 0.8 ? svg::tickStep(span, wanted) : step;
  }
  return svg::tickStep(span, wanted);
}

// Tenths of a pixel as the shortest decimal text ("-1.3", "0.5", "12").
void appendTenths(std::string& out, long long tenths) {
  if (tenths < 0) {
    out += '-';
    tenths = -tenths;
  }
  out += std::to_string(tenths / 10);
  if (tenths % 10) {
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
  }
}

// The points of one series in pixels as a path of relative moves to a tenth of a pixel, broken
// where a point is missing, leaving out the points that lie within kTolerance of the line
// between their kept neighbours.
class PathBuilder {
 public:
  void point(double x, double y) {
    if (run_.empty()) emit({x, y});  // where a line starts
    run_.push_back({x, y});
    if (run_.size() < 3) return;
    // run_ is: the last kept point, the points left out since, and the newest point.
    const Point from = run_.front(), to = run_.back();
    const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
    bool near = run_.size() < 66;  // a long run is closed, whatever its shape
    for (std::size_t i = 1; near && i + 1 < run_.size(); ++i) {
      const double off =
          length > 0 ? std::fabs((run_[i].x - from.x) * dy - (run_[i].y - from.y) * dx) / length
                     : std::hypot(run_[i].x - from.x, run_[i].y - from.y);
      near = off <= kTolerance;
    }
    if (near) return;
    const Point kept = run_[run_.size() - 2];
    emit(kept);
    run_.assign({kept, to});
  }
  void gap() {
    if (run_.size() > 1) {
      emit(run_.back());
    } else if (run_.size() == 1) {
      d_ += "h0";  // a point alone: a dot, by the round line cap
    }
    run_.clear();
    drawing_ = false;
  }
  std::string finish() {
    gap();
    return d_.empty() ? std::string("M0,0") : d_;
  }

 private:
  void emit(Point q) {
    const long long x = std::llround(q.x * 10), y = std::llround(q.y * 10);
    if (!drawing_) {
      if (!d_.empty()) d_ += ' ';
      d_ += 'M';
      appendTenths(d_, x);
      d_ += ',';
      appendTenths(d_, y);
      drawing_ = true;
      first_ = true;
    } else {
      d_ += first_ ? 'l' : ' ';  // the relative moves after the start, the letter once
      first_ = false;
      appendTenths(d_, x - lastX_);
      d_ += ',';
      appendTenths(d_, y - lastY_);
    }
    lastX_ = x;
    lastY_ = y;
  }
  std::vector<Point> run_;
  std::string d_;
  bool drawing_ = false, first_ = true;
  long long lastX_ = 0, lastY_ = 0;
};

class ChartsWriter : public AnalysisWriter {
 public:
  explicit ChartsWriter(std::ostream& out) : out_(out) {}

  void begin(const AnalysisReport& r) override { report_ = r; }

  void position(const Position& p) override {
    // As the plot: every stride-th position kept, the stride doubling when too many are.
    if (count_++ % stride_ == 0) kept_.push_back(p);
    if (kept_.size() >= 2 * kMaxPoints) {
      std::vector<Position> fewer;
      for (std::size_t i = 0; i < kept_.size(); i += 2) fewer.push_back(kept_[i]);
      kept_.swap(fewer);
      stride_ *= 2;
    }
    // Marks are taken from every position, thinned or not.
    if (count_ > 1 && p.branch != last_.branch) limitTravels_.push_back(limitBetween(last_, p));
    if (!p.ratesKnown) singularTravels_.push_back(p.travel);
    last_ = p;
  }

  void end(const Summary& s) override {
    if (!kept_.empty() && kept_.back().step != last_.step) kept_.push_back(last_);
    if (s.stop && count_ > 0) {
      limitTravels_.push_back(last_.travel + std::fabs(s.stop->limitAngle - last_.driverAngle));
    }
    summary_ = s;
    // The travel across, out to a limit the motion stopped before.
    xLo_ = kept_.empty() ? 0 : kept_.front().travel;
    xHi_ = kept_.empty() ? 0 : kept_.back().travel;
    for (double l : limitTravels_) xHi_ = std::max(xHi_, l);
    if (!(xHi_ > xLo_)) xHi_ = xLo_ + 1;
    Text t;
    write(t);
    out_.write(t.text.data(), static_cast<std::streamsize>(t.text.size()));
    out_.flush();
  }

 private:
  double limitBetween(const Position& before, const Position& after) const;
  std::vector<const PanelKind*> panels() const;
  void write(Text& t) const;
  void writePanel(Text& t, const PanelKind& kind, const svg::View& view, bool last) const;
  std::string curve(const Column& column, bool wraps, const svg::View& view) const;
  void writeMarks(Text& t, double top, double bottom) const;
  void writeExtremes(Text& t, const svg::View& view) const;
  svg::View viewOf(const PanelKind& kind, double top) const;

  std::ostream& out_;
  AnalysisReport report_;
  Summary summary_;
  std::vector<Position> kept_;
  Position last_;
  std::size_t stride_ = 1, count_ = 0;
  std::vector<double> limitTravels_, singularTravels_;
  double xLo_ = 0, xHi_ = 1;
};

// The travel of the limit passed between two positions on either side of it: of the driver's
// two limits, the one the driver's two angles lie beyond together by the travel between them.
double ChartsWriter::limitBetween(const Position& before, const Position& after) const {
  const Facts& f = report_.facts;
  const double travel = after.travel - before.travel;
  double best = before.travel + travel / 2, error = INFINITY;
  for (const std::optional<Limit>* l : {&f.forwardLimit, &f.backwardLimit}) {
    if (!*l) continue;
    const double there = (*l)->driverAngle;
    const double e = std::fabs(std::fabs(there - before.driverAngle) +
                               std::fabs(there - after.driverAngle) - travel);
    if (e < error) {
      error = e;
      best = before.travel + std::fabs(there - before.driverAngle);
    }
  }
  return best;
}

std::vector<const PanelKind*> ChartsWriter::panels() const {
  std::vector<const PanelKind*> list;
  for (const PanelKind& k : kPanels) {
    if (!k.needsCouplerPoint || report_.facts.couplerPointGiven) list.push_back(&k);
  }
  return list;
}

// The panel's view: the travel across, the series' finite values up and down with a twentieth
// of their span to spare.
svg::View ChartsWriter::viewOf(const PanelKind& kind, double top) const {
  double lo = INFINITY, hi = -INFINITY;
  for (const char* name : kind.columns) {
    const Column* column = findColumn(name);
    for (const Position& p : kept_) {
      const double v = column->value(p);
      if (!std::isfinite(v) || (column->present && !column->present(p))) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (!(lo <= hi)) lo = -1, hi = 1;
  const double least = 1e-9 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
  if (hi - lo < least) {
    // Rounding noise about a constant: the constant in the middle, a unit or half its size on
    // either side.
    const double middle = lo / 2 + hi / 2, half = std::max(1.0, 0.5 * std::fabs(middle));
    lo = middle - half;
    hi = middle + half;
  } else {
    const double pad = (hi - lo) / 20;
    lo -= pad;
    hi += pad;
  }
  svg::View v;
  v.left = kLeft;
  v.top = top;
  v.xLo = xLo_;
  v.xHi = xHi_;
  v.yLo = lo;
  v.yHi = hi;
  v.xScale = kPlotWidth / (xHi_ - xLo_);
  v.yScale = kPanelHeight / (hi - lo);
  return v;
}

void ChartsWriter::write(Text& t) const {
  const auto list = panels();
  const double bottom = kTop + static_cast<double>(list.size()) * (kPanelHeight + kPanelGap);
  const double height = bottom + 50 + 4 * 18 + 20;
  const std::string title = std::string("TORVEK analysis: ") +
                            analysis::driverName(report_.motion.driver) + " driver, " +
                            report_.facts.classification.type;
  svg::open(t, kWidth, height, title + ", charts against the driver's travel");
  t += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  t.add("<text x=\"%.2f\" y=\"30\" font-size=\"16\">%s</text>\n", kLeft, title.c_str());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double top = kTop + static_cast<double>(i) * (kPanelHeight + kPanelGap);
    writePanel(t, *list[i], viewOf(*list[i], top), i + 1 == list.size());
  }
  writeMarks(t, kTop, bottom - kPanelGap);
  std::vector<svg::LegendEntry> entries = {{kLimitColour, "4 3", "limit of the driver"},
                                           {kSingularColour, "1 3", "singular position"}};
  entries.push_back({kExtremeColour, "", "transmission angle's extremes (circles)"});
  svg::legend(t, kLeft, bottom + 50, entries, "legend-marks");
  svg::close(t);
}

void ChartsWriter::writePanel(Text& t, const PanelKind& kind, const svg::View& v, bool last) const {
  const std::string id = std::string("-") + kind.id;
  t += "<g id=\"panel" + id + "\">\n";
  t.add(
      "<defs><clipPath id=\"clip%s\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
      "height=\"%.2f\"/></clipPath></defs>\n",
      id.c_str(), v.left, v.top, v.width(), v.height());
  svg::AxisNames names;
  names.x = last ? "the driver's travel (deg)" : "";
  names.xNumbers = last;
  std::string unit = kind.unit;
  if (!report_.lengthUnit.empty() && unit.find("length") == 0) {
    unit.replace(0, 6, report_.lengthUnit);
  }
  names.y = std::string(kind.axis) + " (" + unit + ")";
  t.add("<text x=\"%.2f\" y=\"%.2f\" font-weight=\"bold\">%s</text>\n", v.left, v.top - 7,
        kind.title);
  names.uprightY = true;
  svg::frameAndAxes(t, v, degreeStep(xHi_ - xLo_, 12), svg::tickStep(v.yHi - v.yLo, 5), names, id);
  t.add(
      "<g clip-path=\"url(#clip%s)\" fill=\"none\" stroke-width=\"1.5\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n",
      id.c_str());
  std::vector<svg::LegendEntry> entries;
  for (std::size_t s = 0; s < kind.columns.size(); ++s) {
    const Column* column = findColumn(kind.columns[s]);
    t.add("<path id=\"curve-%s\" stroke=\"%s\" d=\"", column->name, kColours[s]);
    t += curve(*column, kind.wraps, v) + "\"/>\n";
    entries.push_back({kColours[s], "", kLinkNames[s]});
  }
  t += "</g>\n";
  if (std::string_view(kind.id) == "transmission") writeExtremes(t, v);
  if (entries.size() > 1)
    svg::legend(t, v.left + v.width() + 16, v.top + 12, entries, "legend" + id);
  t += "</g>\n";
}

// A column's curve against the travel, broken where its value is missing and, for directions,
// where it wraps round.
std::string ChartsWriter::curve(const Column& column, bool wraps, const svg::View& v) const {
  PathBuilder path;
  double previous = NAN;
  for (const Position& p : kept_) {
    const double value = column.value(p);
    if (!std::isfinite(value) || (column.present && !column.present(p))) {
      path.gap();
    } else {
      if (wraps && std::fabs(value - previous) > 180) path.gap();
      path.point(v.px(p.travel), v.py(value));
    }
    previous = value;
  }
  return path.finish();
}

// The limits and the singular positions, as upright lines through every panel.
void ChartsWriter::writeMarks(Text& t, double top, double bottom) const {
  const double scale = kPlotWidth / (xHi_ - xLo_);
  auto lines = [&](const char* id, const char* colour, const char* dash,
                   const std::vector<double>& travels) {
    t.add("<g id=\"%s\" stroke=\"%s\" stroke-width=\"1.2\" stroke-dasharray=\"%s\">\n", id, colour,
          dash);
    double lastX = -INFINITY;
    for (double travel : travels) {
      const double x = kLeft + (travel - xLo_) * scale;
      if (x - lastX < 0.5) continue;  // one line per half pixel is enough
      lastX = x;
      t.add("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x, top, x, bottom);
    }
    t += "</g>\n";
  };
  lines("limits", kLimitColour, "4 3", limitTravels_);
  lines("singular-positions", kSingularColour, "1 3", singularTravels_);
}

void ChartsWriter::writeExtremes(Text& t, const svg::View& v) const {
  if (summary_.positions == 0) return;
  t += "<g id=\"transmission-extremes\" stroke=\"none\">\n";
  const struct {
    const char* word;
    const Extreme& e;
    double dy;
  } marks[] = {{"smallest", summary_.smallestTransmission, -8},
               {"largest", summary_.largestTransmission, 16}};
  for (const auto& m : marks) {
    const double x = v.px(m.e.travel), y = v.py(m.e.angle);
    const bool right = x > v.left + v.width() - 150;
    t.add(
        "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4\" fill=\"%s\"/>"
        "<text x=\"%.2f\" y=\"%.2f\" fill=\"#222\" text-anchor=\"%s\">%s %.2f&#176; at "
        "travel %.2f&#176;</text>\n",
        x, y, kExtremeColour, right ? x - 6 : x + 6, y + m.dy, right ? "end" : "start", m.word,
        m.e.angle, m.e.travel);
  }
  t += "</g>\n";
}

}  // namespace

std::unique_ptr<AnalysisWriter> makeChartsWriter(std::ostream& out) {
  return std::make_unique<ChartsWriter>(out);
}

}  // namespace torvek::reports
