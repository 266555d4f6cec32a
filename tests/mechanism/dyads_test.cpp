// The core of dyads against the slider-cranks' closed forms, against finite differences of its
// own positions (every joint, link and slide of a table of mechanisms), against the closure of
// every group, and against the four-bar's analysis core on a six-bar's four-bar.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "mechanism/kinds.h"
#include "mechanism/mechanism.h"

namespace torvek::mechanism {
namespace {

// A mechanism of the table, built, with the inputs it is tried at.
struct Case {
  std::string name;
  std::function<Built()> build;
  std::vector<double> inputs;
};

// A crank with a slider riding on a line fixed to it, the slider held at a length from a fixed
// pivot: the RRP dyad on a moving line.
Built sliderOnCrank() {
  Mechanism m;
  m.kind = "slider on a crank";
  m.joints = {
      {"A0", true, {0, 0}}, {"A", false, {2, 0}}, {"B0", true, {1, 2}}, {"J", false, {2.3, 0.3}}};
  m.links = {{"crank", 0, 1}, {"arm", 2, 3}};
  Group crank, dyad;
  crank.kind = GroupKind::Crank, crank.name = "crank", crank.placed = 1, crank.a = 0;
  crank.lengthA = 2;
  dyad.kind = GroupKind::RRP, dyad.name = "slider", dyad.placed = 3, dyad.a = 2;
  dyad.lengthA = 2.5, dyad.line = {0, 0, 10, 0.3};
  m.groups = {crank, dyad};
  m.size = 3;
  m.output = "slider_x";
  if (auto problem = chooseBranches(m)) return {std::nullopt, *problem};
  return {m, ""};
}

std::vector<Case> cases() {
  return {
      {"offset slider-crank",
       [] {
         return sliderCrank({1.2, 3.5, 0.4, 30, 25, {1, -2}, false, false});
       },
       {25, 60, 100, 190, 271, -33}},
      {"slider behind",
       [] {
         return sliderCrank({1, 2.5, -0.3, 10, -40, {}, false, true});
       },
       {-30, 45, 120, 200}},
      {"slider-driven slider-crank",
       [] {
         return sliderCrank({1, 3, 0.5, 70, 15, {0.5, 0.5}, true, false});
       },
       {2.5, 2.9, 3.3, 3.7}},
      {"inverted slider-crank",
       [] {
         return invertedSliderCrank({1, 2, 4, 30, -90, {1, 1}});
       },
       {-60, 0, 45, 170, 260}},
      {"Watt II six-bar",
       [] {
         return wattSixBar({{0, 0}, {0, 1}, {3, 3.2}, {4, 0}, {4.5, 1.5}, {7, 2.5}, {7.5, -0.5}});
       },
       {90, 120, 150, 200, 300, 10}},
      {"Stephenson III six-bar",
       [] {
         return sixBar({SixBarKind::StephensonIII,
                        {0, 0},
                        {0, 1},
                        {3, 3.2},
                        {4, 0},
                        {2, 4},
                        {5, 5},
                        {6, 2},
                        0});
       },
       {90, 135, 180, 250, 330, 20}},
      {"six-bar with a slider output",
       [] {
         return sixBar({SixBarKind::Slider,
                        {0, 0},
                        {0, 1},
                        {3, 3.2},
                        {4, 0},
                        {1.5, 3.8},
                        {4.5, 5.5},
                        {},
                        15});
       },
       {90, 135, 180, 250, 330, 20}},
      {"slider on a crank", sliderOnCrank, {0, 40, 95, 200, -100}},
  };
}

// The mechanism at an input moving at unit rate without acceleration.
State at(const Mechanism& m, double input, double rate = 1, double acceleration = 0) {
  return solve(m, {input, rate, acceleration});
}

// The input's unit as a derivative sees it: a crank's degrees are radians over kRadian.
double inputScale(const Mechanism& m) {
  return slidingInput(m) ? 1 : kRadian;
}

TEST(Dyads, EveryGroupClosesAtEveryPosition) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Built built = c.build();
    ASSERT_TRUE(built.mechanism) << built.problem;
    const Mechanism& m = *built.mechanism;
    for (const double input : c.inputs) {
      SCOPED_TRACE(input);
      const State s = at(m, input);
      ASSERT_TRUE(s.closes);
      const double tolerance = 1e-12 * m.size;
      for (std::size_t n = 0; n < m.groups.size(); ++n) {
        const Group& g = m.groups[n];
        const Vec j = s.joints[g.placed].p;
        switch (g.kind) {
          case GroupKind::Crank:
            EXPECT_NEAR(norm(j - s.joints[g.a].p), g.lengthA, tolerance);
            break;
          case GroupKind::RRR:
            EXPECT_NEAR(norm(j - s.joints[g.a].p), g.lengthA, tolerance);
            EXPECT_NEAR(norm(j - s.joints[g.b].p), g.lengthB, tolerance);
            break;
          case GroupKind::RRP: {
            EXPECT_NEAR(norm(j - s.joints[g.a].p), g.lengthA, tolerance);
            double angle = g.line.angle;
            if (g.line.link >= 0) angle += s.links[g.line.link].angle;
            const Vec origin = s.joints[g.line.through].p + g.line.offset * perp(unitAt(angle));
            EXPECT_NEAR(cross(unitAt(angle), j - origin), 0, tolerance);
            EXPECT_NEAR(dot(unitAt(angle), j - origin), s.groups[n].slide, tolerance);
            break;
          }
          case GroupKind::RPR: {
            const Vec along = j - s.joints[g.a].p;
            EXPECT_NEAR(norm(along), g.lengthA, tolerance);
            EXPECT_NEAR(cross(along, s.joints[g.b].p - s.joints[g.a].p) / g.lengthA, 0, tolerance);
            EXPECT_NEAR(norm(s.joints[g.b].p - s.joints[g.a].p), s.groups[n].slide, tolerance);
            break;
          }
          case GroupKind::PointOnLink: {
            const Link& k = m.links[g.link];
            const Vec d = s.joints[k.to].p - s.joints[k.from].p;
            const Vec u = (1 / norm(d)) * d, r = j - s.joints[k.from].p;
            EXPECT_NEAR(dot(r, u), g.local.x, tolerance);
            EXPECT_NEAR(cross(u, r), g.local.y, tolerance);
            break;
          }
          case GroupKind::Slider:
            break;
        }
      }
    }
  }
}

