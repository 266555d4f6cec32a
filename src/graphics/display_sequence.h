// The graphic display: the fixed pivots, then every stored position of the last sweep, as full
// figures or as the first figure with a traced point, with the key wait after position 1.
#pragma once

#include <string_view>

#include "graphics/plot_frame.h"
#include "kinematics/linkage.h"
#include "screen/console.h"

namespace torvek {

enum class DisplayKind {
  AllPositions,      // the full figure of every position, superimposed
  FixedCentrode,     // the first figure with its instant centre, and every instant centre
  CouplerPointPath,  // the first figure with its coupler triangle, and every coupler point
};

// The kind the two answers ask for; the coupler curve comes first, only "Y" counts.
DisplayKind displayKindOf(const LinkageData& linkage);

inline constexpr std::string_view kKeyPrompt = "Position 1 ... Press ANY-KEY to display ...";

// Clears the screen, sets up the frame from the extents, draws A0 and B0, then positions 1 to
// positionCount; after position 1 it shows the key prompt on row 1 and waits for a key, which
// is discarded. With positionCount below 1 only the fixed pivots are drawn, and nothing waits.
void showGraphicDisplay(Console& console, const LinkageData& linkage, const PositionStore& store,
                        const PlotExtents& extents, PlotFrame& frame);

}  // namespace torvek
