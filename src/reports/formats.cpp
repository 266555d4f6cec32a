// The table of output formats.
#include "reports/formats.h"

#include <cctype>
#include <iterator>

#include "reports/dxf_writer.h"

namespace torvek::analysis {

namespace {

std::unique_ptr<ReportWriter> table(std::ostream& out, const ColumnList& columns) {
  return makeTableWriter(out, columns);
}
std::unique_ptr<ReportWriter> csv(std::ostream& out, const ColumnList& columns) {
  return makeCsvWriter(out, columns);
}
std::unique_ptr<ReportWriter> json(std::ostream& out, const ColumnList& columns) {
  return makeJsonWriter(out, columns);
}
std::unique_ptr<ReportWriter> facts(std::ostream& out, const ColumnList&) {
  return makeFactsCsvWriter(out);
}
std::unique_ptr<ReportWriter> plot(std::ostream& out, const ColumnList&) {
  return makeSvgWriter(out);
}
std::unique_ptr<ReportWriter> charts(std::ostream& out, const ColumnList&) {
  return makeChartsWriter(out);
}
std::unique_ptr<ReportWriter> dxf(std::ostream& out, const ColumnList&) {
  return makeDxfWriter(out);
}

const OutputFormat kFormats[] = {
    {"table", "an aligned table", ".txt", "--output", "an aligned table with units", table},
    {"csv", "CSV", ".csv", "--output", "comma-separated values, a header row of names", csv},
    {"json", "JSON", ".json", "--output", "one JSON document", json},
    {"facts", "CSV", ".csv", "--facts", "the facts as CSV of name, value, unit", facts},
    {"plot", "SVG", ".svg", "--plot", "the plot of the curves and centrodes as SVG", plot},
    {"charts", "SVG", ".svg", "--charts", "the charts against the travel as SVG", charts},
    {"dxf", "DXF", ".dxf", "--dxf", "the linkage, its limits and curves as a DXF drawing", dxf},
    // Named so that a file called for one of them is refused, not written in another format.
    {"png", "PNG", ".png", nullptr, "", nullptr},
    {"jpeg", "JPEG", ".jpg", nullptr, "", nullptr},
    {"jpeg", "JPEG", ".jpeg", nullptr, "", nullptr},
    {"gif", "GIF", ".gif", nullptr, "", nullptr},
    {"webp", "WebP", ".webp", nullptr, "", nullptr},
    {"pdf", "PDF", ".pdf", nullptr, "", nullptr},
    {"postscript", "PostScript", ".ps", nullptr, "", nullptr},
    {"eps", "EPS", ".eps", nullptr, "", nullptr},
    {"html", "HTML", ".html", nullptr, "", nullptr},
    {"html", "HTML", ".htm", nullptr, "", nullptr},
    {"xlsx", "an Excel workbook", ".xlsx", nullptr, "", nullptr},
    {"ods", "an OpenDocument spreadsheet", ".ods", nullptr, "", nullptr},
};

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// ".png" of "a/b.c/x.PNG"; empty for "a/b.c/x", ".hidden" or "a/.hidden".
std::string_view extensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

}  // namespace

std::span<const OutputFormat> outputFormats() {
  return kFormats;
}

const OutputFormat* rowsFormat(std::string_view name) {
  for (const OutputFormat& f : kFormats) {
    if (f.option && std::string_view(f.option) == "--output" && name == f.name) return &f;
  }
  return nullptr;
}

std::string formatNames(std::string_view option, std::string_view separator) {
  std::string names;
  for (const OutputFormat& f : kFormats) {
    if (!f.option || option != f.option) continue;
    if (!names.empty()) names += separator;
    names += f.name;
  }
  return names;
}

const OutputFormat* formatOf(std::string_view option) {
  if (option == "--output") return nullptr;
  for (const OutputFormat& f : kFormats) {
    if (f.option && option == f.option) return &f;
  }
  return nullptr;
}

const OutputFormat* formatOfPath(std::string_view path) {
  const std::string_view extension = extensionOf(path);
  if (extension.empty()) return nullptr;
  for (const OutputFormat& f : kFormats) {
    if (sameText(extension, f.extension)) return &f;
  }
  return nullptr;
}

std::optional<std::string> extensionProblem(std::string_view option, const std::string& path,
                                            const OutputFormat& writes) {
  const OutputFormat* named = formatOfPath(path);
  if (!named || sameText(named->extension, writes.extension)) return std::nullopt;
  std::string problem = std::string(option) + " writes " + writes.title + ", not " + named->title +
                        ": name the file FILE" + writes.extension;
  if (named->option && std::string_view(named->option) == option) {
    problem += std::string(", or give --format ") + named->name;
  }
  return problem + " (\"" + path + "\" is named for " + named->title + ")";
}

}  // namespace torvek::analysis