// Every quantity's rate against central differences of the positions: v = p' w and
// a = p'' w^2 + p' alpha, with p' by the input in radians or lengths.
TEST(Dyads, RatesAreTheDerivativesOfThePositions) {
  const double w = 1.7, alpha = -0.6;
  int compared = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Mechanism m = *c.build().mechanism;
    const double h = 1e-4 / inputScale(m);  // 1e-4 rad, or 1e-4 lengths
    const double dq = h * inputScale(m);
    for (const double input : c.inputs) {
      SCOPED_TRACE(input);
      const State s = at(m, input, w, alpha), before = at(m, input - h), after = at(m, input + h),
                  middle = at(m, input);
      ASSERT_TRUE(s.ratesKnown && before.closes && after.closes);
      const auto check = [&](double value, double lower, double centre, double upper,
                             double velocity, double acceleration, const std::string& what) {
        SCOPED_TRACE(what);
        const double first = (upper - lower) / (2 * dq);
        const double second = (upper - 2 * centre + lower) / (dq * dq);
        const double scale = 1 + std::fabs(first) + std::fabs(second);
        EXPECT_NEAR(velocity, first * w, 1e-6 * scale);
        EXPECT_NEAR(acceleration, second * w * w + first * alpha, 1e-5 * scale);
        (void)value;
        ++compared;
      };
      for (std::size_t j = 0; j < m.joints.size(); ++j) {
        if (m.joints[j].fixed) continue;
        const std::string name = m.joints[j].name;
        check(0, before.joints[j].p.x, middle.joints[j].p.x, after.joints[j].p.x, s.joints[j].v.x,
              s.joints[j].a.x, name + " x");
        check(0, before.joints[j].p.y, middle.joints[j].p.y, after.joints[j].p.y, s.joints[j].v.y,
              s.joints[j].a.y, name + " y");
      }
      for (std::size_t k = 0; k < m.links.size(); ++k) {
        // Angles in radians, unwrapped about the middle one.
        const auto unwrapped = [&](double a) {
          double d = a - middle.links[k].angle;
          d -= 360 * std::round(d / 360);
          return (middle.links[k].angle + d) * kRadian;
        };
        check(0, unwrapped(before.links[k].angle), unwrapped(middle.links[k].angle),
              unwrapped(after.links[k].angle), s.links[k].w, s.links[k].alpha, m.links[k].name);
      }
      for (std::size_t g = 0; g < m.groups.size(); ++g) {
        const GroupKind kind = m.groups[g].kind;
        if (kind != GroupKind::RRP && kind != GroupKind::RPR && kind != GroupKind::Slider) continue;
        check(0, before.groups[g].slide, middle.groups[g].slide, after.groups[g].slide,
              s.groups[g].slideV, s.groups[g].slideA, m.groups[g].name + " slide");
      }
    }
  }
  EXPECT_GT(compared, 150);
}

