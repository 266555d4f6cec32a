// The registry of writers: the rows of format_list.h with the writers of an analysis run.
#include "reports/formats.h"

#include <cctype>
#include <iterator>

#include "reports/dxf_writer.h"
#include "reports/format_list.h"

namespace torvek::reports {

namespace {

// These adapters give every maker the one signature AnalysisWriterMaker asks for, so that a plain
// function pointer can stand in the table. Their names are the analysis writer entries in
// format_list.h, so renaming one here means renaming it there. Those that leave the columns
// unnamed write a fixed content.
std::unique_ptr<AnalysisWriter> analysisTable(std::ostream& out, const ColumnList& columns) {
  return reports::makeTableWriter(out, columns);
}
std::unique_ptr<AnalysisWriter> analysisCsv(std::ostream& out, const ColumnList& columns) {
  return reports::makeCsvWriter(out, columns);
}
std::unique_ptr<AnalysisWriter> analysisJson(std::ostream& out, const ColumnList& columns) {
  return reports::makeJsonWriter(out, columns);
}
std::unique_ptr<AnalysisWriter> analysisFacts(std::ostream& out, const ColumnList&) {
  return reports::makeFactsCsvWriter(out);
}
std::unique_ptr<AnalysisWriter> analysisPlot(std::ostream& out, const ColumnList&) {
  return reports::makeSvgWriter(out);
}
std::unique_ptr<AnalysisWriter> analysisCharts(std::ostream& out, const ColumnList&) {
  return reports::makeChartsWriter(out);
}
std::unique_ptr<AnalysisWriter> analysisDxf(std::ostream& out, const ColumnList&) {
  return reports::makeDxfWriter(out);
}

// The row without its designs' writer, which the designs' library takes.
#define TORVEK_ANALYSIS_ROW(name, title, extension, option, kinds, whole, help, analysis, designs, \
                            session)                                                               \
  Format{name, title, extension, option, kinds, whole, help, analysis},

// The order of the rows matters, since the lookups below return the first match: ".csv" finds the
// row "csv" before "facts" and "curves". The macro drops the designs' and session writers, so
// their names need no declaration here.
const Format kFormats[] = {TORVEK_FORMATS(TORVEK_ANALYSIS_ROW)};

#undef TORVEK_ANALYSIS_ROW

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for a negative char, which a byte above
    // 0x7f can be.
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
  // The directories are cut off first, so that the dot in "a/b.c/x" is not taken for the start of
  // an extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

bool writtenBy(const Format& f, std::string_view option, unsigned kinds) {
  // The null test must come first: comparing a string_view with a null option would read through
  // the null pointer.
  return f.option && option == f.option && f.writes(kinds);
}

}  // namespace

std::span<const Format> formats() {
  return kFormats;
}

const Format* formatNamed(std::string_view name, unsigned kinds,
                          std::optional<std::string_view> option) {
  for (const Format& f : kFormats) {
    // Rows without an option are passed over, so "png" is never found by name. The name must match
    // in case, and one shared kind bit is enough.
    if (f.option && name == f.name && f.writes(kinds) && (!option || *option == f.option)) {
      return &f;
    }
  }
  return nullptr;
}

std::vector<std::string> formatNameList(std::string_view option, unsigned kinds) {
  std::vector<std::string> names;
  for (const Format& f : kFormats) {
    if (writtenBy(f, option, kinds)) names.emplace_back(f.name);
  }
  return names;
}

std::string formatNames(std::string_view option, unsigned kinds, std::string_view separator,
                        std::optional<std::string_view> last) {
  const std::vector<std::string> list = formatNameList(option, kinds);
  std::string names;
  for (std::size_t n = 0; n < list.size(); ++n) {
    // With table, csv and json, separator ", " and last " or ", the second name gets ", " and the
    // third " or ". Two names are joined by last alone, and a single name gets neither.
    if (n > 0) names += last && n + 1 == list.size() ? *last : separator;
    names += list[n];
  }
  return names;
}

const Format* formatOf(std::string_view option, unsigned kinds) {
  if (option == "--output") return nullptr;
  for (const Format& f : kFormats) {
    if (writtenBy(f, option, kinds)) return &f;
  }
  return nullptr;
}

const Format* formatOfPath(std::string_view path) {
  const std::string_view extension = extensionOf(path);
  if (extension.empty()) return nullptr;
  for (const Format& f : kFormats) {
    if (sameText(extension, f.extension)) return &f;
  }
  return nullptr;
}

std::optional<std::string> extensionProblem(std::string_view option, const std::string& path,
                                            const Format& writes) {
  const Format* named = formatOfPath(path);
  // Extensions are compared, not rows: a facts file x.csv finds the row "csv", yet passes because
  // both end in ".csv".
  if (!named || sameText(named->extension, writes.extension)) return std::nullopt;
  std::string problem = std::string(option) + " writes " + writes.title + ", not " + named->title +
                        ": name the file FILE" + writes.extension;
  // Another --format helps only if this same option can write the named format: x.json for
  // --output while writing CSV gets the hint "--format json", but x.json for --plot does not.
  if (named->option && std::string_view(named->option) == option) {
    problem += std::string(", or give --format ") + named->name;
  }
  return problem + " (\"" + path + "\" is named for " + named->title + ")";
}

}  // namespace torvek::reports
