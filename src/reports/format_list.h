// Every format TORVEK writes its results in, one row each, and the formats it refuses to name
// a file for. This list is the registry of writers: the reports library takes from it the
// names, words and extensions of every row and the writers of an analysis (formats.cpp), the
// designs' library the writers of designs and curves (synthesis_formats.cpp), the interactive
// program the writer of its position tables (output/session_formats.cpp), so that a new
// format is one writer and one row here, and every mode and front end that picks its writers
// by name has it.
//
//   ROW(name, title, extension, option, kinds, whole, help, analysis writer, designs writer,
//       session writer)
//
//   name      what --format, the module's to() and the studio take: "csv"
//   title     its words in messages: "CSV", "an aligned table"
//   extension of the file it is written to, with its dot (a file of another known format's
//             extension is refused)
//   option    the command-line option that writes it: "--output" for the main results' formats
//             (chosen by --format), or "--facts", "--plot", ...; nullptr for a format named only
//             to refuse a file called for it
//   kinds     the kinds of result it writes (ResultKind in formats.h)
//   whole     written whole or not at all (a picture); else in whole rows as they come
//   help      its words in --help
//   analysis writer  of an analysis run (positions and facts), or nullptr
//   designs writer   of designs and curves, or nullptr
//   session writer   of the interactive program's position tables (its --csv), or nullptr;
//                    the session's outputs take it (output/session_formats.cpp)
#pragma once

// clang-format off
#define TORVEK_FORMATS(ROW)                                                                  \
  ROW("table", "an aligned table", ".txt", "--output", kPositions | kDesigns, false,         \
      "an aligned table with units", analysisTable, designsTable, nullptr)                   \
  ROW("csv", "CSV", ".csv", "--output", kPositions | kDesigns | kSessionTables, false,       \
      "comma-separated values, a header row of names", analysisCsv, designsCsv,              \
      sessionCsv)                                                                            \
  ROW("json", "JSON", ".json", "--output", kPositions | kDesigns, false,                     \
      "one JSON document", analysisJson, designsJson, nullptr)                               \
  ROW("facts", "CSV", ".csv", "--facts", kFacts, false,                                      \
      "the facts as CSV of name, value, unit", analysisFacts, nullptr, nullptr)              \
  ROW("plot", "SVG", ".svg", "--plot", kPositions | kDesigns, true,                          \
      "the plot of the curves and centrodes as SVG", analysisPlot, designsPlot, nullptr)     \
  ROW("charts", "SVG", ".svg", "--charts", kPositions, true,                                 \
      "the charts against the travel as SVG", analysisCharts, nullptr, nullptr)              \
  ROW("plot-all", "SVG", ".svg", "--plot-all", kDesigns, true,                               \
      "every design shown, overlaid, as SVG", nullptr, designsPlotAll, nullptr)              \
  ROW("dxf", "DXF", ".dxf", "--dxf", kPositions | kDesigns, true,                                       \
      "the linkage, its limits and curves as a DXF drawing", analysisDxf, designsDxf,           \
      nullptr)                                                                               \
  ROW("curves", "CSV", ".csv", "--curves", kCurves, false,                                   \
      "the Burmester curves or points, or the structural error, as CSV", nullptr,            \
      designsCurves, nullptr)                                                                \
  ROW("png", "PNG", ".png", nullptr, 0, true, "", nullptr, nullptr, nullptr)                 \
  ROW("jpeg", "JPEG", ".jpg", nullptr, 0, true, "", nullptr, nullptr, nullptr)               \
  ROW("jpeg", "JPEG", ".jpeg", nullptr, 0, true, "", nullptr, nullptr, nullptr)              \
  ROW("gif", "GIF", ".gif", nullptr, 0, true, "", nullptr, nullptr, nullptr)                 \
  ROW("webp", "WebP", ".webp", nullptr, 0, true, "", nullptr, nullptr, nullptr)              \
  ROW("pdf", "PDF", ".pdf", nullptr, 0, true, "", nullptr, nullptr, nullptr)                 \
  ROW("postscript", "PostScript", ".ps", nullptr, 0, true, "", nullptr, nullptr, nullptr)    \
  ROW("eps", "EPS", ".eps", nullptr, 0, true, "", nullptr, nullptr, nullptr)                 \
  ROW("html", "HTML", ".html", nullptr, 0, true, "", nullptr, nullptr, nullptr)              \
  ROW("html", "HTML", ".htm", nullptr, 0, true, "", nullptr, nullptr, nullptr)               \
  ROW("xlsx", "an Excel workbook", ".xlsx", nullptr, 0, true, "", nullptr, nullptr, nullptr) \
  ROW("ods", "an OpenDocument spreadsheet", ".ods", nullptr, 0, true, "", nullptr, nullptr,  \
      nullptr)
// clang-format on
