// Writing a display as SVG.
#include "output/svg_picture.h"

#include <cstdio>

#include "platform/cp437.h"
#include "screen/screen.h"

namespace torvek {

namespace {

std::string colour(std::uint8_t index) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(kPalette[index & 15]));
  return text;
}

// A pixel's centre: lines and circles run through the centres of the pixels they set.
std::string centre(std::int64_t v) {
  return std::to_string(v) + ".5";
}

std::string coordinate(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// A line through the centres of its end pixels, cut to a margin around the screen: ends far
// off the screen (up to 2^31 pixels) would lose the line's slope in a renderer's fixed-point
// coordinates. Cut in doubles, the visible part stays within a thousandth of a pixel.
void appendLine(std::string& svg, const DrawingLog::Line& line, const Frame& frame) {
  const double x0 = static_cast<double>(line.x0) + 0.5;
  const double y0 = static_cast<double>(line.y0) + 0.5;
  const double dx = static_cast<double>(line.x1 - line.x0);
  const double dy = static_cast<double>(line.y1 - line.y0);
  constexpr double kMargin = 4;
  double t0 = 0;
  double t1 = 1;
  // Liang-Barsky: each edge of the box limits the part of the line inside it.
  const auto limit = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  if (!limit(-dx, x0 + kMargin) || !limit(dx, frame.width + kMargin - x0) ||
      !limit(-dy, y0 + kMargin) || !limit(dy, frame.height + kMargin - y0)) {
    return;
  }
  svg += "M" + coordinate(x0 + t0 * dx) + " " + coordinate(y0 + t0 * dy) + "L" +
         coordinate(x0 + t1 * dx) + " " + coordinate(y0 + t1 * dy);
}

void appendEscaped(std::string& out, char32_t character) {
  switch (character) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    default:
      break;
  }
  // Characters XML does not allow in a document are shown as blanks.
  if (character < 0x20 || (character >= 0xFFFE && character <= 0xFFFF)) character = U' ';
  appendUtf8(out, character);
}

void appendText(std::string& svg, const Frame& frame) {
  const int h = frame.cellHeight;
  // The glyphs of the embedded fonts stand on a baseline a quarter of the cell from its foot,
  // are of about one size in both cell heights (the 16-line cells have more blank lines) and
  // have strokes two pixels wide: a bold face of 13.5 pixels covers them best (measured against
  // the snapshot pixels in the pictures test).
  const int baseline = h - h / 4;
  svg += "<g font-family=\"monospace\" font-weight=\"bold\" font-size=\"13.5\" fill=\"" +
         colour(frame.graphics ? kGraphicsForeground : kTextScreenForeground) +
         "\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= frame.rows; ++row) {
    int column = 1;
    while (column <= frame.columns) {
      if (!frame.hasCharacter(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column <= frame.columns && frame.hasCharacter(row, column)) ++column;
      const int y = (row - 1) * h;
      // A written cell is opaque: its blanks hide what was drawn beneath them too.
      svg += "<rect x=\"" + std::to_string((first - 1) * 8) + "\" y=\"" + std::to_string(y) +
             "\" width=\"" + std::to_string((column - first) * 8) + "\" height=\"" +
             std::to_string(h) + "\" fill=\"#000000\"/>";
      int from = first;
      int to = column - 1;
      while (from <= to && frame.character(row, from) == ' ') ++from;
      while (to >= from && frame.character(row, to) == ' ') --to;
      if (from <= to) {
        svg += "<text x=\"" + std::to_string((from - 1) * 8) + "\" y=\"" +
               std::to_string(y + baseline) + "\" textLength=\"" +
               std::to_string((to - from + 1) * 8) + "\" lengthAdjust=\"spacingAndGlyphs\">";
        for (int c = from; c <= to; ++c)
          appendEscaped(svg, cp437ToUnicode(frame.character(row, c)));
        svg += "</text>";
      }
      svg += '\n';
    }
  }
  svg += "</g>\n";
}

}  // namespace

void DrawingLog::cleared() {
  lines.clear();
  circles.clear();
  points.clear();
}

void DrawingLog::scrolled() {
  cleared();
}

std::string svgPicture(const DrawingLog& drawing, const Frame& frame) {
  const std::string w = std::to_string(frame.width);
  const std::string h = std::to_string(frame.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The view box is the screen's pixels; the picture itself is 4:3, so that the 350 lines of
  // the EGA screen are stretched as its monitor stretched them.
  svg +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"640\" height=\"480\" "
      "viewBox=\"0 0 " +
      w + " " + h + "\" preserveAspectRatio=\"none\" shape-rendering=\"crispEdges\">\n";
  svg += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#000000\"/>\n";
  const std::string ink = colour(kGraphicsForeground);
  if (!drawing.lines.empty() || !drawing.circles.empty()) {
    svg +=
        "<g fill=\"none\" stroke=\"" + ink + "\" stroke-width=\"1\" stroke-linecap=\"square\">\n";
    if (!drawing.lines.empty()) {
      svg += "<path d=\"";
      for (const DrawingLog::Line& l : drawing.lines) appendLine(svg, l, frame);
      svg += "\"/>\n";
    }
    for (const DrawingLog::Circle& c : drawing.circles) {
      svg += "<ellipse cx=\"" + centre(c.x) + "\" cy=\"" + centre(c.y) + "\" rx=\"" +
             std::to_string(c.radius) + "\" ry=\"" + std::to_string(c.verticalRadius) + "\"/>\n";
    }
    svg += "</g>\n";
  }
  if (!drawing.points.empty()) {
    svg += "<path fill=\"" + ink + "\" d=\"";
    for (const DrawingLog::Point& p : drawing.points) {
      svg += "M" + std::to_string(p.x) + " " + std::to_string(p.y) + "h1v1h-1z";
    }
    svg += "\"/>\n";
  }
  appendText(svg, frame);
  svg += "</svg>\n";
  return svg;
}

}  // namespace torvek
