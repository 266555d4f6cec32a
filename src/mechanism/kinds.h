// The mechanisms the commands know, each built as a descriptor of the core: the offset
// slider-crank, the inverted slider-crank (a crank-shaper's quick return) and the six-bars
// (Watt II, Stephenson III and a six-bar with a slider output).
#pragma once

#include <optional>
#include <string>

#include "mechanism/mechanism.h"

namespace torvek::mechanism {

// A mechanism built, or the line that says why it cannot be.
struct Built {
  std::optional<Mechanism> mechanism;
  std::string problem;
};

// The offset slider-crank: the crank A0A turns about A0, the rod AB drives the slider B along
// a line at `offset` to the left of A0 (looking along the slide's direction). The first
// position has the crank at `crankAngle` from the slide's direction and the slider ahead of
// A's foot on the line (or behind it: `sliderBehind`). Driven by the crank (crank_angle in
// degrees) or by the slider (slider_x, its distance along the line from A0's foot).
struct SliderCrankInput {
  double crank = 1, rod = 3, offset = 0;
  double crankAngle = 0;  // degrees, counter-clockwise from the slide's direction
  double slideAngle = 0;  // the slide's direction, degrees from +x
  Vec a0;
  bool bySlider = false;
  bool sliderBehind = false;
};

Built sliderCrank(const SliderCrankInput& input);

// The inverted slider-crank: the crank O2A turns about O2; the slot, a link turning about O4
// at `ground` from O2 (in the direction groundAngle), slides through a block turning on A.
// The slot's far end C is at `slot` from O4.
struct InvertedSliderCrankInput {
  double crank = 1, ground = 2, slot = 4;
  double crankAngle = 0;   // degrees, counter-clockwise from O2->O4
  double groundAngle = 0;  // the direction of O2->O4, degrees from +x
  Vec o2;
};

Built invertedSliderCrank(const InvertedSliderCrankInput& input);

// The six-bars: the four-bar A0 A B B0 driven by its crank A0A, its loop closed by the RRR dyad
// "loop" at B, and a second dyad that moves the output:
// - Watt II: an RRR dyad "dyad" from C, a point of the rocker B0B, to the fixed pivot D0 (the
//   link CD and the output D0D);
// - Stephenson III: an RRR dyad "dyad" from P, a point of the coupler AB, to D0 (the link PD
//   and the output D0D);
// - a slider output: an RRP dyad "slider" from P, the link PD driving the slider D along the
//   line through D's first place at `slideAngle` (slider_x is its distance from there).
// All as points of the first position, which pick the branches.
enum class SixBarKind { WattII, StephensonIII, Slider };

struct SixBarInput {
  SixBarKind kind = SixBarKind::WattII;
  Vec a0, a, b, b0;
  Vec c;                  // Watt II: C on the rocker; the others: P on the coupler
  Vec d;                  // the second dyad's moving joint D
  Vec d0;                 // its fixed pivot (not the slider's)
  double slideAngle = 0;  // the slider's line, degrees from +x
};

Built sixBar(const SixBarInput& input);

// The kind's name ("watt-ii", "stephenson-iii", "slider-six-bar").
const char* sixBarKindName(SixBarKind kind);

// The Watt II six-bar of SixBarInput, with its points in this order.
struct WattSixBarInput {
  Vec a0, a, b, b0, c, d, d0;
};

Built wattSixBar(const WattSixBarInput& input);

}  // namespace torvek::mechanism
