// The quantities of a mechanism, from its descriptor: every column's name, unit and reading.
#include <limits>

#include "mechanism/mechanism.h"

namespace torvek::mechanism {

// An empty lengthUnit reads as the word "length", so a speed comes out as "length/s"; with "mm" an
// acceleration is "mm/s2". Angles and their rates ignore lengthUnit, and ratios and counts give an
// empty text.
std::string unitText(Unit unit, const std::string& lengthUnit) {
  const std::string length = lengthUnit.empty() ? "length" : lengthUnit;
  switch (unit) {
    case Unit::Length:
      return length;
    case Unit::Speed:
      return length + "/s";
    case Unit::Acceleration:
      return length + "/s2";
    case Unit::Angle:
      return "deg";
    case Unit::AngularVelocity:
      return "rad/s";
    case Unit::AngularAcceleration:
      return "rad/s2";
    case Unit::Ratio:
    case Unit::Count:
      break;
  }
  return "";
}

namespace {

// Only A to Z are changed, whatever the locale; digits and other bytes stay, so "B1" becomes "b1".
std::string lowered(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The kinds whose solver writes slide, slideV and slideA. RPR is one of them because its slide is
// the distance between its joints a and b.
bool hasSlide(GroupKind kind) {
  return kind == GroupKind::Slider || kind == GroupKind::RRP || kind == GroupKind::RPR;
}
// Has to accept the kinds whose solver can set a transmission angle; for the others GroupState
// keeps its initial value there.
bool isDyad(GroupKind kind) {
  return kind == GroupKind::RRR || kind == GroupKind::RRP || kind == GroupKind::RPR;
}

}  // namespace

// The order of the adds is the order of the columns: places first, then everything that is a rate.
// A moving joint B1 gives b1x and b1y in the first part and b1vx, b1vy, b1ax and b1ay in the
// second.
std::vector<Quantity> quantities(const Mechanism& m) {
  using F = Quantity::From;
  std::vector<Quantity> out;
  // The index counts in m.links, m.groups or m.joints, whichever the From belongs to; solve sizes
  // the state's lists from the same three, so valueOf can use it directly.
  const auto add = [&](std::string name, Unit unit, std::string description, F from, int index,
                       bool rate) {
    out.push_back({std::move(name), unit, std::move(description), from, index, rate});
  };
  const int links = static_cast<int>(m.links.size()), groups = static_cast<int>(m.groups.size()),
            joints = static_cast<int>(m.joints.size());
  for (int k = 0; k < links; ++k) {
    const std::string& n = m.links[k].name;
    add(n + "_deg", Unit::Angle, "the " + n + "'s direction", F::LinkAngle, k, false);
  }
  for (int g = 0; g < groups; ++g) {
    if (!hasSlide(m.groups[g].kind)) continue;
    const std::string& n = m.groups[g].name;
    add(n + "_x", Unit::Length, "the " + n + "'s distance along its line", F::Slide, g, false);
  }
  for (int j = 0; j < joints; ++j) {
    // A fixed joint keeps its place and has no motion, so it gets no columns.
    if (m.joints[j].fixed) continue;
    // Only the column's name is lowered; the description keeps the joint's name as the mechanism
    // spells it.
    const std::string n = lowered(m.joints[j].name);
    add(n + "x", Unit::Length, m.joints[j].name + "'s x", F::JointX, j, false);
    add(n + "y", Unit::Length, m.joints[j].name + "'s y", F::JointY, j, false);
  }
  for (int g = 0; g < groups; ++g) {
    if (!isDyad(m.groups[g].kind)) continue;
    const std::string& n = m.groups[g].name;
    add(n + "_transmission_deg", Unit::Angle, "the " + n + "'s transmission angle", F::Transmission,
        g, false);
  }
  // From here on each quantity is added with rate true, which makes valueOf blank it where the
  // rates are not known.
  for (int k = 0; k < links; ++k) {
    const std::string& n = m.links[k].name;
    add(n + "_w", Unit::AngularVelocity, "the " + n + "'s angular velocity", F::LinkW, k, true);
    add(n + "_e", Unit::AngularAcceleration, "the " + n + "'s angular acceleration", F::LinkAlpha,
        k, true);
  }
  for (int g = 0; g < groups; ++g) {
    if (!hasSlide(m.groups[g].kind)) continue;
    const std::string& n = m.groups[g].name;
    add(n + "_v", Unit::Speed, "the " + n + "'s speed along its line", F::SlideV, g, true);
    add(n + "_a", Unit::Acceleration, "the " + n + "'s acceleration along its line", F::SlideA, g,
        true);
  }
  for (int j = 0; j < joints; ++j) {
    if (m.joints[j].fixed) continue;
    const std::string n = lowered(m.joints[j].name);
    add(n + "vx", Unit::Speed, m.joints[j].name + "'s velocity, x", F::JointVX, j, true);
    add(n + "vy", Unit::Speed, m.joints[j].name + "'s velocity, y", F::JointVY, j, true);
    add(n + "ax", Unit::Acceleration, m.joints[j].name + "'s acceleration, x", F::JointAX, j, true);
    add(n + "ay", Unit::Acceleration, m.joints[j].name + "'s acceleration, y", F::JointAY, j, true);
  }
  return out;
}

// The state must come from the mechanism that q was listed for, since q.index is used unchecked.
double valueOf(const Quantity& q, const InputState& input, const State& s) {
  using F = Quantity::From;
  // A solve that fails to close returns before it overwrites the rates, so the state may still
  // hold those of an earlier position; this test keeps them from being read.
  if (q.rate && !s.ratesKnown) return std::numeric_limits<double>::quiet_NaN();
  switch (q.from) {
    case F::Input:
      return input.value;
    case F::JointX:
      return s.joints[q.index].p.x;
    case F::JointY:
      return s.joints[q.index].p.y;
    case F::JointVX:
      return s.joints[q.index].v.x;
    case F::JointVY:
      return s.joints[q.index].v.y;
    case F::JointAX:
      return s.joints[q.index].a.x;
    case F::JointAY:
      return s.joints[q.index].a.y;
    case F::LinkAngle:
      return s.links[q.index].angle;
    case F::LinkW:
      return s.links[q.index].w;
    case F::LinkAlpha:
      return s.links[q.index].alpha;
    case F::Transmission:
      return s.groups[q.index].transmission;
    case F::Slide:
      return s.groups[q.index].slide;
    case F::SlideV:
      return s.groups[q.index].slideV;
    case F::SlideA:
      return s.groups[q.index].slideA;
  }
  // Reached only by a From without a case above.
  return 0;
}

}  // namespace torvek::mechanism