// The offset slider-crank's textbook closed forms, in the slide's own frame: with
// q = r sin(theta) - e and S = sqrt(l^2 - q^2), x = r cos(theta) + S.
TEST(Dyads, SliderCrankFollowsItsClosedForms) {
  struct Row {
    double r, l, e, slideAngle, theta;
    bool behind;
  };
  const Row rows[] = {{1, 3, 0, 0, 30, false},
                      {1, 3, 1, 0, 200, false},
                      {2.5, 7, -1.2, 40, 95, false},
                      {0.3, 1, 0.2, -120, 300, true},
                      {1, 1.5, 0.4, 10, 12, false}};
  const double w = 3, alpha = 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.theta);
    const Mechanism m =
        *sliderCrank({row.r, row.l, row.e, row.theta, row.slideAngle, {0.5, -1}, false, row.behind})
             .mechanism;
    const double t = row.theta * kRadian, sign = row.behind ? -1 : 1;
    const double q = row.r * std::sin(t) - row.e, S = std::sqrt(row.l * row.l - q * q);
    const double rc = row.r * std::cos(t), rs = row.r * std::sin(t);
    const double x = rc + sign * S;
    const double dx = -rs - sign * q * rc / S;
    const double ddx = -rc - sign * (rc * rc - q * rs) / S - sign * q * q * rc * rc / (S * S * S);
    const State s = at(m, row.slideAngle + row.theta, w, alpha);
    EXPECT_NEAR(s.groups[1].slide, x, 1e-12 * (row.r + row.l));
    EXPECT_NEAR(s.groups[1].slideV, dx * w, 1e-9 * std::fabs(dx * w) + 1e-12);
    EXPECT_NEAR(s.groups[1].slideA, ddx * w * w + dx * alpha, 1e-9 * (std::fabs(ddx) * w * w + 1));
    // The rod's transmission angle against the slide's normal: cos mu = (e - r sin) / l.
    EXPECT_NEAR(std::cos(s.groups[1].transmission * kRadian), (row.e - rs) / row.l, 1e-12);
  }
}

// The inverted slider-crank: the slot's direction phi = atan2(r sin, r cos - d), its rate
// phi' = r (r - d cos) / L^2 and the block's place along it L.
TEST(Dyads, InvertedSliderCrankFollowsItsClosedForms) {
  const double r = 1.3, d = 2.1, w = -2, alpha = 0.7;
  const Mechanism m = *invertedSliderCrank({r, d, 5, 20, 0, {}}).mechanism;
  for (const double theta : {-170.0, -40.0, 0.0, 20.0, 89.0, 135.0}) {
    SCOPED_TRACE(theta);
    const double t = theta * kRadian, c = std::cos(t), s = std::sin(t);
    const double L2 = r * r + d * d - 2 * r * d * c, L = std::sqrt(L2);
    const double phi1 = r * (r - d * c) / L2;
    const double phi2 = r * d * s / L2 - (r * r - r * d * c) * 2 * r * d * s / (L2 * L2);
    const double L1 = r * d * s / L;
    const State st = at(m, theta, w, alpha);
    EXPECT_NEAR(st.links[1].angle, std::atan2(r * s, r * c - d) / kRadian, 1e-12);
    EXPECT_NEAR(st.links[1].w, phi1 * w, 1e-12);
    EXPECT_NEAR(st.links[1].alpha, phi2 * w * w + phi1 * alpha, 1e-11);
    EXPECT_NEAR(st.groups[1].slide, L, 1e-12);
    EXPECT_NEAR(st.groups[1].slideV, L1 * w, 1e-12);
  }
}

