// The plot of a mechanism from the joints' places kept over its motion.
#include "app/mechanism_plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "reports/svg_parts.h"

namespace torvek::app {

using mechanism::GroupKind;
using mechanism::Vec;
using reports::Point;
namespace svg = reports::svg;

namespace {

// Collects the joints' places while the motion runs and draws them as one SVG figure at the end.
// The trace is built with the expected number of positions, take() is called per row in motion
// order, and svg() is called last. Since svg() first fits one view around all that was kept,
// nothing can be drawn before the run is over. The layers are written back to front: slide lines,
// joint paths, later positions, the first position, then pivots and legend.
constexpr double kWidth = 820, kHeight = 600;
constexpr double kLeft = 90, kTop = 40, kAreaWidth = 540, kAreaHeight = 490;
constexpr const char* kPathColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                        "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

// Bridges the mechanism core's vector type and the reports' point type.
Point point(Vec v) {
  return {v.x, v.y};
}

// The cast to unsigned char is needed: tolower is undefined for a negative char other than EOF.
std::string lowered(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The lines that draw the links at one position: each link, and a point fixed on a link joined
// to both its ends (a ternary link drawn as its triangle).
std::vector<std::pair<int, int>> bars(const mechanism::Mechanism& m) {
  // Pairs of joint indices, not coordinates, so one list fits any position's places.
  std::vector<std::pair<int, int>> out;
  for (const mechanism::Link& k : m.links) out.push_back({k.from, k.to});
  for (const mechanism::Group& g : m.groups) {
    if (g.kind != GroupKind::PointOnLink) continue;
    const mechanism::Link& k = m.links[g.link];
    out.push_back({k.from, g.placed});
    out.push_back({k.to, g.placed});
  }
  return out;
}

// The joints a slider rides on: placed by a slider input or an RRP dyad.
std::vector<bool> sliders(const mechanism::Mechanism& m) {
  // One flag per joint, indexed as m.joints is.
  std::vector<bool> out(m.joints.size(), false);
  for (const mechanism::Group& g : m.groups) {
    if (g.kind == GroupKind::Slider || g.kind == GroupKind::RRP) out[g.placed] = true;
  }
  return out;
}

// Fixed joints that a link turns on (a slider's line origin is fixed but no pivot).
std::vector<bool> pivots(const mechanism::Mechanism& m) {
  std::vector<bool> out(m.joints.size(), false);
  // A joint counts only when it is the end of some link, so a fixed joint that merely anchors a
  // slide line stays false and gets no pivot mark.
  for (const mechanism::Link& k : m.links) {
    out[k.from] = out[k.from] || m.joints[k.from].fixed;
    out[k.to] = out[k.to] || m.joints[k.to].fixed;
  }
  return out;
}

// Draws bars first and joints after them, so the white-filled marks cover the bar ends. The places
// must be indexed as m.joints is.
void drawPosition(svg::Text& t, const mechanism::Mechanism& m, const svg::View& view,
                  const std::vector<Vec>& places, bool first) {
  const std::vector<bool> slider = sliders(m);
  t.add("<g %s stroke=\"%s\" stroke-width=\"%s\" fill=\"none\">\n",
        first ? "id=\"first-position\"" : "class=\"position\"", first ? "#000" : "#999",
        first ? "2.5" : "1.2");
  for (const auto& [from, to] : bars(m)) {
    t.add("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", view.px(places[from].x),
          view.py(places[from].y), view.px(places[to].x), view.py(places[to].y));
  }
  for (std::size_t j = 0; j < m.joints.size(); ++j) {
    // Fixed joints get no mark here; those that links turn on are marked once, after all the
    // positions.
    if (m.joints[j].fixed) continue;
    const double x = view.px(places[j].x), y = view.py(places[j].y);
    // The slider's block is 12 by 8, so taking off 6 and 4 centres it on the joint.
    if (slider[j]) {
      t.add("<rect x=\"%.2f\" y=\"%.2f\" width=\"12\" height=\"8\" fill=\"#fff\"/>\n", x - 6,
            y - 4);
    } else {
      t.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%s\" fill=\"#fff\"/>\n", x, y, first ? "3" : "2");
    }
    // Names go on the first position alone; SVG's y grows downwards, so y - 6 sets the text above
    // the joint.
    if (first) {
      t.add("<text x=\"%.2f\" y=\"%.2f\" stroke=\"none\" fill=\"#000\">%s</text>\n", x + 6, y - 6,
            m.joints[j].name.c_str());
    }
  }
  t += "</g>\n";
}

}  // namespace

// Keeps a reference to the mechanism, which must outlive the trace.
MechanismTrace::MechanismTrace(const mechanism::Mechanism& m, std::int64_t positions) : m_(m) {
  // Division rounded up, so that at most kKeptPositions rows fall on the stride: 2000 positions
  // give 1, 2001 give 2, and 5000 give 6999 / 2000 = 3. The floor of 1 keeps the modulo in take()
  // from dividing by zero.
  every_ = std::max<std::int64_t>(1, (positions + kKeptPositions - 1) / kKeptPositions);
}

void MechanismTrace::take(const mechanism::Row& row) {
  std::vector<Vec> places;
  places.reserve(row.state->joints.size());
  for (const mechanism::JointState& j : row.state->joints) places.push_back(j.p);
  // Remembers whether the latest row was kept. After a kept row last_ may still hold an older
  // position, so svg() goes by this flag and not by whether last_ is filled.
  lastKept_ = row.step % every_ == 0;
  if (lastKept_) {
    kept_.push_back(std::move(places));
  } else {
    last_ = std::move(places);
  }
}

std::string MechanismTrace::svg(const std::string& unit) const {
  std::vector<std::vector<Vec>> rows = kept_;
  // Adds the end of the motion when the stride missed it. With 5000 positions and a stride of 3,
  // step 4998 is kept and step 4999 comes from last_.
  if (!lastKept_) rows.push_back(last_);
  svg::Extent extent;
  for (const auto& places : rows) {
    for (const Vec& v : places) extent.take(point(v));
  }
  // The mechanism's own joint positions count too, so the view has an extent even when no row was
  // taken.
  for (const mechanism::Joint& j : m_.joints) extent.take(point(j.at));
  // Equal scales, the figure centred in the area with a margin of a twentieth of its span.
  const double spanX = std::max(extent.xMax - extent.xMin, 1e-9);
  // The floor of 1e-9 on both spans keeps the scale finite when all the points coincide.
  const double spanY = std::max(extent.yMax - extent.yMin, 1e-9);
  const double margin = 0.05 * std::max(spanX, spanY);
  // The tighter direction decides. Spans of 100 and 50 give a margin of 5, then 540 / 110 = 4.91
  // against 490 / 60 = 8.17, so 4.91 is used for both axes.
  const double scale =
      std::min(kAreaWidth / (spanX + 2 * margin), kAreaHeight / (spanY + 2 * margin));
  const double cx = (extent.xMin + extent.xMax) / 2, cy = (extent.yMin + extent.yMax) / 2;
  svg::View view;
  view.left = kLeft, view.top = kTop, view.xScale = view.yScale = scale;
  // The limits are worked back from the scale, so the view fills the whole area and the looser
  // direction gets the spare room.
  view.xLo = cx - kAreaWidth / (2 * scale), view.xHi = cx + kAreaWidth / (2 * scale);
  view.yLo = cy - kAreaHeight / (2 * scale), view.yHi = cy + kAreaHeight / (2 * scale);
  const svg::Box clip{view.xLo, view.xHi, view.yLo, view.yHi};

  svg::Text t;
  svg::open(t, kWidth, kHeight, "TORVEK: " + m_.kind + ", positions and joint paths");
  const std::string length = unit.empty() ? "" : " (" + unit + ")";
  // One step for both axes, taken from the longer side, keeps the grid square under equal scales.
  const double step = svg::tickStep(std::max(view.xHi - view.xLo, view.yHi - view.yLo), 8);
  svg::frameAndAxes(t, view, step, step, {"x" + length, "y" + length, true, true});

  // The slider lines fixed to the ground, across the area.
  t.add(
      "<defs><clipPath id=\"area\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" "
      "height=\"%.2f\"/></clipPath></defs>\n",
      kLeft, kTop, kAreaWidth, kAreaHeight);
  t += "<g id=\"slide-lines\" clip-path=\"url(#area)\" stroke=\"#666\" stroke-width=\"1\" "
       "stroke-dasharray=\"6 4\">\n";
  for (const mechanism::Group& g : m_.groups) {
    const bool slides = g.kind == GroupKind::Slider || g.kind == GroupKind::RRP;
    // A line carried by a link moves with it and has no single place to draw, so just the lines
    // with no link are drawn.
    if (!slides || g.line.link >= 0) continue;
    const Vec u = mechanism::unitAt(g.line.angle);
    const Vec o = m_.joints[g.line.through].at + g.line.offset * mechanism::perp(u);
    // Twice the view's diagonal each way takes the line's ends past the frame; the clip path cuts
    // it there.
    const double reach = 2 * std::hypot(view.xHi - view.xLo, view.yHi - view.yLo);
    const Vec p = o - reach * u, q = o + reach * u;
    t.add("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", view.px(p.x), view.py(p.y),
          view.px(q.x), view.py(q.y));
  }
  t += "</g>\n";

  // Each moving joint's path.
  std::vector<svg::LegendEntry> entries;
  t += "<g id=\"joint-paths\" fill=\"none\" stroke-width=\"1.5\">\n";
  std::size_t colour = 0;
  for (std::size_t j = 0; j < m_.joints.size(); ++j) {
    if (m_.joints[j].fixed) continue;
    std::vector<Point> points;
    for (const auto& places : rows) points.push_back(point(places[j]));
    const std::vector<bool> present(points.size(), true);
    // Colours go to moving joints in order and start again after the eighth.
    const char* c = kPathColours[colour++ % std::size(kPathColours)];
    t.add("<path id=\"path-%s\" stroke=\"%s\" d=\"%s\"/>\n", lowered(m_.joints[j].name).c_str(), c,
          svg::brokenPath(view, points, present, clip).c_str());
    entries.push_back({c, "", "path of " + m_.joints[j].name});
  }
  t += "</g>\n";

  // The links at a few positions, the first over them.
  t += "<g id=\"positions\">\n";
  // With 101 rows, six are drawn: the loop takes 20, 40, 60, 80 and 100, and row 0 follows
  // separately on top. One row or none skips the loop.
  const std::size_t drawn = std::min(kDrawnPositions, rows.size());
  for (std::size_t n = 1; n < drawn; ++n) {
    drawPosition(t, m_, view, rows[n * (rows.size() - 1) / std::max<std::size_t>(1, drawn - 1)],
                 false);
  }
  t += "</g>\n";
  if (!rows.empty()) drawPosition(t, m_, view, rows.front(), true);

  const std::vector<bool> pivot = pivots(m_);
  t += "<g id=\"pivots\" stroke=\"#000\" stroke-width=\"1.5\" fill=\"#fff\">\n";
  for (std::size_t j = 0; j < m_.joints.size(); ++j) {
    if (!pivot[j]) continue;
    const double x = view.px(m_.joints[j].at.x), y = view.py(m_.joints[j].at.y);
    t.add(
        "<path d=\"M%.2f,%.2f l-7,12 h14 z\"/><circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\"/>"
        "<text x=\"%.2f\" y=\"%.2f\" stroke=\"none\" fill=\"#000\">%s</text>\n",
        x, y, x, y, x + 9, y + 16, m_.joints[j].name.c_str());
  }
  t += "</g>\n";
  entries.push_back({"#000", "", "first position"});
  entries.push_back({"#999", "", "other positions"});
  svg::legend(t, kLeft + kAreaWidth + 20, kTop + 10, entries);
  svg::close(t);
  return t.text;
}

}  // namespace torvek::app
