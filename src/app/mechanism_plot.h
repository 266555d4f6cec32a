// A mechanism's plot: its links drawn at a few positions of the motion over the paths of its
// moving joints, as SVG in the plane's own coordinates (equal scales), with the fixed pivots and
// the slider's lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mechanism/mechanism.h"

namespace torvek::app {

// The joints' places at the positions kept for the plot: every position of a motion of up to
// kKeptPositions, else an evenly spaced share of them, and always the last.
class MechanismTrace {
 public:
  static constexpr std::int64_t kKeptPositions = 2000;
  // The links are drawn at this many positions, spread evenly over those kept.
  static constexpr std::size_t kDrawnPositions = 6;

  MechanismTrace(const mechanism::Mechanism& m, std::int64_t positions);
  void take(const mechanism::Row& row);
  // The document; `unit` names the length unit on the axes ("" for none).
  std::string svg(const std::string& unit) const;

 private:
  const mechanism::Mechanism& m_;
  std::int64_t every_ = 1;
  std::vector<std::vector<mechanism::Vec>> kept_;
  std::vector<mechanism::Vec> last_;
  bool lastKept_ = true;
};

}  // namespace torvek::app
