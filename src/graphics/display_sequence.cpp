// The graphic display sequence: frame, fixed pivots, the positions of the last sweep, and the
// key wait after the first of them.
#include "graphics/display_sequence.h"

#include <cstdint>
#include <stdexcept>

#include "graphics/linkage_figure.h"
#include "platform/stop_signals.h"

namespace torvek {

DisplayKind displayKindOf(const LinkageData& linkage) {
  if (answerIsYes(linkage.couplerCurveAnswer)) return DisplayKind::CouplerPointPath;
  if (answerIsYes(linkage.centrodeAnswer)) return DisplayKind::FixedCentrode;
  return DisplayKind::AllPositions;
}

void showGraphicDisplay(Console& console, const LinkageData& linkage, const PositionStore& store,
                        const PlotExtents& extents, PlotFrame& frame) {
  clearScreen(console);
  setUpPlotFrame(console, extents, frame);
  drawFixedPivot(console, frame, linkage.A0x, linkage.A0y);
  drawFixedPivot(console, frame, linkage.B0x, linkage.B0y);

  const std::int64_t count = store.positionCount;
  if (count > static_cast<std::int64_t>(store.positions.size())) {
    throw std::logic_error("positionCount exceeds the positions held in the store");
  }
  for (std::int64_t i = 1; i <= count; ++i) {
    // Drawing millions of positions still ends soon after a stop signal.
    if (i % kStepsBetweenStopChecks == 0) stopIfSignalled();
    drawCrank(console, frame, linkage, store, i);
    drawCouplerAndRocker(console, frame, linkage, store, i);
    if (i == 1) {
      moveCursor(console, 1, 1);
      printText(console, kKeyPrompt, true);
      waitKey(console);  // any key, an extended one too; it is not passed on
    }
  }
}

}  // namespace torvek
