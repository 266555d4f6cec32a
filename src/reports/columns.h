// The columns of an analysis's position rows, in one table: it gives the CSV header and the
// JSON keys (the name), the aligned table's heading, unit line and widths, the choice of
// --columns and the list in the manual. The order of the table is the CSV's default order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/analysis_records.h"

namespace torvek::reports {

enum class ColumnKind {
  Number,    // always there
  Integer,   // always there, a whole number
  Optional,  // a number, or absent at some positions (empty in CSV, null in JSON, a word in
             // the table)
};

// Which columns an aligned table fitted to a terminal keeps.
enum class AtTerminal {
  Hidden,
  Shown,
  ShownForFollower,  // shown when its link is the driver's follower (see followerOf)
};

struct Column {
  const char* name;     // the CSV header's name and the JSON key
  const char* heading;  // the aligned table's heading
  // "deg", "rad/s", ... ; "length" stands for the unit of the coordinates, which the table
  // leaves out when it has no name ("length/s" is shown as "/s").
  const char* unit;
  ColumnKind kind;
  int width;                // of the aligned table's field (a space before it aside)
  int compactWidth;         // the same in a table fitted to a terminal
  const char* description;  // the manual's meaning, in Markdown
  double (*value)(const Position&);
  // For Optional columns: whether the value is there, and the table's word when it is not.
  bool (*present)(const Position&) = nullptr;
  const char* absentWord = "";
  AtTerminal atTerminal = AtTerminal::Hidden;
  Driver link = Driver::Coupler;  // the link of a ShownForFollower column
};

// No more columns than this (a row's text is built in a buffer of this many numbers).
inline constexpr std::size_t kMostColumns = 40;

// Every column, in the CSV's default order.
std::span<const Column> allColumns();

// The column of this name, or nullptr.
const Column* findColumn(std::string_view name);

// A choice of columns in the order they are written.
using ColumnList = std::vector<const Column*>;

ColumnList defaultColumns();

// "step,travel_deg,..." for messages and --help.
std::string columnNames();

// NAME,NAME,... as --columns gives them; throws std::invalid_argument naming the first unknown
// or repeated name (with the list of names) or an empty list.
ColumnList parseColumnList(std::string_view text);

// The link that follows a driver: the rocker for the crank and the coupler, the crank for the
// rocker.
Driver followerOf(Driver driver);

// The columns that matter most for this driver, in the default order: the step, the driver, the
// three link angles, the transmission angle and the follower's angular velocity.
ColumnList terminalColumns(Driver driver);

// The unit as the aligned table writes it, "length" replaced by the length unit's name.
std::string tableUnit(const Column& column, std::string_view lengthUnit = {});

}  // namespace torvek::reports
