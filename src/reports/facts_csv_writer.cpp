// The facts and the summary of an analysis as a small CSV of name, value and unit: the list of
// facts (reports/fact_list.h), a row each.
#include <cstdint>
#include <string>
#include <utility>

#include "reports/csv_text.h"
#include "reports/fact_list.h"
#include "reports/report_writers.h"
#include "reports/row_pipeline.h"

namespace torvek::reports {

namespace {

class FactsCsvWriter : public AnalysisWriter {
 public:
  explicit FactsCsvWriter(std::ostream& out) : rows_(out) {}
  void begin(const AnalysisReport& r) override { report_ = r; }
  void position(const Position&) override {}
  bool needsPositions() const override { return false; }
  void end(const Summary& s) override {
    std::string& t = rows_.text;
    auto row = [&](const std::string& name, const std::string& value, const char* unit) {
      t += name;
      t += ',';
      reports::appendCsvField(t, value);
      t += ',';
      t += unit;
      t += '\n';
    };
    row("name", "value", "unit");
    for (const Fact& f : factList(report_, s)) row(f.name, f.value, f.unit);
    rows_.finish();
  }

 private:
  RowBuffer rows_;
  AnalysisReport report_;
};

}  // namespace

std::unique_ptr<AnalysisWriter> makeFactsCsvWriter(std::ostream& out) {
  return std::make_unique<FactsCsvWriter>(out);
}

}  // namespace torvek::reports
