// The groups solved in order, each in closed form from the joints placed before it: its place,
// velocity and acceleration together.
#include <cmath>
#include <limits>

#include "mechanism/mechanism.h"
#include "mechanism/tolerances.h"

namespace torvek::mechanism {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A link's direction and rates from its two joints: d = to - from turns at
// w = (d x d') / |d|^2, and alpha is that rate's derivative.
LinkState linkStateOf(const JointState& from, const JointState& to) {
  const Vec d = to.p - from.p, dv = to.v - from.v, da = to.a - from.a;
  const double squared = dot(d, d);
  LinkState s;
  s.angle = directionOf(d);
  s.w = cross(d, dv) / squared;
  s.alpha = cross(d, da) / squared - 2 * dot(d, dv) * cross(d, dv) / (squared * squared);
  return s;
}

LinkState linkState(const Mechanism& m, const State& state, int link) {
  const Link& k = m.links[link];
  return linkStateOf(state.joints[k.from], state.joints[k.to]);
}

// A slide line where the state stands: its origin, direction and how both move.
struct LinePlace {
  Vec origin, u;
  JointState originState;  // the origin's velocity and acceleration
  double w = 0, alpha = 0;
};

LinePlace linePlace(const Mechanism& m, const State& state, const SlideLine& line) {
  LinePlace place;
  const JointState& through = state.joints[line.through];
  double angle = line.angle;
  if (line.link >= 0) {
    const LinkState k = linkState(m, state, line.link);
    angle += k.angle;
    place.w = k.w;
    place.alpha = k.alpha;
  }
  place.u = unitAt(angle);
  const Vec r = line.offset * perp(place.u);
  place.origin = through.p + r;
  place.originState.p = place.origin;
  place.originState.v = through.v + place.w * perp(r);
  place.originState.a = through.a + place.alpha * perp(r) - (place.w * place.w) * r;
  return place;
}

// Two unknowns from two rows: [r0; r1] x = (c0, c1).
Vec solve2(Vec r0, Vec r1, double c0, double c1) {
  const double det = cross(r0, r1);
  return {(c0 * r1.y - c1 * r0.y) / det, (r0.x * c1 - r1.x * c0) / det};
}

void solveCrank(const Mechanism& m, const Group& g, const InputState& in, State& s) {
  const JointState& pivot = s.joints[g.a];
  const Vec u = unitAt(in.value);
  JointState& j = s.joints[g.placed];
  j.p = pivot.p + g.lengthA * u;
  j.v = (g.lengthA * in.rate) * perp(u);
  j.a = g.lengthA * (in.acceleration * perp(u) - (in.rate * in.rate) * u);
  (void)m;
}

void solveSlider(const Mechanism& m, const Group& g, const InputState& in, State& s) {
  const LinePlace line = linePlace(m, s, g.line);
  JointState& j = s.joints[g.placed];
  j.p = line.origin + in.value * line.u;
  j.v = in.rate * line.u;
  j.a = in.acceleration * line.u;
  GroupState& gs = s.groups[&g - m.groups.data()];
  gs.slide = in.value;
  gs.slideV = in.rate;
  gs.slideA = in.acceleration;
}

// RRR: J at lengthA from a and lengthB from b. The closure is the squared sine of the angle at
// J, factored so that it is exact to rounding next to zero, where the two branches meet.
bool solveRRR(const Mechanism& m, const Group& g, State& s, GroupState& gs) {
  const JointState &p = s.joints[g.a], &q = s.joints[g.b];
  const Vec between = q.p - p.p;
  const double d = norm(between), l0 = g.lengthA, l1 = g.lengthB;
  const double sum = l0 + l1, difference = l0 - l1;
  gs.closure =
      (sum - d) * (sum + d) * (d - difference) * (d + difference) / (4 * l0 * l0 * l1 * l1);
  if (gs.closure < -kClosure || !(d > kCoincident * m.size)) return false;
  const Vec u = (1 / d) * between;
  const double along = (d + (l0 - l1) * (l0 + l1) / d) / 2;
  const double across = l0 * l1 * std::sqrt(std::max(0.0, gs.closure)) / d;
  JointState& j = s.joints[g.placed];
  j.p = p.p + along * u + (g.branch * across) * perp(u);
  // (vJ - vP).(J - P) = 0 and (vJ - vQ).(J - Q) = 0; differentiated once more for aJ.
  const Vec dp = j.p - p.p, dq = j.p - q.p;
  gs.transmission = angleBetween(p.p - j.p, q.p - j.p);
  if (std::fabs(cross(dp, dq)) <= kInLine * l0 * l1) s.ratesKnown = false;
  j.v = solve2(dp, dq, dot(p.v, dp), dot(q.v, dq));
  const Vec vp = j.v - p.v, vq = j.v - q.v;
  j.a = solve2(dp, dq, dot(p.a, dp) - dot(vp, vp), dot(q.a, dq) - dot(vq, vq));
  return true;
}

// RRP: J at lengthA from a, on the line. With h the distance of a to the left of the line,
// J is ahead of (branch +1) or behind a's foot by sqrt(l^2 - h^2).
bool solveRRP(const Mechanism& m, const Group& g, State& s, GroupState& gs) {
  const JointState& p = s.joints[g.a];
  const LinePlace line = linePlace(m, s, g.line);
  const Vec w = p.p - line.origin;
  const double l = g.lengthA, h = cross(line.u, w);
  gs.closure = (l - h) * (l + h) / (l * l);
  if (gs.closure < -kClosure) return false;
  gs.slide = dot(w, line.u) + g.branch * l * std::sqrt(std::max(0.0, gs.closure));
  JointState& j = s.joints[g.placed];
  const Vec along = gs.slide * line.u;
  j.p = line.origin + along;
  const Vec d = j.p - p.p, n = perp(line.u);
  gs.transmission = angleBetween(d, n);
  // J moves with the line and along it: vJ = vO + w (k x OJ) + s' u; (vJ - vP).d = 0.
  const double across = dot(line.u, d);
  if (std::fabs(across) <= kInLine * l) s.ratesKnown = false;
  const Vec carried = line.originState.v + line.w * perp(along);
  gs.slideV = dot(p.v - carried, d) / across;
  j.v = carried + gs.slideV * line.u;
  const Vec rel = j.v - p.v;
  const Vec carriedA = line.originState.a + line.alpha * perp(along) - (line.w * line.w) * along +
                       (2 * line.w * gs.slideV) * n;
  gs.slideA = (dot(p.a - carriedA, d) - dot(rel, rel)) / across;
  j.a = carriedA + gs.slideA * line.u;
  return true;
}

// RPR: the link turns on a and slides through a block turning on b, so it lies along a->b.
bool solveRPR(const Mechanism& m, const Group& g, State& s, GroupState& gs) {
  const JointState &p = s.joints[g.a], &q = s.joints[g.b];
  const Vec d = q.p - p.p, dv = q.v - p.v, da = q.a - p.a;
  const double l = norm(d);
  gs.closure = l / m.size;
  if (!(l > kCoincident * m.size)) return false;
  const Vec u = (1 / l) * d;
  const double squared = l * l;
  const double w = cross(d, dv) / squared;
  const double alpha = cross(d, da) / squared - 2 * dot(d, dv) * cross(d, dv) / (squared * squared);
  gs.slide = l;
  gs.slideV = dot(d, dv) / l;
  gs.slideA = (dot(dv, dv) + dot(d, da)) / l - dot(d, dv) * dot(d, dv) / (squared * l);
  JointState& j = s.joints[g.placed];
  j.p = p.p + g.lengthA * u;
  j.v = p.v + (g.lengthA * w) * perp(u);
  j.a = p.a + g.lengthA * (alpha * perp(u) - (w * w) * u);
  if (g.link >= 0) {
    const Link& k = m.links[g.link];
    gs.transmission = angleBetween(d, s.joints[k.to].p - s.joints[k.from].p);
  }
  return true;
}

void solvePointOnLink(const Mechanism& m, const Group& g, State& s) {
  const Link& k = m.links[g.link];
  const JointState &from = s.joints[k.from], &to = s.joints[k.to];
  const Vec d = to.p - from.p;
  const Vec u = (1 / norm(d)) * d;
  const Vec r = g.local.x * u + g.local.y * perp(u);
  const LinkState ks = linkStateOf(from, to);
  JointState& j = s.joints[g.placed];
  j.p = from.p + r;
  j.v = from.v + ks.w * perp(r);
  j.a = from.a + ks.alpha * perp(r) - (ks.w * ks.w) * r;
}

}  // namespace

