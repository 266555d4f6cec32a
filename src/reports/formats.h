// The formats of an analysis's outputs, in one table: what --format takes, the words of
// --help, the file name extension each is written under, and its writer. Formats the program
// does not write (pictures and documents) are in it too, so that a file named for one of them
// is refused with what the option writes instead.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "reports/columns.h"
#include "reports/report_writers.h"

namespace torvek::analysis {

struct OutputFormat {
  const char* name;       // as --format takes it: "table", "csv", "json"; the others' own word
  const char* title;      // in messages: "an aligned table", "CSV", "SVG", "PNG"
  const char* extension;  // ".txt", ".csv", ...
  // The option that writes it: "--output" for the rows' formats (chosen by --format), "--facts",
  // "--plot", "--charts", "--dxf"; nullptr for a format the program does not write.
  const char* option;
  const char* help;  // its words in --help
  // The writer: the rows' formats take the columns, the others ignore them.
  std::unique_ptr<ReportWriter> (*make)(std::ostream&, const ColumnList&);
};

std::span<const OutputFormat> outputFormats();

// The rows' format --format names, or nullptr.
const OutputFormat* rowsFormat(std::string_view name);

// The formats an option writes ("--output": every rows' format), joined by `separator`:
// "table|csv|json".
std::string formatNames(std::string_view option, std::string_view separator);

// The format written by an option that has only one ("--facts", "--plot", "--charts"), or
// nullptr for another option.
const OutputFormat* formatOf(std::string_view option);

// The known format whose extension the path ends in (any case), or nullptr: no extension, or
// one the table does not know (rows.dat, /dev/null), which is taken as it is.
const OutputFormat* formatOfPath(std::string_view path);

// Why this path cannot hold what the option writes in this format: its extension is one the
// table knows, of another format. Nothing when it can.
std::optional<std::string> extensionProblem(std::string_view option, const std::string& path,
                                            const OutputFormat& writes);

}  // namespace torvek::analysis
