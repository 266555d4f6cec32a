// A quadruple-precision number whose every result is rounded to a 64-bit significand, as the
// x87 rounds in its extended format: the extended type of a machine without one.
#pragma once

#include <concepts>
#include <cstdint>

namespace torvek {

// Q is an IEEE binary128 type (15-bit exponent, 112 stored significand bits) and Ops supplies its
// fma, sqrt, cos, sin, atan and floor. The extended format has the same exponent and the same
// smallest normal, so its 64-bit grid is the quadruple's with the low 49 stored bits cleared, for
// normal and subnormal values alike, and a carry out of the significand moves on to the next binade
// or to infinity just as there.
template <class Q, class Ops>
class RoundedQuad {
 public:
  constexpr RoundedQuad() = default;
  // Floats, doubles and integers of up to 64 bits are on the 64-bit grid as they are.
  constexpr RoundedQuad(float value) : q_(value) {}
  constexpr RoundedQuad(double value) : q_(value) {}
  template <std::integral I>
  requires(sizeof(I) <= 8) constexpr RoundedQuad(I value) : q_(static_cast<Q>(value)) {}

  explicit operator float() const { return static_cast<float>(q_); }
  explicit operator double() const { return static_cast<double>(q_); }
  template <std::integral I>
  explicit operator I() const {
    return static_cast<I>(q_);
  }

  // The quadruple value itself, and a quadruple result rounded to the grid. `below` is the sign
  // of (exact result - q): a quadruple result that lies exactly halfway between two grid values
  // is only a tie when it is exact; otherwise the exact result lies on one side of the middle.
  constexpr Q quad() const { return q_; }
  static RoundedQuad rounded(Q q, int below = 0) {
    Bits bits = __builtin_bit_cast(Bits, q);
    if (((bits >> 112) & 0x7fff) == 0x7fff) return fromQuad(q);  // infinity or NaN
    const Bits low = bits & kDropped;
    bits &= ~kDropped;
    const bool negative = (bits >> 127) != 0;
    const int outward = negative ? -below : below;  // +1: the exact magnitude is larger
    bool up = low > kHalf;
    if (low == kHalf) up = outward > 0 || (outward == 0 && ((bits >> 49) & 1) != 0);
    if (up) bits += kDropped + 1;
    return fromQuad(__builtin_bit_cast(Q, bits));
  }

  friend RoundedQuad operator+(RoundedQuad a, RoundedQuad b) {
    // The sum and its exact error (two-sum: exact in round-to-nearest).
    const Q s = a.q_ + b.q_;
    const Q bPart = s - a.q_;
    const Q aPart = s - bPart;
    return rounded(s, sign((a.q_ - aPart) + (b.q_ - bPart)));
  }
  friend RoundedQuad operator-(RoundedQuad a, RoundedQuad b) { return a + -b; }
  friend RoundedQuad operator*(RoundedQuad a, RoundedQuad b) {
    const Q p = a.q_ * b.q_;
    return rounded(p, sign(Ops::fma(a.q_, b.q_, -p)));
  }
  friend RoundedQuad operator/(RoundedQuad a, RoundedQuad b) {
    const Q q = a.q_ / b.q_;
    // a - q*b has the sign of (a/b - q) times the sign of b.
    const int remainder = sign(Ops::fma(-q, b.q_, a.q_));
    return rounded(q, b.q_ < 0 ? -remainder : remainder);
  }
  RoundedQuad operator-() const { return fromQuad(-q_); }
  RoundedQuad operator+() const { return *this; }
  RoundedQuad& operator+=(RoundedQuad b) { return *this = *this + b; }
  RoundedQuad& operator-=(RoundedQuad b) { return *this = *this - b; }
  RoundedQuad& operator*=(RoundedQuad b) { return *this = *this * b; }
  RoundedQuad& operator/=(RoundedQuad b) { return *this = *this / b; }

  friend bool operator==(RoundedQuad a, RoundedQuad b) { return a.q_ == b.q_; }
  friend bool operator<(RoundedQuad a, RoundedQuad b) { return a.q_ < b.q_; }
  friend bool operator>(RoundedQuad a, RoundedQuad b) { return a.q_ > b.q_; }
  friend bool operator<=(RoundedQuad a, RoundedQuad b) { return a.q_ <= b.q_; }
  friend bool operator>=(RoundedQuad a, RoundedQuad b) { return a.q_ >= b.q_; }

  static RoundedQuad squareRoot(RoundedQuad a) {
    const Q r = Ops::sqrt(a.q_);
    return rounded(r, sign(Ops::fma(-r, r, a.q_)));
  }
  static RoundedQuad magnitude(RoundedQuad a) { return fromQuad(a.q_ < 0 ? -a.q_ : a.q_); }
  static bool isNaN(RoundedQuad a) { return a.q_ != a.q_; }
  // The circular functions are accurate to about 2^-112: rounded once more, they are within an
  // ulp of the extended grid, as the x87's own functions are, though not always the same value.
  static RoundedQuad cosine(RoundedQuad a) { return rounded(Ops::cos(a.q_)); }
  static RoundedQuad sine(RoundedQuad a) { return rounded(Ops::sin(a.q_)); }
  static RoundedQuad arctangent(RoundedQuad a) { return rounded(Ops::atan(a.q_)); }
  // A whole number of a 64-bit significand is on the grid already.
  static RoundedQuad wholePart(RoundedQuad a) { return fromQuad(Ops::floor(a.q_)); }

 private:
  __extension__ typedef unsigned __int128 Bits;
  static constexpr Bits kDropped = (Bits{1} << 49) - 1;  // the stored bits below the grid
  static constexpr Bits kHalf = Bits{1} << 48;

  static constexpr RoundedQuad fromQuad(Q q) {
    RoundedQuad r;
    r.q_ = q;
    return r;
  }
  static int sign(Q e) { return e > 0 ? 1 : (e < 0 ? -1 : 0); }

  Q q_ = 0;
};

}  // namespace torvek
