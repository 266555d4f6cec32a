// The aligned table of an analysis: the facts in sentences, the rows, and the summary.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "reports/columns.h"
#include "reports/fact_words.h"
#include "reports/number_text.h"
#include "reports/report_writers.h"
#include "reports/row_pipeline.h"

namespace torvek::reports {

namespace {

// A field of the table: the text right-aligned in width places after the gap (a blank, or
// nothing for the first column), as "%s%*s" writes it.
char* writePadded(char* q, bool gap, int width, const char* text, std::size_t length) {
  if (gap) *q++ = ' ';
  // The length is made signed first, so a text wider than its column gives a negative pad and no
  // blanks. "123" in width 5 gets two blanks; a text of 7 characters is written whole, not cut.
  for (int pad = width - static_cast<int>(length); pad > 0; --pad) *q++ = ' ';
  // No closing null is written and no room is checked: the caller must have left space, and
  // continues from the pointer returned.
  std::memcpy(q, text, length);
  return q + length;
}

// Gives the same limit twice, as travel from the first position and as a direction from +x,
// because the rows and the drawing of a linkage may be read either way.
std::string limitSentence(const Limit& l) {
  return degreesText(l.driverAngle) + " deg from the first position (pointing at " +
         degreesText(l.absoluteAngle) + " deg from +x): " + l.how;
}

std::string motionSentence(const AnalysisReport& r) {
  const Motion& m = r.motion;
  // A whole circuit takes its extent from the analysis, not from the range asked for. Otherwise
  // the sign is dropped from the range, while the step below is printed with its own sign.
  const double range = m.wholeCircuit ? r.facts.circuitDegrees : std::fabs(m.rangeDegrees);
  std::string s = std::string(analysis::driverName(m.driver)) + " turned through " +
                  numberText(range) + " deg in steps of " + numberText(m.stepDegrees) + " deg";
  if (m.wholeCircuit) s += " (the whole circuit)";
  s += ", " + numberText(m.speed) + " rad/s, " + numberText(m.acceleration) + " rad/s2";
  if (m.throughLimits) s += ", through its limits";
  return s;
}

std::string pointText(Point p) {
  return "(" + numberText(p.x) + ", " + numberText(p.y) + ")";
}

std::string toggleSentence(const RockerToggle& t) {
  return "crank " + degreesText(t.crankAngle) + " deg (travel " + degreesText(t.crankTravel) +
         " deg), rocker " + degreesText(t.rockerAngle) + " deg, coupler " +
         degreesText(t.couplerAngle) + " deg, crank and coupler " +
         (t.stretched ? "stretched out" : "folded") + " in line; A " + pointText(t.a) + ", B " +
         pointText(t.b) + ", P " + pointText(t.p);
}

// n picks one of the two strokes, 0 or 1, and must index both arrays alike, so that the direction
// and the crank travel belong together.
std::string strokeSentence(const CrankRockerFacts& c, int n) {
  return "the rocker turning " + std::string(turning(c.strokeRockerCounterClockwise[n])) +
         " (crank travel " + degreesText(c.strokeCrankTravel[n]) + " deg)";
}

// Lines broken at spaces to be at most `width` wide (a word longer than that stands alone), each
// continuation indented by `indent` spaces.
std::string wrapLines(std::string_view text, std::size_t width, std::size_t indent) {
  // Each line of the input is wrapped by itself, so breaks already present are kept. In width 10
  // with indent 2, "aaaa bbbb cccc" is cut at the blank at index 9 and becomes "aaaa bbbb" and "
  // cccc".
  std::string wrapped;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    std::size_t lead = 0;  // the continuation's indent, once the first part is out
    // The second test keeps width - lead from wrapping round, as both are unsigned; when the
    // indent fills the width, the rest of the line goes out uncut.
    while (lead + line.size() > width && width > lead) {
      // The search may land on index width - lead itself: the blank there is dropped, so the part
      // before it just fills the width.
      std::size_t cut = line.rfind(' ', width - lead);
      const std::size_t start = line.find_first_not_of(' ');
      // A cut at or before the first word would leave a line of blanks only. This matters for
      // facts without a label, which start with 18 blanks. The cut then moves to the end of that
      // first word, and if no blank follows, the line stays whole.
      if (cut == std::string_view::npos || start == std::string_view::npos || cut <= start) {
        cut = line.find(' ', start == std::string_view::npos ? 0 : start);
        if (cut == std::string_view::npos) break;
      }
      wrapped.append(lead, ' ');
      wrapped.append(line.substr(0, cut));
      wrapped += '\n';
      // Drops the blank at the cut too, so the continuation starts at its indent and not one place
      // further.
      line.remove_prefix(cut + 1);
      lead = indent;
    }
    wrapped.append(lead, ' ');
    wrapped.append(line);
    // A line end is added only where the input had one, so text ending in a line end gains no
    // extra empty line.
    if (end < text.size()) wrapped += '\n';
    from = end + 1;
  }
  return wrapped;
}

// A row of the table, its line end included. Each field is written in place into the row,
// most of them without the library: integers by to_chars, six decimals on the millionths where
// their rounding is settled.
void appendTableRow(std::string& t, const ColumnList& columns, const TableStyle& style,
                    const Position& p) {
  // Fields are collected on the stack and appended together, which spares the string a call per
  // field. The extra character is for the line end.
  char row[kMostColumns * 72 + 1];
  char* q = row;
  for (const Column* col : columns) {
    const bool gap = col != columns.front();
    const int w = style.compact ? col->compactWidth : col->width;
    // A field takes the gap, its width or at most 64 characters; a row that could overflow
    // the buffer goes on into the text.
    if (q + 2 + std::max(w, 64) > row + kMostColumns * 72) {
      t.append(row, q);
      q = row;
    }
    // A column without a present function always has a value. Otherwise its word fills the field
    // at the same width, and value is not called for that position.
    if (col->present && !col->present(p)) {
      q = writePadded(q, gap, w, col->absentWord, std::strlen(col->absentWord));
      continue;
    }
    const double v = col->value(p);
    char text[64];
    if (col->kind == ColumnKind::Integer) {
      // The cast drops any fraction toward zero. 64 characters are ample for a 64-bit integer with
      // its sign, so the result's error code is not looked at.
      const char* end = std::to_chars(text, text + sizeof text, static_cast<long long>(v)).ptr;
      q = writePadded(q, gap, w, text, static_cast<std::size_t>(end - text));
      continue;
    }
    // Large values change to six significant digits to keep near their column: 1234567 becomes
    // 1.23457e+06. NaN and infinity are sent into this branch on purpose, to be printed as words
    // by the format below.
    if (std::fabs(v) < 1e6 || !std::isfinite(v)) {
      // Below the last decimal shown, a value is shown as zero, without a sign.
      const double shown = std::fabs(v) < 5e-7 ? 0.0 : v;
      // A length of 0 means the quick conversion gave no text, and snprintf does the work instead.
      // Values that are not finite never reach fixedSixText.
      if (const std::size_t length = std::isfinite(shown) ? fixedSixText(shown, text) : 0) {
        q = writePadded(q, gap, w, text, length);
        continue;
      }
      // Written straight into the row. The limit equals the room checked at the top of the loop:
      // the gap, the field and the closing null.
      std::snprintf(q, static_cast<std::size_t>(2 + std::max(w, 64)), "%s%*.6f", gap ? " " : "", w,
                    shown);
    } else {
      std::snprintf(q, static_cast<std::size_t>(2 + std::max(w, 64)), "%s%*.6g", gap ? " " : "", w,
                    v);
    }
    // Only the snprintf branches arrive here, the others having moved q themselves. Stopping on
    // the null lets the next field or the line end overwrite it.
    q += std::strlen(q);
  }
  *q++ = '\n';
  t.append(row, q);
}

// Takes begin once, then the positions, then end. Two members write to the same stream, text_ for
// the sentences and rows_ for the rows, so each has to be finished before the other goes on, or
// the parts would come out of order.
class TableWriter : public AnalysisWriter {
 public:
  TableWriter(std::ostream& out, ColumnList columns, TableStyle style)
      : text_(out),
        columns_(std::move(columns)),
        style_(std::move(style)),
        rows_(out, [this](std::string& t, const Position& p) {
          // The formatter reads columns_ and style_ through this, so the writer must stay at one
          // address while rows_ is in use.
          appendTableRow(t, columns_, style_, p);
        }) {}

