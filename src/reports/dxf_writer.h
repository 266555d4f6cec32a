// The linkage as a drawing a CAD program opens: ASCII DXF of AutoCAD 2000 (AC1015), in the
// linkage's own coordinates and length unit. Written by hand: a small fixed set of tables and
// three kinds of entity (LINE, CIRCLE, LWPOLYLINE) on named layers.
//
// The layers, each with its colour (AutoCAD's colour index):
//   ground           8 grey     the line A0-B0
//   links            7 black    crank A0-A1, coupler A1-B1 and rocker B1-B0 in the first position
//   pivots           3 green    circles at A0, B0, A1 and B1 (radius 1/40 of the longest link)
//   coupler-plate    4 cyan     the closed triangle A1 B1 P1 (with a coupler point given)
//   coupler-curve    1 red      the path of P over the motion, one polyline
//   limit-positions  6 magenta  the linkage where its driver stops (crank, coupler and rocker
//                               lines and the coupler's triangle), or for a crank-rocker driven
//                               by its crank, where its rocker turns back
//   centrodes        5 blue     the fixed and the moving centrode, polylines broken where the
//                               instant centre does not exist or leaves the plot's box
// The header's $INSUNITS is the unit's DXF code (0, unitless, for no unit or one DXF has no
// code for; dxfUnitCode), with $MEASUREMENT for a known unit and the drawing's extents.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "reports/linkage_file.h"
#include "reports/report_writers.h"

namespace torvek::reports {

// The drawing of the report's first position, limits and curves, written at the end.
std::unique_ptr<AnalysisWriter> makeDxfWriter(std::ostream& out);

// $INSUNITS for a length unit's name: 4 for "mm", 1 for "in", ...; 0 (unitless) for "" and
// for a name DXF has no code for.
int dxfUnitCode(std::string_view unit);

// A linkage file's document drawn as `torvek analyse FILE --dxf` draws it (its motion run by
// the analysis core). Without a drawing, `problem` says why the linkage cannot be analysed.
struct DxfDrawing {
  std::string text;
  std::string problem;
};
DxfDrawing dxfOfDocument(LinkageDocument document);

}  // namespace torvek::reports
