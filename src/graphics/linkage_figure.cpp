// The linkage figures: every line is a point at its first end and a line to the second, every
// circle a world radius measured on the x scale.
#include "graphics/linkage_figure.h"

#include <string>

#include "base/numbers.h"
#include "screen/graphics_screen.h"

namespace torvek {

namespace {

constexpr float kLegStart = 0.707f;  // on the outer circle, at 45 degrees
constexpr float kLegEnd = 1.414f;    // on the upper ground line

struct WorldPoint {
  float x = 0;
  float y = 0;
};

void line(Console& console, WorldPoint from, WorldPoint to) {
  plotPoint(console.screen, from.x, from.y);
  drawLineTo(console.screen, to.x, to.y);
}

void circle(Console& console, WorldPoint centre, float radius) {
  drawCircle(console.screen, centre.x, centre.y, radius);
}

// (x + fx * r, y + fy * r), each coordinate rounded once.
WorldPoint offset(float x, float y, float fx, float fy, float r) {
  return {storeFloat(wide(x) + wide(fx) * wide(r)), storeFloat(wide(y) + wide(fy) * wide(r))};
}

float half(float r) {
  return storeFloat(wide(r) / 2);
}

float third(float r) {
  return storeFloat(wide(r) / 3);
}

WorldPoint movingPivotA(const LinkagePosition& p) {
  return {p.AX, p.AY};
}

WorldPoint movingPivotB(const LinkagePosition& p) {
  return {p.BX, p.BY};
}

// The point a traced display follows: the coupler point P, else the instant centre C.
WorldPoint tracedPoint(DisplayKind kind, const LinkagePosition& p) {
  return kind == DisplayKind::CouplerPointPath ? WorldPoint{p.PX, p.PY} : WorldPoint{p.CX, p.CY};
}

// Lines that relate the traced point to the links of the first position: the coupler triangle
// A-B-P, or the crank and rocker lines carried on to their meeting point C.
void drawConstructionLines(Console& console, DisplayKind kind, const LinkageData& linkage,
                           const LinkagePosition& p) {
  const WorldPoint traced = tracedPoint(kind, p);
  line(console, movingPivotA(p), traced);
  const WorldPoint second = kind == DisplayKind::CouplerPointPath
                                ? movingPivotB(p)
                                : WorldPoint{linkage.B0x, linkage.B0y};
  line(console, second, traced);
}

// Row 1 blanked over the first figure, the title on row 2.
void printTitle(Console& console, DisplayKind kind) {
  moveCursor(console, 1, 1);
  printText(console, std::string(kTitleBlankWidth, ' '), true);
  printText(console, kind == DisplayKind::CouplerPointPath ? kCouplerPathTitle : kCentrodeTitle,
            true);
}

}  // namespace

void drawFixedPivot(Console& console, const PlotFrame& frame, float x, float y) {
  const float r = frame.symbolRadius;
  circle(console, {x, y}, r);
  circle(console, {x, y}, half(r));
  line(console, offset(x, y, -kLegStart, -kLegStart, r), offset(x, y, -kLegEnd, -kLegEnd, r));
  line(console, offset(x, y, kLegStart, -kLegStart, r), offset(x, y, kLegEnd, -kLegEnd, r));
  line(console, offset(x, y, -2, -kLegEnd, r), offset(x, y, 2, -kLegEnd, r));
  line(console, offset(x, y, -2, -2, r), offset(x, y, 2, -2, r));
}

void drawCrank(Console& console, const PlotFrame& frame, const LinkageData& linkage,
               const PositionStore& store, std::int64_t i) {
  if (displayKindOf(linkage) != DisplayKind::AllPositions && i > 1) return;
  const float r = frame.symbolRadius;
  const WorldPoint a = movingPivotA(store.at(i));
  line(console, {linkage.A0x, linkage.A0y}, a);
  circle(console, a, half(r));
  if (i == 1) circle(console, a, third(r));
}

void drawCouplerAndRocker(Console& console, const PlotFrame& frame, const LinkageData& linkage,
                          const PositionStore& store, std::int64_t i) {
  const DisplayKind kind = displayKindOf(linkage);
  const float r = frame.symbolRadius;
  const LinkagePosition& p = store.at(i);
  if (kind == DisplayKind::AllPositions || i == 1) {
    const WorldPoint a = movingPivotA(p);
    const WorldPoint b = movingPivotB(p);
    line(console, a, b);
    circle(console, b, half(r));
    if (i == 1) circle(console, b, third(r));
    // The rocker starts from the last point referenced: the centre of the circle at B.
    drawLineTo(console.screen, linkage.B0x, linkage.B0y);
  }
  if (kind == DisplayKind::AllPositions) return;

  if (i == 1) drawConstructionLines(console, kind, linkage, p);
  circle(console, tracedPoint(kind, p), third(r));
  if (i == 1) printTitle(console, kind);
}

}  // namespace torvek