  void begin(const AnalysisReport& r) override {
    // Kept because end receives only the summary, while the sentence about an early stop needs the
    // report as well.
    report_ = r;
    const Facts& f = r.facts;
    const Classification& c = f.classification;
    std::string& t = text_.text;
    // Marks where the facts start, so that wrapping touches them alone.
    const std::size_t factsFrom = t.size();
    auto line = [&](const char* label, const std::string& text) {
      char head[24];
      // The label is padded to 18 places, the same figure given to wrapLines below as its indent,
      // so continued lines start under the text. An empty label continues the fact above it.
      std::snprintf(head, sizeof head, "%-18s", label);
      t += head;
      t += text;
      t += '\n';
    };
    line("Motion", motionSentence(r));
    line("Links", "ground A0B0 " + numberText(f.lengths.ground) + ", crank A0A1 " +
                      numberText(f.lengths.crank) + ", coupler A1B1 " +
                      numberText(f.lengths.coupler) + ", rocker B0B1 " +
                      numberText(f.lengths.rocker));
    if (r.firstPositionFromLengths) {
      line("First position", "from the lengths: A0 " + pointText(r.linkage.a0) + ", A1 " +
                                 pointText(r.linkage.a1) + ", B0 " + pointText(r.linkage.b0) +
                                 ", B1 " + pointText(r.linkage.b1));
    }
    // Grashof's test compares the shortest plus the longest link with the other two; others is
    // already their sum. Links 2, 5, 6 and 7 give 9 against 11.
    line("Grashof", "s + l = " + numberText(c.shortest + c.longest) + " " +
                        conditionSign(c.condition) + " p + q = " + numberText(c.others) + ": " +
                        conditionName(c.condition));
    line("Type", c.type + " (Barker " + c.barker + "): " + c.detail);
    if (f.driverTurnsFully) {
      line("Driver limits",
           std::string("none: the ") + analysis::driverName(r.motion.driver) + " turns fully");
    } else {
      // Both limits must be present whenever the driver does not turn fully, since they are read
      // here without a test.
      line("Driver limits", "ahead counter-clockwise at " + limitSentence(*f.forwardLimit));
      line("", "ahead clockwise at " + limitSentence(*f.backwardLimit));
    }
    if (!f.driverTurnsFully) {
      line("Driver range", degreesText(f.driverRangeDegrees) + " deg between its limits");
    }
    for (const Singular& g : f.singulars) {
      line("Singular", "at driver " + degreesText(g.driverAngle) +
                           " deg from the first position (pointing at " +
                           degreesText(g.absoluteAngle) + " deg from +x): " + g.how +
                           "; held: " + f.heldForm);
    }
    if (f.crankRocker) {
      const CrankRockerFacts& k = *f.crankRocker;
      line("Rocker extremes", toggleSentence(k.toggles[0]));
      line("", toggleSentence(k.toggles[1]));
      line("Rocker swing", degreesText(k.swingDegrees) + " deg");
      // The strokes are numbered 0 and 1, so 1 - fasterStroke is the slower one.
      line("Time ratio", degreesText(k.timeRatio) + ": the faster stroke is " +
                             strokeSentence(k, k.fasterStroke) + ", the slower " +
                             strokeSentence(k, 1 - k.fasterStroke));
    }
    if (!f.couplerPointGiven) line("Coupler point", "none given: P is the middle of A1B1");
    // Done before the note and the headings are added, as breaking those would spoil the columns.
    // The view into t stays valid because the new text is complete before it is assigned. A width
    // of 0 or less turns wrapping off.
    if (style_.lineWidth > 0) {
      t = t.substr(0, factsFrom) + wrapLines(std::string_view(t).substr(factsFrom),
                                             static_cast<std::size_t>(style_.lineWidth), 18);
    }
    t += '\n';
    if (!style_.note.empty()) t += style_.note + "\n";
    // Names and units are built side by side in one pass, so both lines use the widths and gaps of
    // the rows.
    std::string names, units;
    for (const Column* col : columns_) {
      const char* gap = col == columns_.front() ? "" : " ";
      char field[64];
      std::snprintf(field, sizeof field, "%s%*s", gap, width(*col), col->heading);
      names += field;
      std::snprintf(field, sizeof field, "%s%*s", gap, width(*col),
                    tableUnit(*col, r.lengthUnit).c_str());
      units += field;
    }
    t += names + "\n" + units + "\n";
    text_.finish();  // the rows follow
  }

