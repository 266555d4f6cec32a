// A mechanism's dwell: the longest stretch of its crank's travel over which the output stays
// within a band, found from the output sampled over the circuit.
#include <cmath>
#include <deque>
#include <vector>

#include "mechanism/mechanism.h"

namespace torvek::mechanism {

namespace {

constexpr int kPerDegree = 10;

double turned(double degrees) {
  double a = std::fmod(degrees, 360);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

}  // namespace

std::optional<Dwell> findDwell(const Mechanism& m, const Facts& facts, double band,
                               double shortest) {
  if (slidingInput(m)) return std::nullopt;
  Quantity output{};
  for (const Quantity& q : quantities(m)) {
    if (q.name == m.output) output = q;
  }
  const bool angle = output.unit == Unit::Angle;
  const bool circuit = facts.inputTurnsFully;
  const double from = circuit ? firstInput(m) : facts.limitBehind->input;
  const double span = circuit ? 360 : facts.limitAhead->input - from;
  const int count = static_cast<int>(std::ceil(span * kPerDegree));
  if (count < 2) return std::nullopt;
  const double width = span / count;
  // The output at each sample, an angle taken about the first so that a swing does not wrap.
  State s;
  std::vector<double> values;
  double reference = 0;
  for (int k = 0; k <= count; ++k) {
    const double input = from + k * width;
    solve(m, {input, 1, 0}, s);
    const double v = s.closes ? valueOf(output, {input, 1, 0}, s) : std::nan("");
    if (k == 0) reference = v;
    values.push_back(angle ? turned(v - reference) : v);
  }
  // Round the circuit the samples go on into the next turn.
  if (circuit) {
    values.pop_back();
    for (int k = 0; k < count; ++k) values.push_back(values[static_cast<std::size_t>(k)]);
  }
  // The longest window whose largest less smallest is within the band, with the indices of
  // the window's largest and smallest kept in falling and rising order.
  std::deque<std::size_t> high, low;
  std::size_t left = 0, bestLeft = 0, bestLength = 0;
  for (std::size_t right = 0; right < values.size(); ++right) {
    if (!std::isfinite(values[right])) {
      high.clear(), low.clear();
      left = right + 1;
      continue;
    }
    while (!high.empty() && values[high.back()] <= values[right]) high.pop_back();
    while (!low.empty() && values[low.back()] >= values[right]) low.pop_back();
    high.push_back(right), low.push_back(right);
    while (values[high.front()] - values[low.front()] > band ||
           right - left >= static_cast<std::size_t>(count)) {
      ++left;
      if (high.front() < left) high.pop_front();
      if (low.front() < left) low.pop_front();
    }
    if (right - left > bestLength) bestLeft = left, bestLength = right - left;
  }
  const double length = static_cast<double>(bestLength) * width;
  if (length < shortest) return std::nullopt;
  double largest = values[bestLeft], smallest = values[bestLeft];
  for (std::size_t k = bestLeft; k <= bestLeft + bestLength; ++k) {
    largest = std::max(largest, values[k]);
    smallest = std::min(smallest, values[k]);
  }
  const double middle = (largest + smallest) / 2 + (angle ? reference : 0);
  return Dwell{turned(from + static_cast<double>(bestLeft) * width), length,
               angle ? turned(middle) : middle, largest - smallest};
}

}  // namespace torvek::mechanism
