// The plot frame: the extents with a 30 % margin, widened to the 4:3 shape of the screen.
#include "graphics/plot_frame.h"

#include "base/numbers.h"
#include "screen/graphics_screen.h"

namespace torvek {

namespace {

constexpr float kMargin = 1.3f;            // the extent plus 15 % on each side
constexpr float kFourThirds = 1.3333334f;  // width per height of the screen
// The half height given to extents that are a single point, so that a window still exists.
constexpr float kPointHalfHeight = 1.0f;

}  // namespace

PlotFrame plotFrameOf(const PlotExtents& e) {
  PlotFrame f;
  f.centreX = storeFloat((wide(e.xMin) + wide(e.xMax)) / 2);
  f.centreY = storeFloat((wide(e.yMin) + wide(e.yMax)) / 2);
  const float needX = storeFloat((wide(e.xMax) - wide(e.xMin)) * wide(kMargin) / 2);
  const float needY = storeFloat((wide(e.yMax) - wide(e.yMin)) * wide(kMargin) / 2);

  // Width governs unless the height then would not fit; a tie goes to the height.
  f.halfWidth = needX;
  f.halfHeight = storeFloat(Extended{0.75} * wide(needX));
  if (Extended{0.75} * wide(needX) <= wide(needY)) {
    // All points in one place leave no extent to scale by: a window of a fixed size around
    // them still shows the symbols, where a window of zero size could not be set at all.
    const bool point = e.xMin == e.xMax && e.yMin == e.yMax;
    f.halfHeight = point ? kPointHalfHeight : needY;
    f.halfWidth = storeFloat(wide(kFourThirds) * wide(f.halfHeight));
  }

  f.left = storeFloat(wide(f.centreX) - wide(f.halfWidth));
  f.right = storeFloat(wide(f.centreX) + wide(f.halfWidth));
  f.bottom = storeFloat(wide(f.centreY) - wide(f.halfHeight));
  f.top = storeFloat(wide(f.centreY) + wide(f.halfHeight));
  f.symbolRadius = storeFloat(wide(f.halfHeight) / 30);
  return f;
}

void setUpPlotFrame(Console& console, const PlotExtents& extents, PlotFrame& frame) {
  frame = plotFrameOf(extents);
  clearScreen(console);
  moveCursor(console, 1, 1);
  setWorldWindow(console.screen, frame.left, frame.bottom, frame.right, frame.top);
  moveCursor(console, 1, 1);
  clearScreen(console);
}

}  // namespace torvek
