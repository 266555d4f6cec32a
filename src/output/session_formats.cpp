// The session writers of the registry's rows (reports/format_list.h), by the rows' names.
#include "output/session_formats.h"

#include "output/csv_table.h"
#include "reports/format_list.h"

namespace torvek {

namespace {

// Turns the registry's rows into a constant table of names and makers, which sessionWriter scans
// in order.
std::unique_ptr<SessionObserver> makeSessionCsv(OutputSink& sink) {
  return std::make_unique<CsvTableWriter>(sink);
}

constexpr SessionWriterMaker sessionCsv = &makeSessionCsv;

struct SessionRow {
  const char* name;
  SessionWriterMaker make;
};

#define TORVEK_SESSION_ROW(name, title, extension, option, kinds, whole, help, analysis, designs, \
                           session)                                                               \
  SessionRow{name, session},

// Names in the session column are resolved here, so they must be declared above this line.
constexpr SessionRow kRows[] = {TORVEK_FORMATS(TORVEK_SESSION_ROW)};

#undef TORVEK_SESSION_ROW

}  // namespace

SessionWriterMaker sessionWriter(std::string_view format) {
  for (const SessionRow& row : kRows) {
    // A row with a null maker is passed over, so its format gives nullptr like an unknown name.
    if (format == row.name && row.make) return row.make;
  }
  return nullptr;
}

}  // namespace torvek