// The six-bar's four-bar is the analysis core's crank-driven four-bar: the same rocker, at the
// same rates, and its second dyad a parallelogram copies the rocker's swing and time ratio.
TEST(Dyads, SixBarsFourBarIsTheFourBarOfTheAnalysisCore) {
  const analysis::Linkage four{{0, 0}, {0, 1}, {4, 0}, {3, 3}, {1.5, 2}};
  // C at B; D0 and D the rocker's B0 and B moved by (2, -1): a parallelogram.
  const Mechanism m =
      *wattSixBar({{0, 0}, {0, 1}, {3, 3}, {4, 0}, {3, 3}, {5, 2}, {6, -1}}).mechanism;
  analysis::Motion motion;
  motion.driver = analysis::Driver::Crank;
  motion.speed = 2;
  motion.acceleration = 0.5;
  const analysis::Facts fourFacts = analysis::linkageFacts(four, motion);
  for (const double travel : {0.0, 35.0, 140.0, 233.0, 301.0}) {
    SCOPED_TRACE(travel);
    const analysis::Position p = analysis::positionAtTravel(four, fourFacts, motion, travel);
    const State s = at(m, 90 + travel, 2, 0.5);
    EXPECT_NEAR(s.links[2].angle, p.rockerAngle, 1e-12);
    EXPECT_NEAR(s.links[2].w, p.rockerVelocity, 1e-12);
    EXPECT_NEAR(s.links[2].alpha, p.rockerAcceleration, 1e-11);
    EXPECT_NEAR(s.links[4].angle, p.rockerAngle, 1e-12);
    EXPECT_NEAR(s.groups[1].transmission, p.transmissionAngle, 1e-10);
  }
  const Facts facts = mechanismFacts(m);
  ASSERT_TRUE(fourFacts.crankRocker);
  EXPECT_TRUE(facts.inputTurnsFully);
  EXPECT_NEAR(facts.outputRange, fourFacts.crankRocker->swingDegrees, 1e-9);
  EXPECT_NEAR(facts.timeRatio, fourFacts.crankRocker->timeRatio, 1e-9);
}

// The first position's places pick each dyad's branch, and the motion keeps it: no joint jumps
// between neighbouring positions of a whole turn.
TEST(Dyads, TheFirstPositionPicksTheBranchAndTheMotionHoldsIt) {
  for (const bool behind : {false, true}) {
    const Mechanism m = *sliderCrank({1, 2.2, 0.3, 50, 0, {}, false, behind}).mechanism;
    EXPECT_EQ(m.groups[1].branch, behind ? -1 : 1);
  }
  const WattSixBarInput open{{0, 0}, {0, 1}, {3, 3.2}, {4, 0}, {4.5, 1.5}, {7, 2.5}, {7.5, -0.5}};
  WattSixBarInput crossed = open;
  crossed.d = {5.6, -1.4};  // D mirrored in the line C D0, near enough
  const Mechanism a = *wattSixBar(open).mechanism, b = *wattSixBar(crossed).mechanism;
  EXPECT_EQ(a.groups[3].branch, -b.groups[3].branch);
  Motion motion;
  motion.range = 360;
  motion.step = 0.5;
  Vec last = a.joints[6].at;
  double largestJump = 0;
  const Summary summary = runMotion(a, motion, [&](const Row& row) {
    largestJump = std::max(largestJump, norm(row.state->joints[6].p - last));
    last = row.state->joints[6].p;
  });
  EXPECT_EQ(summary.positions, 721);
  EXPECT_LT(largestJump, 0.1);
  EXPECT_LT(norm(last - a.joints[6].at), 1e-12);
}

