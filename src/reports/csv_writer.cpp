// The rows of an analysis as CSV.
#include <string>
#include <utility>

#include "reports/columns.h"
#include "reports/number_text.h"
#include "reports/report_writers.h"
#include "reports/row_pipeline.h"

namespace torvek::reports {

namespace {

// One CSV row of the columns, its line end included; an absent value is an empty field.
void appendCsvRow(std::string& t, const ColumnList& columns, const Position& p) {
  // A number takes at most 24 characters and a comma, and no column is chosen twice.
  char row[kNumberRoom * kMostColumns + 1];
  char* q = row;
  for (const Column* col : columns) {
    if (col != columns.front()) *q++ = ',';
    if (col->present && !col->present(p)) continue;
    q = writeNumber(q, col->value(p));
  }
  *q++ = '\n';
  t.append(row, q);
}

class CsvWriter : public AnalysisWriter {
 public:
  CsvWriter(std::ostream& out, ColumnList columns)
      : out_(out),
        columns_(std::move(columns)),
        rows_(out, [this](std::string& t, const Position& p) { appendCsvRow(t, columns_, p); }) {}
  void begin(const AnalysisReport&) override {
    std::string header;
    for (const Column* col : columns_) {
      if (col != columns_.front()) header += ',';
      header += col->name;
    }
    header += '\n';
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
  }
  void position(const Position& p) override { rows_.position(p); }
  bool rowsApart() const override { return true; }
  void appendRows(std::string& text, const Position* positions, std::size_t count) const override {
    for (std::size_t i = 0; i < count; ++i) appendCsvRow(text, columns_, positions[i]);
  }
  void end(const Summary&) override {
    rows_.finish();
    out_.flush();
  }

 private:
  std::ostream& out_;
  ColumnList columns_;
  PipelinedRows rows_;
};

}  // namespace

std::unique_ptr<AnalysisWriter> makeCsvWriter(std::ostream& out) {
  return makeCsvWriter(out, defaultColumns());
}
std::unique_ptr<AnalysisWriter> makeCsvWriter(std::ostream& out, ColumnList columns) {
  return std::make_unique<CsvWriter>(out, std::move(columns));
}

}  // namespace torvek::reports
