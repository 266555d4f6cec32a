// The parts the SVG writers share: the document, a view from data to pixels, the ticks of an
// axis, a frame with its axes, a polyline broken where points are missing, a legend and a scale
// bar. The plot, the charts and the designs' plot are made of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "reports/analysis_records.h"

namespace torvek::reports::svg {

// A document's text, with printf-style appending.
class Text {
 public:
  std::string text;
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void operator+=(const std::string& more) { text += more; }
};

// Data extents as they grow; points with a coordinate that is not finite are passed over.
struct Extent {
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  void take(Point q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    xMin = std::min(xMin, q.x);
    xMax = std::max(xMax, q.x);
    yMin = std::min(yMin, q.y);
    yMax = std::max(yMax, q.y);
  }
  bool empty() const { return !(xMin <= xMax); }
};

// The document's opening (size, viewBox, font, title) and its white background.
void open(Text& t, double width, double height, const std::string& title);
void close(Text& t);

// From data to pixels: x to the right from `left`, y upwards from the bottom of the area whose
// top is `top`, each axis with its own scale (the plot's two are equal).
struct View {
  double left = 0, top = 0;                   // pixels
  double xLo = 0, xHi = 1, yLo = 0, yHi = 1;  // the data at the edges
  double xScale = 1, yScale = 1;              // pixels per unit
  double width() const { return (xHi - xLo) * xScale; }
  double height() const { return (yHi - yLo) * yScale; }
  double px(double x) const { return left + (x - xLo) * xScale; }
  double py(double y) const { return top + (yHi - y) * yScale; }
  std::string at(Point q) const;  // "px,py" to two decimals
};

// 1, 2 or 5 times a power of ten, near span / wanted; 1 for a span that is not a positive
// finite number.
double tickStep(double span, double wanted = 7);

// No axis has more ticks than this.
inline constexpr std::size_t kMostTicks = 200;

// The multiples of step from lo to hi, counted by an integer, at most kMostTicks of them; none
// when they would be more, or when neighbours would be the same double (a step below the
// coordinates' own resolution).
std::vector<double> ticks(double lo, double hi, double step);

// A tick's number: as printf's %g, with more digits when six would not tell neighbours apart;
// a value within a millionth of a step of zero is 0.
std::string tickLabel(double value, double step, double lo, double hi);

// The frame of a view with its ticks, light grid lines and numbers at the bottom and left,
// each axis with its own step, and the axes' names. The ids are "axes", "frame" and
// "tick-labels" followed by `idSuffix`.
struct AxisNames {
  std::string x, y;  // under the x axis, left of the y axis (turned upright when `uprightY`)
  bool uprightY = false;
  bool xNumbers = true;  // false: the x ticks and grid without their numbers
};
void frameAndAxes(Text& t, const View& view, double xStep, double yStep, const AxisNames& names,
                  const std::string& idSuffix = {});

// A polyline through the points in view, broken wherever one is missing (`present` false) or
// outside the clip box; "M0,0" when nothing is drawn.
struct Box {
  double xMin, xMax, yMin, yMax;
  bool holds(Point q) const { return q.x >= xMin && q.x <= xMax && q.y >= yMin && q.y <= yMax; }
};
std::string brokenPath(const View& view, const std::vector<Point>& points,
                       const std::vector<bool>& present, const Box& clip);

// A legend: one line per entry, a stroke of the entry's colour (and dash) and its text.
struct LegendEntry {
  const char* colour;
  const char* dash;  // "" for a solid line
  std::string text;
};
void legend(Text& t, double x, double top, const std::vector<LegendEntry>& entries,
            const std::string& id = "legend");

// A scale bar: a bar `pixels` long from (x, y) to the right with a tick at either end, and its
// length's text to its right.
void scaleBar(Text& t, double x, double y, double pixels, const std::string& label,
              const std::string& id = "scale-bar");

}  // namespace torvek::reports::svg
