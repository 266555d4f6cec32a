// A display as vectors: the lines, circles and points that the graphics services drew since
// the screen was last cleared, and the text rows on top, in an SVG of the screen's own pixel
// geometry shown at 4:3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "screen/drawing_recorder.h"

namespace torvek {

// Keeps what was drawn since the last clear, in screen pixels.
class DrawingLog final : public DrawingRecorder {
 public:
  struct Line {
    std::int64_t x0, y0, x1, y1;
  };
  struct Circle {
    std::int64_t x, y, radius, verticalRadius;
  };
  struct Point {
    std::int64_t x, y;
  };

  void cleared() override;
  // The program scrolls only between displays; what a scroll moved is dropped rather than
  // followed, and the pictures show the text only until the next clear.
  void scrolled() override;
  void pointDrawn(std::int64_t x, std::int64_t y) override { points.push_back({x, y}); }
  void lineDrawn(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) override {
    lines.push_back({x0, y0, x1, y1});
  }
  void circleDrawn(std::int64_t x, std::int64_t y, std::int64_t radius,
                   std::int64_t verticalRadius) override {
    circles.push_back({x, y, radius, verticalRadius});
  }

  std::vector<Line> lines;
  std::vector<Circle> circles;
  std::vector<Point> points;
};

// The SVG of the frame: black ground, the drawing in colour 15, then every written text cell
// opaque with its characters in a monospace font. Its view box is the frame's pixels; its size
// is 4:3 (640 x 480), as a monitor showed every mode.
std::string svgPicture(const DrawingLog& drawing, const Frame& frame);

}  // namespace torvek
