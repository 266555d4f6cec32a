// One reader of the program's CSV files for every test: a header row of names, then rows, each
// cell found by its column's name (never by its place), quoted cells as RFC 4180 has them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvek::testing {

class CsvTable {
 public:
  // A row with another number of cells than the header is a test failure.
  explicit CsvTable(const std::string& text);

  const std::vector<std::string>& names() const { return names_; }
  std::size_t rows() const { return rows_.size(); }
  bool has(std::string_view name) const;
  // The cell of this row (0 is the first after the header) under this name; a name the
  // header does not have is a test failure and gives an empty text.
  const std::string& text(std::size_t row, std::string_view name) const;
  // The cell as a number: NaN when it is empty or is not a number.
  double number(std::size_t row, std::string_view name) const;
  // Every row's cell under this name.
  std::vector<std::string> column(std::string_view name) const;
  // The rows as they stand, for a test of their own text.
  const std::vector<std::string>& row(std::size_t index) const { return rows_[index]; }

 private:
  std::size_t place(std::string_view name) const;
  std::vector<std::string> names_;
  std::vector<std::vector<std::string>> rows_;
};

// The cells of one CSV line.
std::vector<std::string> csvCells(std::string_view line);

}  // namespace torvek::testing