void solve(const Mechanism& m, const InputState& input, State& s) {
  s.joints.resize(m.joints.size());
  s.links.resize(m.links.size());
  s.groups.assign(m.groups.size(), GroupState{});
  s.closes = true;
  s.failing = -1;
  s.ratesKnown = true;
  for (std::size_t n = 0; n < m.joints.size(); ++n) {
    if (m.joints[n].fixed) s.joints[n] = {m.joints[n].at, {}, {}};
  }
  for (std::size_t n = 0; n < m.groups.size(); ++n) {
    const Group& g = m.groups[n];
    GroupState& gs = s.groups[n];
    bool closes = true;
    switch (g.kind) {
      case GroupKind::Crank:
        solveCrank(m, g, input, s);
        break;
      case GroupKind::Slider:
        solveSlider(m, g, input, s);
        break;
      case GroupKind::RRR:
        closes = solveRRR(m, g, s, gs);
        break;
      case GroupKind::RRP:
        closes = solveRRP(m, g, s, gs);
        break;
      case GroupKind::RPR:
        closes = solveRPR(m, g, s, gs);
        break;
      case GroupKind::PointOnLink:
        solvePointOnLink(m, g, s);
        break;
    }
    if (!closes) {
      s.closes = false;
      s.failing = static_cast<int>(n);
      s.ratesKnown = false;
      return;
    }
  }
  for (std::size_t n = 0; n < m.links.size(); ++n)
    s.links[n] = linkState(m, s, static_cast<int>(n));
  if (!s.ratesKnown) {
    for (JointState& j : s.joints) j.v = j.a = {kNaN, kNaN};
    for (LinkState& k : s.links) k.w = k.alpha = kNaN;
    for (GroupState& g : s.groups) g.slideV = g.slideA = kNaN;
  }
}

