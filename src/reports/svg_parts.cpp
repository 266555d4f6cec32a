// The parts of the SVG writers.
#include "reports/svg_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace torvek::reports::svg {

// Formats into a stack buffer first and appends that when it fits, so the usual short element
// needs no temporary string. A longer text is formatted a second time into a string of the exact
// length. A formatting error appends nothing.
void Text::add(const char* format, ...) {
  char buffer[1024];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (n < 0) return;
  // The count leaves out the terminating null: 1023 characters still fit, 1024 would have lost the
  // last one.
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    text.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  std::string longer(static_cast<std::size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it has to be started afresh before the second.
  va_start(arguments, format);
  std::vsnprintf(longer.data(), longer.size(), format, arguments);
  va_end(arguments);
  longer.pop_back();
  text += longer;
}

// Leaves the svg element open; everything added afterwards lies inside it until close. Size and
// viewBox are the same rounded numbers, so one drawing unit is one pixel at natural size. The
// title goes in unescaped and must already be valid XML text.
void open(Text& t, double width, double height, const std::string& title) {
  t.add(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
      width, height, width, height);
  t += "<title>" + title + "</title>\n";
}

void close(Text& t) {
  t += "</svg>\n";
}

std::string View::at(Point q) const {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f,%.2f", px(q.x), py(q.y));
  return text;
}

// Rounds span / wanted to 1, 2, 5 or 10 times a power of ten, so the number of ticks only comes
// near the wanted one. A span of 730 with 8 wanted gives 91.25, thus f = 9.125 and a step of 100.
// A span that is zero, negative, NaN or infinite gives 1.
double tickStep(double span, double wanted) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

// The multiples of step within lo to hi, ascending: -3 to 12 by 5 gives 0, 5, 10. Unusable input
// gives an empty list, so callers simply draw no ticks.
std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> at;
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return at;
  const double first = std::ceil(lo / step), last = std::floor(hi / step);
  // Beyond 2^53 whole steps the multiples are no longer distinct doubles.
  if (!(last - first < kMostTicks) || std::fabs(first) > 0x1p53 || std::fabs(last) > 0x1p53) {
    return at;
  }
  // Cast only after the check above has bounded the difference. With no multiple in the range, as
  // for 1 to 4 by 5, first is 1 and last 0, and the count is 0.
  const auto count = static_cast<long long>(last - first) + 1;
  for (long long k = 0; k < count; ++k) {
    // Multiplied out each time instead of adding step repeatedly, so rounding errors don't build
    // up along the axis.
    const double value = (first + static_cast<double>(k)) * step;
    if (!at.empty() && value <= at.back()) return {};  // neighbours the same double
    if (value >= lo && value <= hi) at.push_back(value);
  }
  return at;
}

std::string tickLabel(double value, double step, double lo, double hi) {
  // A tick that rounding left a hair off zero, or at minus zero, is labelled 0.
  const double shown = std::fabs(value) < step / 1e6 ? 0.0 : value;
  // The digits that tell two neighbouring ticks apart: those from the largest number's first
  // digit down to the step's.
  const double largest = std::max(std::fabs(lo), std::fabs(hi));
  int digits = 6;
  if (largest > 0 && step > 0) {
    // For numbers up to 1234567.5 and a step of 0.5 this is 6 - (-1) + 1 = 8 digits, just enough
    // to show the half.
    const int needed =
        static_cast<int>(std::floor(std::log10(largest)) - std::floor(std::log10(step))) + 1;
    digits = std::clamp(needed, 6, 17);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, shown);
  return text;
}

