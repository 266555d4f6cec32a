// The known mechanisms as descriptors of the core.
#include "mechanism/kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "mechanism/tolerances.h"

namespace torvek::mechanism {

namespace {

// The largest distance between two joints in the first position, fixed and moving alike. With
// every joint on one spot it falls back to 1, so that steps taken from the size, such as
// mechanismFacts' size / 720 for a slider, are never zero.
double spanOf(const Mechanism& m) {
  double size = 0;
  for (const Joint& p : m.joints) {
    for (const Joint& q : m.joints) size = std::max(size, norm(p.at - q.at));
  }
  return size > 0 ? size : 1;
}

std::string text(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// The common last step of the builders. The joints' places must already be those of the first
// position, because chooseBranches picks each dyad's branch from them; its complaint, if any,
// becomes the problem line.
Built finished(Mechanism m) {
  m.size = spanOf(m);
  if (const auto problem = chooseBranches(m)) return {std::nullopt, *problem};
  return {std::move(m), ""};
}

}  // namespace

Built sliderCrank(const SliderCrankInput& in) {
  for (const auto& [name, length] :
       {std::pair<const char*, double>{"crank", in.crank}, {"rod", in.rod}}) {
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths;
    // isfinite then turns away infinity.
    if (!(length > 0) || !std::isfinite(length)) {
      return {std::nullopt, std::string("the ") + name + " must be longer than zero"};
    }
  }
  const Vec u = unitAt(in.slideAngle), n = perp(u);
  const Vec a = in.a0 + in.crank * unitAt(in.slideAngle + in.crankAngle);
  // A's distance to the left of the slide line, and B where the rod meets it.
  const double h = dot(a - in.a0, n) - in.offset;
  // The small margin lets through a rod that misses the line only by rounding.
  if (std::fabs(h) > in.rod * (1 + kClosure)) {
    return {std::nullopt, "the rod (" + text(in.rod) + ") cannot reach the slide line from the " +
                              "crank at " + text(in.crankAngle) + " deg: it is " +
                              text(std::fabs(h)) + " away"};
  }
  // Within that margin the product can be slightly negative, hence the clamp to zero, which puts B
  // on A's foot. With crank 1 at 90 degrees, rod 3 and offset 0, h is 1 and the reach is sqrt(2 *
  // 4), about 2.828.
  const double reach = std::sqrt(std::max(0.0, (in.rod - h) * (in.rod + h)));
  const Vec b = a - h * n + ((in.sliderBehind ? -1 : 1) * reach) * u;
  Mechanism m;
  m.kind = "slider-crank";
  m.joints = {{"A0", true, in.a0}, {"A", false, a}, {"B", false, b}};
  m.links = {{"crank", 0, 1}, {"rod", 1, 2}};
  const SlideLine line{-1, 0, in.slideAngle, in.offset};
  Group input, dyad;
  if (!in.bySlider) {
    input.kind = GroupKind::Crank, input.name = "crank", input.placed = 1, input.a = 0;
    input.lengthA = in.crank;
    dyad.kind = GroupKind::RRP, dyad.name = "slider", dyad.placed = 2, dyad.a = 1;
    dyad.lengthA = in.rod, dyad.line = line;
  } else {
    // Driven by the slider, the order turns round: B is placed first, then A from A0 and B at the
    // crank's and rod's lengths.
    input.kind = GroupKind::Slider, input.name = "slider", input.placed = 2, input.line = line;
    dyad.kind = GroupKind::RRR, dyad.name = "crank", dyad.placed = 1, dyad.a = 0, dyad.b = 2;
    dyad.lengthA = in.crank, dyad.lengthB = in.rod;
  }
  // The input has to be groups[0], and the dyad needs the joint it places.
  m.groups = {input, dyad};
  m.output = in.bySlider ? "crank_deg" : "slider_x";
  return finished(std::move(m));
}

Built invertedSliderCrank(const InvertedSliderCrankInput& in) {
  for (const auto& [name, length] : {std::pair<const char*, double>{"crank", in.crank},
                                     {"ground", in.ground},
                                     {"slot", in.slot}}) {
    if (!(length > 0) || !std::isfinite(length)) {
      return {std::nullopt, std::string("the ") + name + " must be longer than zero"};
    }
  }
  const Vec o4 = in.o2 + in.ground * unitAt(in.groundAngle);
  const Vec a = in.o2 + in.crank * unitAt(in.groundAngle + in.crankAngle);
  const Vec along = a - o4;
  // The vector is divided by its length below to give the slot's direction. Crank 2 and ground 2
  // at crank angle 0 put A exactly on O4 and are refused here.
  if (!(norm(along) > kCoincident * (in.crank + in.ground))) {
    return {std::nullopt, "the crank's end is on O4, where the slot has no direction"};
  }
  Mechanism m;
  m.kind = "inverted-slider-crank";
  m.joints = {{"O2", true, in.o2},
              {"O4", true, o4},
              {"A", false, a},
              {"C", false, o4 + (in.slot / norm(along)) * along}};
  m.links = {{"crank", 0, 2}, {"slot", 1, 3}};
  Group input, dyad;
  input.kind = GroupKind::Crank, input.name = "crank", input.placed = 2, input.a = 0;
  input.lengthA = in.crank;
  dyad.kind = GroupKind::RPR, dyad.name = "block", dyad.placed = 3, dyad.a = 1, dyad.b = 2;
  // Link 0 is the crank, which drives the block on A; it serves the transmission angle.
  dyad.lengthA = in.slot, dyad.link = 0;
  m.groups = {input, dyad};
  m.output = "slot_deg";
  return finished(std::move(m));
}

const char* sixBarKindName(SixBarKind kind) {
  switch (kind) {
    case SixBarKind::WattII:
      return "watt-ii";
    case SixBarKind::StephensonIII:
      return "stephenson-iii";
    case SixBarKind::Slider:
      break;
  }
  return "slider-six-bar";
}

Built sixBar(const SixBarInput& in) {
  const bool slider = in.kind == SixBarKind::Slider;
  const bool watt = in.kind == SixBarKind::WattII;
  Mechanism m;
  m.kind = sixBarKindName(in.kind);
  // The slider's line has no pivot: its origin, "D0", is the slider's first place.
  m.joints = {{"A0", true, in.a0}, {"B0", true, in.b0}, {"D0", true, slider ? in.d : in.d0},
              {"A", false, in.a},  {"B", false, in.b},  {watt ? "C" : "P", false, in.c},
              {"D", false, in.d}};
  // These indices rely on the joint order above, which is the same for all three kinds: fixed
  // joints 0 to 2, moving ones 3 to 6.
  m.links = {{"crank", 0, 3}, {"coupler", 3, 4}, {"rocker", 1, 4}, {"link", 5, 6}};
  if (!slider) m.links.push_back({"output", 2, 6});
  // Must come before the carrier's direction is worked out, which divides by that link's length.
  for (const Link& k : m.links) {
    if (!(norm(m.joints[k.to].at - m.joints[k.from].at) > 0)) {
      return {std::nullopt, "the " + k.name + " must be longer than zero"};
    }
  }
  // The point the second dyad hangs on, in the frame of its link (the rocker or the coupler).
  const Link& carrier = m.links[watt ? 2 : 1];
  const Vec from = m.joints[carrier.from].at;
  const Vec along = m.joints[carrier.to].at - from;
  const Vec u = (1 / norm(along)) * along;
  const Vec c = in.c - from;
  Group crank, loop, point, second;
  crank.kind = GroupKind::Crank, crank.name = "crank", crank.placed = 3, crank.a = 0;
  crank.lengthA = norm(in.a - in.a0);
  loop.kind = GroupKind::RRR, loop.name = "loop", loop.placed = 4, loop.a = 3, loop.b = 1;
  loop.lengthA = norm(in.b - in.a), loop.lengthB = norm(in.b - in.b0);
  point.kind = GroupKind::PointOnLink, point.name = watt ? "C" : "P", point.placed = 5;
  point.link = watt ? 2 : 1;
  // For a carrier from (0, 0) to (2, 0) and a point at (1, 1), this is {1, 1}: one along the link,
  // one to its left.
  point.local = {dot(c, u), cross(u, c)};
  second.placed = 6, second.a = 5, second.lengthA = norm(in.d - in.c);
  if (slider) {
    second.kind = GroupKind::RRP, second.name = "slider";
    // The line runs through joint 2, D's first place, with no offset, so the slide starts at zero.
    second.line = {-1, 2, in.slideAngle, 0};
  } else {
    second.kind = GroupKind::RRR, second.name = "dyad", second.b = 2;
    second.lengthB = norm(in.d - in.d0);
  }
  // Each group uses only joints placed before it: the loop needs A, the point needs the loop's B,
  // and the second dyad hangs on the point.
  m.groups = {crank, loop, point, second};
  m.output = slider ? "slider_x" : "output_deg";
  return finished(std::move(m));
}

Built wattSixBar(const WattSixBarInput& in) {
  // Filled by position: the points must keep SixBarInput's order, since a swap of two would still
  // compile. The last 0 is the slide angle, which this kind does not read.
  return sixBar({SixBarKind::WattII, in.a0, in.a, in.b, in.b0, in.c, in.d, in.d0, 0});
}

}  // namespace torvek::mechanism
