// Each number is written as the shortest text of the 32-bit float the dialogue keeps, which the
// dialogue reads back as that very float.
#include "program/linkage_keys.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "base/shortest_text.h"
#include "reports/report_writers.h"

namespace torvek::program {

using reports::CouplerPointForm;
using reports::PivotPoints;

namespace {

using analysis::Point;

// The text the dialogue reads as the float nearest `value`, or nothing beyond its range.
std::optional<std::string> floatText(double value) {
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return shortestText(stored);
}

class Answers {
 public:
  explicit Answers(const std::string& file) : file_(file) {}

  // A number as the file gives it: refused unless the dialogue holds it as written.
  std::string given(double value, const std::string& field) const {
    const std::optional<std::string> text = floatText(value);
    std::string written;
    reports::appendNumber(written, value);
    if (!text) refuse(field, written + " is beyond the dialogue's numbers (about 3.4E+38)");
    if (std::strtod(text->c_str(), nullptr) != value) {
      refuse(field, written + " has more digits than the dialogue's numbers hold (about seven); " +
                        *text + " is the nearest it takes");
    }
    return *text;
  }
  // A number the program worked out (from lengths or a coupler frame): as the dialogue stores it.
  std::string workedOut(double value, const std::string& field) const {
    const std::optional<std::string> text = floatText(value);
    if (!text) refuse(field, "comes out beyond the dialogue's numbers (about 3.4E+38)");
    return *text;
  }
  std::string point(Point p, bool asGiven, const std::string& field) const {
    return asGiven ? given(p.x, field) + "," + given(p.y, field) + "\n"
                   : workedOut(p.x, field) + "," + workedOut(p.y, field) + "\n";
  }
  [[noreturn]] void refuse(const std::string& field, const std::string& why,
                           int status = 64) const {
    throw LinkageKeysError{status, file_ + ": " + field + ": " + why};
  }

 private:
  const std::string& file_;
};

}  // namespace

std::string dialogueAnswers(const reports::LinkageDocument& d, const std::string& file) {
  using namespace analysis;
  const Answers a(file);
  PivotPoints p = d.points;
  if (d.byLengths) {
    const LinkageFromLengths closed = linkageFromLengths(lengthsInput(d.lengths));
    if (!closed.linkage) throw LinkageKeysError{65, file + ": " + closed.problem};
    p = {closed.linkage->a0, closed.linkage->a1, closed.linkage->b0, closed.linkage->b1};
  }
  const bool given = !d.byLengths;
  // The screen mode: ENTER, the dialogue's default.
  std::string keys = "\n";
  keys += a.point(p.a0, given, "linkage.a0");
  keys += a.point(p.a1, given, "linkage.a1");
  keys += a.point(p.b0, given, "linkage.b0");
  keys += a.point(p.b1, given, "linkage.b1");
  switch (d.couplerPoint.form) {
    case CouplerPointForm::Fixed:
      keys += "Y\n" + a.point(d.couplerPoint.value, true, "linkage.p1");
      break;
    case CouplerPointForm::Frame:
      keys += "Y\n" +
              a.point(couplerPointIn(d.couplerPoint, p.a1, p.b1), false, "linkage.coupler_point");
      break;
    case CouplerPointForm::Middle:
      // No coupler curve; the centrode question keeps its default.
      keys += "N\n\n";
      break;
  }
  if (d.motion.driver == Driver::Coupler) {
    if (d.rangeGiven && d.motion.rangeDegrees == 0) {
      a.refuse("motion.range", "0 is 360 to the dialogue; give the range the motion is to have");
    }
    keys += (d.rangeGiven ? a.given(d.motion.rangeDegrees, "motion.range") : "") + "\n";
    keys += a.given(d.motion.stepDegrees, "motion.step") + "\n";
  }
  return keys;
}

}  // namespace torvek::program
