// The rates of a placed position: angular velocities and accelerations of the links and the
// coupler point's velocity and acceleration. Inline: every position with rates takes them.
#pragma once

#include <cmath>
#include <limits>

#include "analysis/analysis.h"
#include "analysis/geometry.h"
#include "analysis/setup.h"

namespace torvek::analysis {

// A position whose rates the driver's do not fix: every rate NaN.
inline void unknownRates(Position& p) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  p.ratesKnown = false;
  p.crankVelocity = p.couplerVelocity = p.rockerVelocity = nan;
  p.crankAcceleration = p.couplerAcceleration = p.rockerAcceleration = nan;
  p.pVelocity = {nan, nan};
  p.pSpeed = nan;
  p.pAcceleration = {nan, nan};
  p.pAccelerationMagnitude = nan;
}

// Whether the driver's rates fix the others at a placed position: the test of fillRates alone,
// with the same arithmetic (the cross product of the perpendiculars of the driven dyad's two
// links), for a position placed without its rates.
inline void markRatesKnown(Position& p, const Setup& st) {
  const Linkage& k = st.linkage;
  const Point r[3] = {p.a - k.a0, p.b - p.a, p.b - k.b0};
  const double sign[3] = {1, 1, -1};
  const int driven = st.driver == Driver::Crank ? 0 : st.driver == Driver::Coupler ? 1 : 2;
  const int i = driven == 0 ? 1 : 0;
  const int j = driven == 2 ? 1 : 2;
  const double area = cross(sign[i] * perp(r[i]), sign[j] * perp(r[j]));
  p.ratesKnown = std::fabs(area) > st.inLineArea;
}

// Angular velocities and accelerations of crank (0), coupler (1) and rocker (2) from the loop
// ra + rc - rb = B0 - A0, differentiated once and twice, with the driver's rates given. With
// the driven dyad's two links in line the loop does not fix them: the rates are unknown.
inline void fillRates(Position& p, const Setup& st, double driverVelocity,
                      double driverAcceleration) {
  const Linkage& k = st.linkage;
  const Point r[3] = {p.a - k.a0, p.b - p.a, p.b - k.b0};
  const double sign[3] = {1, 1, -1};
  Point v[3];
  for (int n = 0; n < 3; ++n) v[n] = sign[n] * perp(r[n]);
  const int driven = st.driver == Driver::Crank ? 0 : st.driver == Driver::Coupler ? 1 : 2;
  const int i = driven == 0 ? 1 : 0;
  const int j = driven == 2 ? 1 : 2;
  double omega[3], alpha[3];
  omega[driven] = driverVelocity;
  alpha[driven] = driverAcceleration;

  // The cross product of two perpendiculars is that of the links themselves.
  const double area = cross(v[i], v[j]);
  if (!(std::fabs(area) > st.inLineArea)) {
    unknownRates(p);
    return;
  }
  const double inverse = 1 / area;
  const Point rhs = -driverVelocity * v[driven];
  omega[i] = cross(rhs, v[j]) * inverse;
  omega[j] = cross(v[i], rhs) * inverse;

  Point accel = -driverAcceleration * v[driven];
  for (int n = 0; n < 3; ++n) accel = accel + (sign[n] * omega[n] * omega[n]) * r[n];
  alpha[i] = cross(accel, v[j]) * inverse;
  alpha[j] = cross(v[i], accel) * inverse;

  p.ratesKnown = true;
  p.crankVelocity = omega[0];
  p.couplerVelocity = omega[1];
  p.rockerVelocity = omega[2];
  p.crankAcceleration = alpha[0];
  p.couplerAcceleration = alpha[1];
  p.rockerAcceleration = alpha[2];

  const Point rp = p.p - p.a;
  p.pVelocity = omega[0] * perp(r[0]) + omega[1] * perp(rp);
  p.pSpeed = length(p.pVelocity);
  p.pAcceleration = alpha[0] * perp(r[0]) - (omega[0] * omega[0]) * r[0] + alpha[1] * perp(rp) -
                    (omega[1] * omega[1]) * rp;
  p.pAccelerationMagnitude = length(p.pAcceleration);
}

}  // namespace torvek::analysis
