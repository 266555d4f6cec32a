// The registry of writers: every format of TORVEK's results in one table (the rows are in
// format_list.h), each with its name as --format takes it, its words in messages and --help,
// its file name extension, the kinds of result it writes and its writers. The commands, the
// Python module and the studio all pick their writers from it by name. Formats the program
// does not write (pictures and documents) are in it too, so that a file named for one of them
// is refused with what the option writes instead.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reports/columns.h"
#include "reports/report_writers.h"

namespace torvek::reports {

// The kinds of result, as a set of bits: what a format can write.
enum ResultKind : unsigned {
  kPositions = 1,  // an analysis run: every position, with the facts and the summary
  kFacts = 2,      // an analysis run's facts and summary alone
  kDesigns = 4,    // the designs of a synthesis
  kCurves = 8,     // a synthesis's curves: the Burmester curves or points, the structural error
  kSessionTables = 16,  // the interactive program's position tables, every sweep of a run
};

// The writer of an analysis run; the rows' formats take the columns, the others ignore them.
using AnalysisWriterMaker = std::unique_ptr<AnalysisWriter> (*)(std::ostream&, const ColumnList&);

struct Format {
  const char* name;       // as --format takes it: "table", "csv", "json"; the others' own word
  const char* title;      // in messages: "an aligned table", "CSV", "SVG", "PNG"
  const char* extension;  // ".txt", ".csv", ...
  // The option that writes it: "--output" for the main results' formats (chosen by --format),
  // "--facts", "--plot", "--charts", "--dxf", "--curves"; nullptr for a format the program does not
  // write.
  const char* option;
  unsigned kinds;                // ResultKind bits
  bool whole;                    // written whole or not at all, else in whole rows
  const char* help;              // its words in --help
  AnalysisWriterMaker analysis;  // nullptr: it writes no analysis run
  // The designs' writer is taken from the designs' library: reports::designWriter(format).

  bool writes(unsigned kindsWanted) const { return (kinds & kindsWanted) != 0; }
};

std::span<const Format> formats();

// The format of this name that writes one of these kinds (and is written by this option, when
// one is given: "--output" for --format's names), or nullptr.
const Format* formatNamed(std::string_view name, unsigned kinds,
                          std::optional<std::string_view> option = std::nullopt);

// The names of the formats an option writes for one of these kinds, in the registry's order
// (what --format takes: formatNameList("--output", kPositions)).
std::vector<std::string> formatNameList(std::string_view option, unsigned kinds);

// The same names joined by `separator`
// ("table|csv|json"), the last two by `last` when it is given ("table, csv or json").
std::string formatNames(std::string_view option, unsigned kinds, std::string_view separator,
                        std::optional<std::string_view> last = std::nullopt);

// The format written by an option that has only one for these kinds ("--facts", "--plot",
// "--charts", "--curves"), or nullptr (for "--output" too, which --format chooses).
const Format* formatOf(std::string_view option, unsigned kinds);

// The known format whose extension the path ends in (any case), or nullptr: no extension, or
// one the table does not know (rows.dat, /dev/null), which is taken as it is.
const Format* formatOfPath(std::string_view path);

// Why this path cannot hold what the option writes in this format: its extension is one the
// table knows, of another format. Nothing when it can.
std::optional<std::string> extensionProblem(std::string_view option, const std::string& path,
                                            const Format& writes);

}  // namespace torvek::reports
