// A listener to the graphics services: told of every point, line and circle as it is drawn, in
// screen pixels, and of every clear, so that a picture can be written again as vectors.
#pragma once

#include <cstdint>

namespace torvek {

class DrawingRecorder {
 public:
  virtual ~DrawingRecorder() = default;
  // Every pixel back to black: a clear of the screen or a switch of mode.
  virtual void cleared() = 0;
  // The text view moved up a row, and with it what was drawn there.
  virtual void scrolled() = 0;
  virtual void pointDrawn(std::int64_t x, std::int64_t y) = 0;
  // A line whose visible part was drawn; its ends may lie off the screen.
  virtual void lineDrawn(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) = 0;
  // A circle of horizontal radius `radius` drawn with the vertical radius the mode's aspect
  // gives it.
  virtual void circleDrawn(std::int64_t x, std::int64_t y, std::int64_t radius,
                           std::int64_t verticalRadius) = 0;
};

}  // namespace torvek
