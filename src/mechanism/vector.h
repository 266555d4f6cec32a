// The mechanism core's plane vectors.
#pragma once

#include <cmath>
#include <numbers>

namespace torvek::mechanism {

inline constexpr double kRadian = std::numbers::pi / 180;

struct Vec {
  double x = 0;
  double y = 0;
};

inline Vec operator+(Vec p, Vec q) {
  return {p.x + q.x, p.y + q.y};
}
inline Vec operator-(Vec p, Vec q) {
  return {p.x - q.x, p.y - q.y};
}
inline Vec operator*(double k, Vec p) {
  return {k * p.x, k * p.y};
}
inline double dot(Vec p, Vec q) {
  return p.x * q.x + p.y * q.y;
}
inline double cross(Vec p, Vec q) {
  return p.x * q.y - p.y * q.x;
}
inline double norm(Vec p) {
  return std::hypot(p.x, p.y);
}
inline Vec perp(Vec p) {  // turned a quarter counter-clockwise
  return {-p.y, p.x};
}
inline Vec unitAt(double degrees) {
  return {std::cos(degrees * kRadian), std::sin(degrees * kRadian)};
}
// A direction in degrees, (-180, 180], without a negative zero.
inline double directionOf(Vec p) {
  double a = std::atan2(p.y, p.x) / kRadian;
  if (a <= -180) a += 360;
  return a == 0 ? 0.0 : a;
}
// The angle between two directions, degrees, [0, 180].
inline double angleBetween(Vec p, Vec q) {
  return std::atan2(std::fabs(cross(p, q)), dot(p, q)) / kRadian;
}

}  // namespace torvek::mechanism
