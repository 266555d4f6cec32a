// The analysis core's plane geometry: vector helpers, directions and angles turned into range.
// Inline: every position is built from them.
#pragma once

#include <cmath>
#include <numbers>

#include "analysis/analysis.h"
#include "base/portable_math.h"

namespace torvek::analysis {

inline constexpr double kRadian = std::numbers::pi / 180;

inline Point operator+(Point p, Point q) {
  return {p.x + q.x, p.y + q.y};
}
inline Point operator-(Point p, Point q) {
  return {p.x - q.x, p.y - q.y};
}
inline Point operator*(double k, Point p) {
  return {k * p.x, k * p.y};
}
inline double cross(Point p, Point q) {
  return p.x * q.y - p.y * q.x;
}
inline double dot(Point p, Point q) {
  return p.x * q.x + p.y * q.y;
}
inline double length(Point p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}
inline Point perp(Point p) {
  return {-p.y, p.x};
}
// p turned by the angle whose cosine and sine are c and s.
inline Point turned(Point p, double c, double s) {
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// A direction in degrees, (-180, 180], without a negative zero.
inline double direction(Point p) {
  double a = portable::atan2(p.y, p.x) / kRadian;
  if (a <= -180) a += 360;
  return a == 0 ? 0.0 : a;
}

// An angle in degrees into (-180, 180].
inline double turnDegrees(double a) {
  if (a > 180 || a <= -180) {
    a = std::fmod(a, 360);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
  }
  return a == 0 ? 0.0 : a;
}

inline double wrapToTurn(double radians) {  // into [0, 2 pi)
  double r = std::fmod(radians, 2 * std::numbers::pi);
  if (r < 0) r += 2 * std::numbers::pi;
  return r;
}

}  // namespace torvek::analysis
