// The writers of an analysis, one per format (table, CSV, JSON, SVG, the facts as CSV), all fed
// from the same records and each writing to a stream: a file and a test's string alike.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "reports/analysis_records.h"
#include "reports/columns.h"
#include "reports/number_text.h"  // appendNumber and writeNumber, the number text of every writer

namespace torvek::reports {

// What every writer is told before the first position.
struct AnalysisReport {
  Linkage linkage;
  Motion motion;
  Facts facts;
  // The length unit's name (a linkage file's "unit" or --unit), "" when none was named; always
  // a usable one (isUsableUnitName in reports/linkage_file.h).
  std::string lengthUnit = {};
  // Whether the first position was given by the link lengths: the facts then also give the
  // points they came out as.
  bool firstPositionFromLengths = false;
};

// A writer takes the report, then every position in order, then the summary. Positions reach
// the stream in whole rows only, in chunks of whole rows.
class AnalysisWriter {
 public:
  virtual ~AnalysisWriter() = default;
  virtual void begin(const AnalysisReport& report) = 0;
  virtual void position(const Position& position) = 0;
  virtual void end(const Summary& summary) = 0;

  // Whether each row is the text of its own position alone (the CSV), so that the rows of a
  // run can be made side by side by appendRows; the rows' text then goes to the writer's
  // stream between begin and end instead of through position.
  virtual bool rowsApart() const { return false; }
  // Whether the writer looks at the positions at all (the facts need only the summary).
  virtual bool needsPositions() const { return true; }
  // Appends the rows of these consecutive positions; safe on several threads at once.
  virtual void appendRows(std::string& text, const Position* positions, std::size_t count) const {
    (void)text;
    (void)positions;
    (void)count;
  }
};

// A stream buffer that also takes whole rows in several parts at once and hands them on as
// they are (a file written with writev). The CSV writer gives its parts to the buffer of its
// stream this way when it is one; any other stream takes them one after the other.
class RowPartsBuffer : public std::streambuf {
 public:
  // Each part ends in a line end.
  virtual void writeRowParts(const std::string_view* parts, std::size_t count) = 0;
};

// How the aligned table is laid out beyond its columns.
struct TableStyle {
  bool compact = false;  // each column's compact width (a table fitted to a terminal)
  std::string note;      // a line of its own above the headings, when not empty
  // When not 0, the lines of facts above and below the rows are broken at spaces to be at most
  // this wide, their continuations indented under their text.
  int lineWidth = 0;
};

// The position rows with every column (the CSV's default), or with these columns in this order.
std::unique_ptr<AnalysisWriter> makeTableWriter(std::ostream& out);
std::unique_ptr<AnalysisWriter> makeTableWriter(std::ostream& out, ColumnList columns,
                                                TableStyle style = {});
std::unique_ptr<AnalysisWriter> makeCsvWriter(std::ostream& out);
std::unique_ptr<AnalysisWriter> makeCsvWriter(std::ostream& out, ColumnList columns);
std::unique_ptr<AnalysisWriter> makeJsonWriter(std::ostream& out);
std::unique_ptr<AnalysisWriter> makeJsonWriter(std::ostream& out, ColumnList columns);
// The per-linkage facts and the summary as a small CSV of name, value, unit.
std::unique_ptr<AnalysisWriter> makeFactsCsvWriter(std::ostream& out);
// The plot: coupler curve, both centrodes, the linkage, its limits, axes, legend, animation.
std::unique_ptr<AnalysisWriter> makeSvgWriter(std::ostream& out);
// The charts: the quantities against the driver's travel, one panel each (the link directions,
// their angular velocities and accelerations, the transmission angle, and |vP| and |aP| when a
// coupler point is given), the limits, singular positions and transmission extremes marked.
std::unique_ptr<AnalysisWriter> makeChartsWriter(std::ostream& out);

// The stop at a limit in one sentence, as the table and the command line say it.
std::string stopSentence(const AnalysisReport& report, const Stop& stop);

// The refusal of a linkage that cannot be assembled in its first position (assemblyProblem's
// reason given), as every front end words it.
std::string cannotAssembleMessage(const std::string& problem);

}  // namespace torvek::reports