// Where a dyad cannot close: a slider-crank whose crank outreaches its rod stops where the rod
// stands square to the line, r sin(theta) - e = +-l; driven by the slider, at the dead centres
// x = sqrt((l +- r)^2 - e^2). Through the limit, the motion turns back on the other branch and
// comes back to its first position.
TEST(Dyads, LimitsAreWhereADyadCannotClose) {
  const double r = 2, l = 1.5, e = 0.25;
  const Mechanism crankDriven = *sliderCrank({r, l, e, 10, 0, {}, false, false}).mechanism;
  const Facts facts = mechanismFacts(crankDriven);
  ASSERT_FALSE(facts.inputTurnsFully);
  ASSERT_TRUE(facts.limitAhead && facts.limitBehind);
  EXPECT_NEAR(facts.limitAhead->input, std::asin((l + e) / r) / kRadian, 1e-12);
  EXPECT_NEAR(facts.limitBehind->input, -std::asin((l - e) / r) / kRadian, 1e-12);
  EXPECT_EQ(facts.limitAhead->group, "slider");

  Motion motion;
  motion.step = 1;
  motion.range = 360;
  const Summary stopped = runMotion(crankDriven, motion, [](const Row&) {});
  ASSERT_TRUE(stopped.stop);
  EXPECT_NEAR(stopped.stop->input, facts.limitAhead->input, 1e-12);
  EXPECT_EQ(stopped.positions, static_cast<std::int64_t>(facts.limitAhead->input - 10) + 1);

  // Ahead to the limit, back through the first position to the other limit and back again.
  const double span = facts.limitAhead->input - facts.limitBehind->input;
  motion.throughLimits = true;
  motion.range = 2 * span;
  motion.step = 2 * span / 400;
  Vec lastB;
  double lastInput = 0;
  const Summary through = runMotion(crankDriven, motion, [&](const Row& row) {
    lastB = row.state->joints[2].p;
    lastInput = row.input.value;
  });
  EXPECT_FALSE(through.stop);
  ASSERT_EQ(through.passed.size(), 2u);
  EXPECT_NEAR(lastInput, 10, 1e-9);
  EXPECT_NEAR(lastB.x, crankDriven.joints[2].at.x, 1e-9);
  EXPECT_NEAR(lastB.y, crankDriven.joints[2].at.y, 1e-9);

  const Mechanism sliderDriven = *sliderCrank({1, 3, 0.5, 40, 0, {}, true, false}).mechanism;
  const Facts ends = mechanismFacts(sliderDriven);
  ASSERT_TRUE(ends.limitAhead && ends.limitBehind);
  EXPECT_NEAR(ends.limitAhead->input, std::sqrt(16 - 0.25), 1e-12);
  EXPECT_NEAR(ends.limitBehind->input, std::sqrt(4 - 0.25), 1e-12);
  EXPECT_EQ(ends.limitAhead->group, "crank");
}

TEST(Dyads, AMechanismThatCannotCloseIsRefusedWithItsReason) {
  const Built far = sliderCrank({1, 0.5, 2, 0, 0, {}, false, false});
  EXPECT_FALSE(far.mechanism);
  EXPECT_NE(far.problem.find("cannot reach the slide line"), std::string::npos) << far.problem;
  EXPECT_FALSE(sliderCrank({0, 1, 0, 0, 0, {}, false, false}).mechanism);
  // The inverted slider-crank with its crank's end on O4, where the slot has no direction.
  const Built onPivot = invertedSliderCrank({2, 2, 4, 0, 0, {}});
  EXPECT_FALSE(onPivot.mechanism);
  EXPECT_NE(onPivot.problem.find("no direction"), std::string::npos) << onPivot.problem;
}

}  // namespace
}  // namespace torvek::mechanism
