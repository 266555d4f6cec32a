// The positions of A, B and P with the driver turned from the first position, on one assembly
// of the driven dyad, and what is measured of a placed position. Inline: the motion's hot path.
#pragma once

#include <cmath>

#include "analysis/analysis.h"
#include "analysis/dyad.h"
#include "analysis/geometry.h"
#include "analysis/limits.h"
#include "analysis/setup.h"
#include "base/portable_math.h"

namespace torvek::analysis {

struct Solved {
  Point a, b;
  double cosCoupler = 1, sinCoupler = 0;  // the coupler's rotation from the first position
  double discriminant = 1;
};

// The positions of A and B with the driver turned by (c, s) from the first position, on the
// assembly `side`. Where the dyad's two centres are one point (a kite or rhombus folded onto
// its pivot), its point is the one that continuity along the leg gives (rotation, legDirection).
[[gnu::always_inline]] inline Solved solve(const Setup& st, double c, double s, double side,
                                           double rotation = 0, double legDirection = 1) {
  const Linkage& k = st.linkage;
  Solved r;
  bool coincident = false;
  switch (st.driver) {
    case Driver::Crank: {
      r.a = k.a0 + turned(st.crank0, c, s);
      r.b = circlesMeet(r.a, k.b0, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.b = foldedPoint(st, r.a, partingRate(st, r.a, r.b), side, rotation, legDirection);
      }
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Rocker: {
      r.b = k.b0 + turned(st.rocker0, c, s);
      r.a = circlesMeet(r.b, k.a0, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.a = foldedPoint(st, r.b, partingRate(st, r.a, r.b), side, rotation, legDirection);
      }
      const Point now = r.b - r.a;
      r.cosCoupler = dot(st.coupler0, now) * st.inverseCoupler2;
      r.sinCoupler = cross(st.coupler0, now) * st.inverseCoupler2;
      break;
    }
    case Driver::Coupler:
    default: {
      const Point coupler = turned(st.coupler0, c, s);
      r.a = circlesMeet(k.a0, k.b0 - coupler, st.dyad, side, r.discriminant, coincident);
      if (coincident) {
        r.a = foldedPoint(st, k.a0, Point{0, 0} - perp(coupler), side, rotation, legDirection);
      }
      r.b = r.a + coupler;
      r.cosCoupler = c;
      r.sinCoupler = s;
      break;
    }
  }
  return r;
}

// The measured angles, the instant centre and the transmission angle of a placed position.
inline void measure(Position& p, const Setup& st, double rotation) {
  const Linkage& k = st.linkage;
  const Point ra = p.a - k.a0, rc = p.b - p.a, rb = p.b - k.b0;
  // The driver's direction is known; the two others are measured.
  const double driven = turnDegrees(st.driverDirection + rotation);
  p.crankAngle = st.driver == Driver::Crank ? driven : direction(ra);
  p.couplerAngle = st.driver == Driver::Coupler ? driven : direction(rc);
  p.rockerAngle = st.driver == Driver::Rocker ? driven : direction(rb);
  const double parallel = cross(ra, rb);
  // |ra| and |rb| are the crank's and rocker's lengths, kept to rounding.
  p.centreExists = std::fabs(parallel) > st.parallelArea;
  if (p.centreExists) p.centre = k.a0 + (cross(k.b0 - k.a0, rb) / parallel) * ra;
  // Between B->A and B->B0, whose directions are the coupler's and rocker's turned half round.
  p.transmissionAngle = std::fabs(turnDegrees(p.rockerAngle - p.couplerAngle));
}

// The coupler point of a solved position.
[[gnu::always_inline]] inline Point couplerPointOf(const Setup& st, const Solved& s) {
  return s.a + turned(st.offset0, s.cosCoupler, s.sinCoupler);
}

// Everything but the rates, for the driver turned by `rotation` degrees.
inline Position place(const Setup& st, double rotation, double side, double legDirection = 1) {
  const double radians = rotation * kRadian;
  double sine, cosine;
  portable::sincos(radians, sine, cosine);
  const Solved s = solve(st, cosine, sine, side, rotation, legDirection);
  Position p;
  p.driverAngle = rotation;
  p.a = s.a;
  p.b = s.b;
  p.p = couplerPointOf(st, s);
  measure(p, st, rotation);
  return p;
}

// The first position itself, as it was given.
inline Position placeFirst(const Setup& st) {
  Position p;
  p.a = st.linkage.a1;
  p.b = st.linkage.b1;
  p.p = st.linkage.p1;
  measure(p, st, 0);
  return p;
}

}  // namespace torvek::analysis