  void position(const Position& p) override { rows_.position(p); }

  void end(const Summary& s) override {
    // The rows must be finished before any of the summary is written to the stream they share.
    rows_.finish();
    std::string& t = text_.text;
    t += '\n';
    const std::size_t summaryFrom = t.size();
    // Without positions there are no extremes to report, but the reason for stopping is still
    // given further down.
    if (s.positions > 0) {
      auto extreme = [&](const char* which, const Extreme& e) {
        t += std::string("Transmission angle ") + which + " " + degreesText(e.angle) +
             " deg at driver " + degreesText(e.driverAngle) + " deg (travel " +
             degreesText(e.travel) + " deg)\n";
      };
      extreme("smallest", s.smallestTransmission);
      // The blank after "largest" makes it as long as "smallest", so the angles line up.
      extreme("largest ", s.largestTransmission);
      t += "Transmission angle furthest from 90 deg by " +
           degreesText(s.worstTransmissionDeviation) + " deg\n";
      t += "Over the whole circuit: transmission angle smallest " +
           degreesText(s.circuitSmallestTransmission.angle) + " deg at driver " +
           degreesText(s.circuitSmallestTransmission.driverAngle) + " deg, largest " +
           degreesText(s.circuitLargestTransmission.angle) + " deg at driver " +
           degreesText(s.circuitLargestTransmission.driverAngle) +
           " deg, furthest from 90 deg by " + degreesText(s.circuitWorstTransmissionDeviation) +
           " deg\n";
      for (const FollowerExtremes& e : s.rockingFollowers) {
        t += std::string("The ") + e.link + " rocks between " + degreesText(e.smallest.angle) +
             " deg at driver " + degreesText(e.smallest.driverAngle) + " deg and " +
             degreesText(e.largest.angle) + " deg at driver " + degreesText(e.largest.driverAngle) +
             " deg, a swing of " + degreesText(e.swingDegrees) + " deg\n";
      }
      if (!s.singularSteps.empty()) {
        std::string steps;
        for (std::int64_t n : s.singularSteps)
          steps += (steps.empty() ? "" : ", ") + std::to_string(n);
        t += "No rates at steps " + steps + " (singular positions or limits)\n";
      }
    }
    if (s.stop) t += stopSentence(report_, *s.stop) + "\n";
    if (style_.lineWidth > 0) {
      // Only the text added here is wrapped, with an indent of 2, because these sentences have no
      // label column.
      t = t.substr(0, summaryFrom) + wrapLines(std::string_view(t).substr(summaryFrom),
                                               static_cast<std::size_t>(style_.lineWidth), 2);
    }
    text_.finish();
  }

 private:
  RowBuffer text_;  // the facts above the rows and the summary below them
  AnalysisReport report_;
  // Must make the same choice as appendTableRow, or the headings would no longer stand over their
  // values.
  int width(const Column& col) const { return style_.compact ? col.compactWidth : col.width; }
  ColumnList columns_;
  TableStyle style_;
  // Declared last so that it is built after the columns and style its formatter reads, and
  // destroyed before them.
  PipelinedRows rows_;
};

}  // namespace

std::unique_ptr<AnalysisWriter> makeTableWriter(std::ostream& out) {
  return makeTableWriter(out, defaultColumns());
}
std::unique_ptr<AnalysisWriter> makeTableWriter(std::ostream& out, ColumnList columns,
                                                TableStyle style) {
  return std::make_unique<TableWriter>(out, std::move(columns), std::move(style));
}

}  // namespace torvek::reports