State solve(const Mechanism& m, const InputState& input) {
  State s;
  solve(m, input, s);
  return s;
}

bool closesStrictly(const State& state) {
  if (!state.closes) return false;
  for (const GroupState& g : state.groups) {
    if (g.closure < 0) return false;
  }
  return true;
}

bool slidingInput(const Mechanism& m) {
  return m.groups.front().kind == GroupKind::Slider;
}

double firstInput(const Mechanism& m) {
  const Group& g = m.groups.front();
  if (g.kind == GroupKind::Crank) {
    return directionOf(m.joints[g.placed].at - m.joints[g.a].at);
  }
  const Vec u = unitAt(g.line.angle);
  const Vec origin = m.joints[g.line.through].at + g.line.offset * perp(u);
  return dot(m.joints[g.placed].at - origin, u);
}

std::optional<std::string> chooseBranches(Mechanism& m) {
  const InputState first{firstInput(m), 1, 0};
  State s;
  for (Group& g : m.groups) {
    if (g.kind != GroupKind::RRR && g.kind != GroupKind::RRP) continue;
    double distance[2];
    for (const int branch : {1, -1}) {
      g.branch = branch;
      solve(m, first, s);
      const int here = static_cast<int>(&g - m.groups.data());
      const bool placed = s.closes || s.failing > here;
      distance[branch > 0 ? 0 : 1] = placed ? norm(s.joints[g.placed].p - m.joints[g.placed].at)
                                            : std::numeric_limits<double>::infinity();
    }
    if (std::isinf(distance[0]) && std::isinf(distance[1])) {
      return g.name + " cannot close in the first position";
    }
    g.branch = distance[0] <= distance[1] ? 1 : -1;
  }
  return std::nullopt;
}

}  // namespace torvek::mechanism
