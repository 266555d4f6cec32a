// Each number is written as the shortest text of the 32-bit float the dialogue keeps, which the
// dialogue reads back as that very float; a number of the file that is no such float is rounded
// to the nearest, and the largest change told once.
#include "program/linkage_keys.h"

#include <cmath>
#include <cstdio>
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

  // A number as the file gives it, typed as the nearest the dialogue takes; a change is counted
  // and the largest one kept for the notice.
  std::string given(double value, const std::string& field) {
    const std::optional<std::string> text = floatText(value);
    if (!text) {
      std::string written;
      reports::appendNumber(written, value);
      refuse(field, written + " is beyond the dialogue's numbers (about 3.4E+38)");
    }
    const double typed = std::strtod(text->c_str(), nullptr);
    if (typed != value) {
      ++rounded_;
      const double change = std::fabs(typed - value);
      if (change > largest_.change) largest_ = {change, value, *text, field};
    }
    return *text;
  }
  // A range or a step, which the dialogue takes as its default when it reads 0: one so small
  // that it rounds to 0 is refused rather than typed.
  std::string nonZero(double value, const std::string& field, const char* meaning) {
    std::string text = given(value, field);
    if (std::strtod(text.c_str(), nullptr) == 0) {
      std::string written;
      reports::appendNumber(written, value);
      refuse(field, written + " rounds to 0, which is " + meaning + " to the dialogue");
    }
    return text;
  }
  // A number the program worked out (from lengths or a coupler frame): as the dialogue stores it.
  std::string workedOut(double value, const std::string& field) const {
    const std::optional<std::string> text = floatText(value);
    if (!text) refuse(field, "comes out beyond the dialogue's numbers (about 3.4E+38)");
    return *text;
  }
  std::string point(Point p, bool asGiven, const std::string& field) {
    return asGiven ? given(p.x, field) + "," + given(p.y, field) + "\n"
                   : workedOut(p.x, field) + "," + workedOut(p.y, field) + "\n";
  }
  [[noreturn]] void refuse(const std::string& field, const std::string& why,
                           int status = 64) const {
    throw LinkageKeysError{status, file_ + ": " + field + ": " + why};
  }
  // One line naming the largest change, or empty when every number was typed as written.
  std::string notice() const {
    if (rounded_ == 0) return "";
    std::string written;
    reports::appendNumber(written, largest_.value);
    char change[32];
    std::snprintf(change, sizeof change, "%.2g", largest_.change);
    return file_ + ": " + std::to_string(rounded_) + (rounded_ == 1 ? " number" : " numbers") +
           " rounded to the nearest the dialogue takes (about seven digits); the largest change: " +
           largest_.field + ": " + written + " to " + largest_.typed + " (by " + change + ")";
  }

 private:
  struct Change {
    double change = 0, value = 0;
    std::string typed, field;
  };
  const std::string& file_;
  int rounded_ = 0;
  Change largest_;
};

}  // namespace

DialogueAnswers dialogueAnswers(const reports::LinkageDocument& d, const std::string& file) {
  using namespace analysis;
  Answers a(file);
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
    keys += (d.rangeGiven ? a.nonZero(d.motion.rangeDegrees, "motion.range", "360") : "") + "\n";
    keys += a.nonZero(d.motion.stepDegrees, "motion.step", "10") + "\n";
  }
  return {keys, a.notice()};
}

}  // namespace torvek::program