void frameAndAxes(Text& t, const View& v, double xStep, double yStep, const AxisNames& names,
                  const std::string& idSuffix) {
  const double w = v.width(), h = v.height();
  const double right = v.left + w, bottom = v.top + h;
  t.add("<g id=\"axes%s\" stroke=\"#444\" fill=\"none\">\n", idSuffix.c_str());
  t.add("<rect id=\"frame%s\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n",
        idSuffix.c_str(), v.left, v.top, w, h);
  // Gathered apart because the labels belong in the group after the axes; one pass over the ticks
  // serves both.
  Text labels;
  for (double x : ticks(v.xLo, v.xHi, xStep)) {
    const double px = v.px(x);
    t.add(
        "<line class=\"tick\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
        "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
        "stroke=\"#ddd\"/>\n",
        px, bottom, px, bottom + 6, px, v.top, px, bottom);
    if (!names.xNumbers) continue;
    labels.add("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", px, bottom + 20,
               tickLabel(x, xStep, v.xLo, v.xHi).c_str());
  }
  for (double y : ticks(v.yLo, v.yHi, yStep)) {
    const double py = v.py(y);
    t.add(
        "<line class=\"tick\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
        "<line class=\"grid\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" "
        "stroke=\"#ddd\"/>\n",
        v.left - 6, py, v.left, py, v.left, py, right, py);
    labels.add("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n", v.left - 9, py + 4,
               tickLabel(y, yStep, v.yLo, v.yHi).c_str());
  }
  t.add("</g>\n<g id=\"tick-labels%s\" fill=\"#222\">\n", idSuffix.c_str());
  t += labels.text;
  if (!names.x.empty()) {
    t.add("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", v.left + w / 2,
          bottom + 40, names.x.c_str());
  }
  if (names.uprightY) {
    // The turn is about the text's own anchor, so the name stays centred beside the frame.
    const double x = v.left - 68, y = v.top + h / 2;
    t.add(
        "<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\" transform=\"rotate(-90 %.2f "
        "%.2f)\">%s</text>\n</g>\n",
        x, y, x, y, names.y.c_str());
  } else {
    t.add("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n</g>\n", v.left - 50,
          v.top + h / 2, names.y.c_str());
  }
}

// A point that is absent or outside the clip box ends the stroke, and the next good one starts
// another with M. Segments across the box's edge are left out, not cut. present needs an entry for
// each point.
std::string brokenPath(const View& view, const std::vector<Point>& points,
                       const std::vector<bool>& present, const Box& clip) {
  std::string d;
  bool drawing = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!present[i] || !clip.holds(points[i])) {
      drawing = false;
      continue;
    }
    d += drawing ? " L" : " M";
    d += view.at(points[i]);
    drawing = true;
  }
  // Drops the leading space; with no points, a lone move keeps the path data valid and draws
  // nothing.
  return d.empty() ? std::string("M0,0") : d.substr(1);
}

void legend(Text& t, double x, double top, const std::vector<LegendEntry>& entries,
            const std::string& id) {
  t += "<g id=\"" + id + "\">\n";
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const LegendEntry& e = entries[n];
    const double y = top + static_cast<double>(n) * 18;
    // An empty dash leaves out the whole attribute, giving a solid line.
    t.add(
        "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
        "stroke-width=\"2.5\"%s%s%s/><text x=\"%.2f\" y=\"%.2f\">%s</text>\n",
        x, y, x + 28, y, e.colour, *e.dash ? " stroke-dasharray=\"" : "", e.dash,
        *e.dash ? "\"" : "", x + 36, y + 4, e.text.c_str());
  }
  t += "</g>\n";
}

void scaleBar(Text& t, double x, double y, double pixels, const std::string& label,
              const std::string& id) {
  t.add(
      "<g id=\"%s\" stroke=\"#000\" stroke-width=\"1.5\">"
      "<line class=\"bar\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>"
      "<path fill=\"none\" d=\"M%.2f,%.2f v8 M%.2f,%.2f v8\"/>"
      "<text x=\"%.2f\" y=\"%.2f\" stroke=\"none\" fill=\"#000\">%s</text></g>\n",
      id.c_str(), x, y, x + pixels, y, x, y - 4, x + pixels, y - 4, x + pixels + 8, y + 4,
      label.c_str());
}

}  // namespace torvek::reports::svg
