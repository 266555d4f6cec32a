// The designs' writers of the registry's rows (format_list.h), in the rows' order.
#include <iterator>
#include <stdexcept>

#include "reports/dxf_writer.h"
#include "reports/format_list.h"
#include "reports/formats.h"
#include "reports/synthesis_writers.h"

namespace torvek::reports {

namespace {

// The best design as `synthesise --dxf` draws it: its linkage file's drawing, as `analyse FILE
// --dxf` makes it.
void writeBestDxf(std::ostream& out, const DesignReport& report) {
  if (report.candidates.empty()) throw std::runtime_error("no design to draw");
  DxfDrawing drawing = dxfOfDocument(designDocument(report.candidates.front(), 1, report));
  if (!drawing.problem.empty()) {
    throw std::runtime_error("design 1 cannot be drawn: " + drawing.problem);
  }
  out << drawing.text;
}

constexpr DesignWriter designsTable = &writeTable;
constexpr DesignWriter designsCsv = &writeCsv;
constexpr DesignWriter designsJson = &writeJson;
constexpr DesignWriter designsPlot = &writeSvg;
constexpr DesignWriter designsPlotAll = &writeAllSvg;
constexpr DesignWriter designsCurves = &writeCurvesCsv;
constexpr DesignWriter designsDxf = &writeBestDxf;

#define TORVEK_DESIGNS_ROW(name, title, extension, option, kinds, whole, help, analysis, designs, \
                           session)                                                               \
  designs,

constexpr DesignWriter kWriters[] = {TORVEK_FORMATS(TORVEK_DESIGNS_ROW)};

#undef TORVEK_DESIGNS_ROW

}  // namespace

DesignWriter designWriter(const Format& format) {
  const std::span<const Format> all = reports::formats();
  static_assert(std::size(kWriters) > 0);
  if (all.size() != std::size(kWriters) || &format < all.data() ||
      &format >= all.data() + all.size()) {
    return nullptr;
  }
  return kWriters[static_cast<std::size_t>(&format - all.data())];
}

}  // namespace torvek::reports
