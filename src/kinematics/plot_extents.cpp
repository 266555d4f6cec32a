// Resetting and widening the plot extents.
#include "kinematics/plot_extents.h"

namespace torvek {

namespace {

void takeInPoint(PlotExtents& e, float x, float y) {
  if (x < e.xMin) e.xMin = x;
  if (x > e.xMax) e.xMax = x;
  if (y < e.yMin) e.yMin = y;
  if (y > e.yMax) e.yMax = y;
}

}  // namespace

void resetPlotExtents(PlotExtents& e, const LinkageData& d) {
  e.xMin = d.A0x;
  if (d.B0x < d.A0x) e.xMin = d.B0x;
  e.yMin = d.A0y;
  if (d.B0y < d.A0y) e.yMin = d.B0y;
  e.xMax = d.A0x;
  if (d.B0x > d.A0x) e.xMax = d.B0x;
  e.yMax = d.A0y;
  if (d.B0y > d.A0y) e.yMax = d.B0y;
}

void updatePlotExtents(PlotExtents& e, const LinkagePosition& p, const LinkageData& d) {
  if (answerIsYes(d.couplerCurveAnswer)) takeInPoint(e, p.PX, p.PY);

  // A and B: both lower x bounds first, then the upper ones, then the same for y.
  if (p.AX < e.xMin) e.xMin = p.AX;
  if (p.BX < e.xMin) e.xMin = p.BX;
  if (p.AX > e.xMax) e.xMax = p.AX;
  if (p.BX > e.xMax) e.xMax = p.BX;
  if (p.AY < e.yMin) e.yMin = p.AY;
  if (p.BY < e.yMin) e.yMin = p.BY;
  if (p.AY > e.yMax) e.yMax = p.AY;
  if (p.BY > e.yMax) e.yMax = p.BY;

  if (answerIsYes(d.centrodeAnswer)) takeInPoint(e, p.CX, p.CY);
}

}  // namespace torvek
