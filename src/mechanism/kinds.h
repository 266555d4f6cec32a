// The mechanisms the commands know, each built as a descriptor of the core: the offset
// slider-crank, the inverted slider-crank (a crank-shaper's quick return) and the Watt II
// six-bar.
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

// The Watt II six-bar: the four-bar A0 A B B0 driven by its crank A0A, and a second dyad C D
// D0 on its rocker: C a point of the rocker B0B, D0 fixed, the output D0D. All as points of
// the first position, which pick the branches.
struct WattSixBarInput {
  Vec a0, a, b, b0, c, d, d0;
};

Built wattSixBar(const WattSixBarInput& input);

}  // namespace torvek::mechanism
