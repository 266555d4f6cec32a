// The graphics services: world-to-pixel mapping, points, clipped lines and aspect circles, each
// setting exactly the pixels of its integer rasteriser.
#include "screen/graphics_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/extended.h"
#include "base/fatal_error.h"
#include "base/tolerances.h"

namespace torvek {

namespace {

// Pixel coordinates are kept in 64 bits, pinned at kFarAway and clipped within kLineReach.

// Products of two line coordinates need more than 64 bits once the end points lie far out.
__extension__ typedef __int128 Wide;

[[noreturn]] void fail(const char* message, std::uint16_t offset) {
  throw FatalError{message, 0x1A4C, offset};
}

// 2^(p - 1) for the p significant bits of an Extended: from there on every Extended is a
// whole number, so adding and taking away this much rounds to a whole number.
constexpr Extended kRoundingShift{0x1p63};
static_assert(kExtendedDigits == 64);

// Rounds to the nearest integer, halves to even (the default rounding mode), as nearbyint does;
// inline, since every point and every end of a line is rounded so.
Extended roundToEven(Extended value) {
  if (value >= 0) return value < kRoundingShift ? (value + kRoundingShift) - kRoundingShift : value;
  return value > -kRoundingShift ? (value - kRoundingShift) + kRoundingShift : value;
}

// A whole number of at most kFarAway in magnitude as an integer. Through a double, which holds
// it exactly: the direct conversion truncates, and the x87 has to switch its rounding mode for it.
std::int64_t wholeNumber(Extended rounded) {
  return static_cast<std::int64_t>(static_cast<double>(rounded));
}

std::int64_t toPixel(Extended value) {
  if (ext::isnan(value)) return kFarAway;
  const Extended rounded = roundToEven(value);
  if (rounded > static_cast<Extended>(kFarAway)) return kFarAway;
  if (rounded < -static_cast<Extended>(kFarAway)) return -kFarAway;
  return wholeNumber(rounded);
}

struct Pixel {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// px = (x - x1) * sx, py = (y2 - y) * sy; without a window the world point is the pixel.
Pixel toPixel(const GraphicsState& g, float x, float y) {
  if (!g.windowActive) return {toPixel(x), toPixel(y)};
  const Extended px = (static_cast<Extended>(x) - g.x1) * static_cast<Extended>(g.sx);
  const Extended py = (g.y2 - static_cast<Extended>(y)) * static_cast<Extended>(g.sy);
  return {toPixel(px), toPixel(py)};
}

void remember(GraphicsState& g, Pixel p) {
  g.lastX = p.x;
  g.lastY = p.y;
}

void plotClipped(Screen& screen, std::int64_t x, std::int64_t y) {
  if (screen.onScreen(x, y)) {
    screen.setPixel(static_cast<int>(x), static_cast<int>(y), kGraphicsForeground);
  }
}

Wide floorDiv(Wide n, Wide d) {  // d > 0
  Wide q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

Wide ceilDiv(Wide n, Wide d) {  // d > 0
  Wide q = n / d;
  if (n % d != 0 && n > 0) ++q;
  return q;
}

// Cohen–Sutherland outcodes against the clip rectangle 0..width-1, 0..height-1.
int outcode(const Screen& screen, std::int64_t x, std::int64_t y) {
  int code = 0;
  if (x < 0) code |= 1;
  if (x >= screen.width()) code |= 2;
  if (y < 0) code |= 4;
  if (y >= screen.height()) code |= 8;
  return code;
}

// One line as the rasteriser walks it: `major` pixels k = 0..major, each one step along the
// major axis, with the minor offset m(k) moving `step` (+1 or -1) or 0 per pixel.
//
// The decision value starts at 4·minor − major. After each pixel it grows by 4·minor while it
// is negative and by 4·minor − 4·major otherwise, and the minor offset then moves one step.
// Summed up, the minor offset of pixel k is m(k) = floor((4·minor·k + 3·major) / (4·major)),
// which lets a clipped line start at its first visible pixel with the decision value that the
// whole line would carry there.
struct Raster {
  std::int64_t major = 0;  // > 0
  std::int64_t minor = 0;  // 0 <= minor <= major
};

std::int64_t minorOffset(const Raster& r, std::int64_t k) {
  return static_cast<std::int64_t>(
      floorDiv(Wide{4} * r.minor * k + Wide{3} * r.major, Wide{4} * r.major));
}

// The pixels k whose minor offset lies in lo..hi: an interval, since m(k) never decreases.
void limitByMinor(const Raster& r, std::int64_t lo, std::int64_t hi, std::int64_t& kLo,
                  std::int64_t& kHi) {
  if (r.minor == 0) {
    if (lo > 0 || hi < 0) kHi = kLo - 1;
    return;
  }
  // m(k) >= lo  <=>  4·minor·k >= major·(4·lo − 3)
  // m(k) <= hi  <=>  4·minor·k <= major·(4·hi + 1) − 1
  const Wide first = ceilDiv(Wide{r.major} * (Wide{4} * lo - 3), Wide{4} * r.minor);
  const Wide last = floorDiv(Wide{r.major} * (Wide{4} * hi + 1) - 1, Wide{4} * r.minor);
  kLo = static_cast<std::int64_t>(std::max<Wide>(kLo, first));
  kHi = static_cast<std::int64_t>(std::min<Wide>(kHi, last));
}

// The pixels k whose major coordinate start + step·k lies in 0..size-1.
void limitByMajor(std::int64_t start, std::int64_t step, std::int64_t size, std::int64_t& kLo,
                  std::int64_t& kHi) {
  if (step > 0) {
    kLo = std::max(kLo, -start);
    kHi = std::min(kHi, size - 1 - start);
  } else {
    kLo = std::max(kLo, start - (size - 1));
    kHi = std::min(kHi, start);
  }
}

// The minor offsets lo..hi that keep start + step·m inside 0..size-1.
std::pair<std::int64_t, std::int64_t> minorWindow(std::int64_t start, std::int64_t step,
                                                  std::int64_t size) {
  if (step > 0) return {-start, size - 1 - start};
  return {start - (size - 1), start};
}

// Draws the line from (x0, y0) to (x1, y1), x0 <= x1, or its visible part. A line that
// crosses the screen edge sets exactly the pixels that the same line would set on an
// unbounded screen: rather than recomputing clipped end points (whose rounding would restart
// the decision value and shift the pixels near the edge), the rasteriser is entered at its
// first visible pixel with the decision value it would have there.
void rasterLine(Screen& screen, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                std::int64_t y1) {
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const std::int64_t yStep = dy < 0 ? -1 : 1;
  if (dx == 0 && dy == 0) {
    plotClipped(screen, x0, y0);
    return;
  }
  const bool xMajor = dx > ady;
  const Raster r = xMajor ? Raster{dx, ady} : Raster{ady, dx};
  std::int64_t kLo = 0;
  std::int64_t kHi = r.major;
  if (xMajor) {
    limitByMajor(x0, 1, screen.width(), kLo, kHi);
    const auto [lo, hi] = minorWindow(y0, yStep, screen.height());
    limitByMinor(r, lo, hi, kLo, kHi);
  } else {
    limitByMajor(y0, yStep, screen.height(), kLo, kHi);
    const auto [lo, hi] = minorWindow(x0, 1, screen.width());
    limitByMinor(r, lo, hi, kLo, kHi);
  }
  if (kLo > kHi) return;

  // Every pixel from kLo to kHi lies on the screen: the minor offset never decreases, so the
  // first and the last of them bound the rest. They are checked, since the pixels are then
  // written without a check of their own.
  std::int64_t m = minorOffset(r, kLo);
  const std::int64_t mLast = minorOffset(r, kHi);
  const auto pixelOf = [&](std::int64_t k, std::int64_t offset) {
    return xMajor ? Pixel{x0 + k, y0 + yStep * offset} : Pixel{x0 + offset, y0 + yStep * k};
  };
  const Pixel first = pixelOf(kLo, m);
  const Pixel last = pixelOf(kHi, mLast);
  if (!screen.onScreen(first.x, first.y) || !screen.onScreen(last.x, last.y)) {
    throw std::logic_error("a clipped line left the screen");
  }

  // |decision| stays below 4·major, but its terms at a far first pixel do not fit 64 bits.
  std::int64_t decision = static_cast<std::int64_t>(
      Wide{4} * r.minor - r.major + Wide{4} * r.minor * kLo - Wide{4} * r.major * m);
  const std::ptrdiff_t width = screen.width();
  const std::ptrdiff_t majorStep = xMajor ? 1 : yStep * width;
  const std::ptrdiff_t minorStep = xMajor ? yStep * width : 1;
  std::uint8_t* pixel = screen.pixelRows() + first.y * width + first.x;
  const std::int64_t growth = 4 * r.minor;
  const std::int64_t growthOnStep = 4 * r.minor - 4 * r.major;
  for (std::int64_t k = kLo;; ++k) {
    *pixel = kGraphicsForeground;
    if (k == kHi) break;
    const bool minorMoves = decision >= 0;
    decision += minorMoves ? growthOnStep : growth;
    pixel += minorMoves ? majorStep + minorStep : majorStep;
  }
}

bool withinLineReach(std::int64_t v) {
  return v >= -kLineReach && v <= kLineReach;
}

// s(v) = floor((aspectFactor·v + 128) / 256): the vertical extent of a horizontal v pixels.
std::int64_t aspect(const GraphicsState& g, std::int64_t v) {
  return (g.aspectFactor * v + 128) / 256;
}

}  // namespace

void setWorldWindow(Screen& screen, float x1, float y1, float x2, float y2) {
  double left = x1;
  double right = x2;
  double bottom = y1;
  double top = y2;
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  if (left == right || bottom == top) fail(fatalmessage::kIllegalFunctionCall, 0x0410);
  GraphicsState& g = screen.graphics;
  g.x1 = left;
  g.x2 = right;
  g.y1 = bottom;
  g.y2 = top;
  g.sx = 639.0 / (right - left);
  g.sy = static_cast<double>(g.maxY) / (top - bottom);
  g.windowActive = true;
}

void plotPoint(Screen& screen, float x, float y) {
  const Pixel p = toPixel(screen.graphics, x, y);
  remember(screen.graphics, p);
  plotClipped(screen, p.x, p.y);
  if (screen.recorder != nullptr && screen.onScreen(p.x, p.y))
    screen.recorder->pointDrawn(p.x, p.y);
}

void drawLineTo(Screen& screen, float x, float y) {
  const Pixel from{screen.graphics.lastX, screen.graphics.lastY};
  const Pixel to = toPixel(screen.graphics, x, y);
  remember(screen.graphics, to);
  if (!withinLineReach(from.x) || !withinLineReach(from.y) || !withinLineReach(to.x) ||
      !withinLineReach(to.y)) {
    return;
  }
  // Both ends beyond the same edge: nothing of the line is visible.
  if ((outcode(screen, from.x, from.y) & outcode(screen, to.x, to.y)) != 0) return;
  if (screen.recorder != nullptr) screen.recorder->lineDrawn(from.x, from.y, to.x, to.y);
  if (from.x <= to.x) {
    rasterLine(screen, from.x, from.y, to.x, to.y);
  } else {
    rasterLine(screen, to.x, to.y, from.x, from.y);
  }
}

// Midpoint circle on the horizontal radius R: from (a, b) = (0, R) with d = 1 − R, each step
// sets the eight points of (a, b) and ends once a >= b; otherwise d >= 0 takes
// d += 2a − 2b + 5 and b −= 1, d < 0 takes d += 2a + 3, and a += 1. Vertical offsets are
// scaled by the mode's aspect, s(v).
void drawCircle(Screen& screen, float x, float y, float r) {
  if (std::signbit(r)) fail(fatalmessage::kIllegalFunctionCall, 0x0430);
  GraphicsState& g = screen.graphics;
  const Pixel centre = toPixel(g, x, y);
  remember(g, centre);
  const Extended scaled =
      g.windowActive ? static_cast<Extended>(r) * static_cast<Extended>(g.sx) : r;
  const Extended rounded = ext::isnan(scaled) ? scaled : roundToEven(scaled);
  if (!(rounded < kRadiusLimit)) fail(fatalmessage::kOverflow, 0x0434);
  const std::int64_t radius = wholeNumber(rounded);

  const std::int64_t cx = centre.x;
  const std::int64_t cy = centre.y;
  if (screen.recorder != nullptr) screen.recorder->circleDrawn(cx, cy, radius, aspect(g, radius));
  const bool wholeOnScreen = screen.onScreen(cx - radius, cy - aspect(g, radius)) &&
                             screen.onScreen(cx + radius, cy + aspect(g, radius));
  std::uint8_t* const pixels = screen.pixelRows();
  const std::int64_t width = screen.width();
  auto set = [&](std::int64_t px, std::int64_t py) {
    if (wholeOnScreen || screen.onScreen(px, py)) pixels[py * width + px] = kGraphicsForeground;
  };

  std::int64_t a = 0;
  std::int64_t b = radius;
  std::int64_t d = 1 - radius;
  for (;;) {
    const std::int64_t sa = aspect(g, a);
    const std::int64_t sb = aspect(g, b);
    set(cx + b, cy + sa);
    set(cx + b, cy - sa);
    set(cx - b, cy + sa);
    set(cx - b, cy - sa);
    set(cx + a, cy + sb);
    set(cx + a, cy - sb);
    set(cx - a, cy + sb);
    set(cx - a, cy - sb);
    if (a >= b) break;
    if (d >= 0) {
      d += 2 * a - 2 * b + 5;
      --b;
    } else {
      d += 2 * a + 3;
    }
    ++a;
  }
}

}  // namespace torvek
