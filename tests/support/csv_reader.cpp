#include "support/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace torvek::testing {

std::vector<std::string> csvCells(std::string_view line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted) {
      // A doubled quote inside quotes is one literal quote: "a""b" in quotes reads as a"b. The
      // extra step of i keeps its second half from closing the cell.
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        cells.back() += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      cells.emplace_back();
    } else if (ch != '\r') {
      cells.back() += ch;
    }
  }
  EXPECT_FALSE(quoted) << "a quote left open in: " << line;
  return cells;
}

CsvTable::CsvTable(const std::string& text) {
  std::size_t from = 0;
  bool header = true;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no line end: " << text.substr(from);
      end = text.size();
    }
    std::vector<std::string> cells = csvCells(std::string_view(text).substr(from, end - from));
    if (header) {
      names_ = std::move(cells);
      header = false;
    } else {
      EXPECT_EQ(cells.size(), names_.size())
          << "row " << rows_.size() << ": " << text.substr(from, end - from);
      // Brings the row to the header's width, so an index from place is valid in it.
      cells.resize(names_.size());
      rows_.push_back(std::move(cells));
    }
    from = end + 1;
  }
}

bool CsvTable::has(std::string_view name) const {
  for (const std::string& n : names_) {
    if (n == name) return true;
  }
  return false;
}

std::size_t CsvTable::place(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return i;
  }
  ADD_FAILURE() << "no column \"" << name << "\" in the header";
  // One past the last column marks a missing name; callers compare before indexing.
  return names_.size();
}

const std::string& CsvTable::text(std::size_t row, std::string_view name) const {
  static const std::string none;
  const std::size_t at = place(name);
  if (row >= rows_.size()) {
    ADD_FAILURE() << "no row " << row << " (" << rows_.size() << " rows)";
    return none;
  }
  return at < names_.size() ? rows_[row][at] : none;
}

double CsvTable::number(std::size_t row, std::string_view name) const {
  const std::string& cell = text(row, name);
  // strtod would turn an empty cell into 0 with its end at the terminator, so it is caught first.
  if (cell.empty()) return NAN;
  char* end = nullptr;
  const double value = std::strtod(cell.c_str(), &end);
  return *end == '\0' ? value : NAN;
}

std::vector<std::string> CsvTable::column(std::string_view name) const {
  std::vector<std::string> cells;
  const std::size_t at = place(name);
  for (const auto& r : rows_) cells.push_back(at < names_.size() ? r[at] : std::string());
  return cells;
}

}  // namespace torvek::testing
