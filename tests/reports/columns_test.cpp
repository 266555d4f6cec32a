// The table of columns: the CSV's names and order that scripts already read, a choice of
// columns in every format, the columns a terminal keeps, and the manual's list.
#include "reports/columns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/report_writers.h"
#include "support/csv_reader.h"

namespace torvek::reports {
namespace {

// The vectors from first to second and from third to fourth point are both (1, 2), so these two
// sides are parallel; this linkage is here for the case where the centre is absent.
const Linkage kParallelogram{{0, 0}, {1, 2}, {4, 0}, {5, 2}, {3, 3}};
// The sides are 1, about 4.24, 3 and 4 long; shortest plus longest is 5.24, less than the other
// two's 7, so the short first side can turn all the way round.
const Linkage kCrankRocker{{0, 0}, {1, 0}, {4, 0}, {4, 3}, {3, 4}};

// The positions are in the order the writer got them, so positions[1] belongs to the second row of
// the text.
struct Written {
  std::string text;
  std::vector<Position> positions;
};

// Takes a writer through its whole life: begin, one call for each position, then end with the
// summary that the analysis returns. The stream is declared before the writer, so it outlives it.
template <typename Make>
Written run(Make make, const Linkage& k, Driver driver, double step, double range = 360) {
  Motion m;
  m.driver = driver;
  m.stepDegrees = step;
  m.rangeDegrees = range;
  std::ostringstream out;
  const std::unique_ptr<AnalysisWriter> writer = make(out);
  const AnalysisReport report{k, m, linkageFacts(k, driver)};
  Written r;
  writer->begin(report);
  // Each position is kept as well as written, so a test can work out the expected text from the
  // very values the writer was given.
  const Summary s = analyseMotion(k, report.facts, m, [&](const Position& p) {
    r.positions.push_back(p);
    writer->position(p);
  });
  writer->end(s);
  // Read only after end, so that what the writer adds there is part of the text.
  r.text = out.str();
  return r;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST(Columns, TheCsvHeaderIsTheOneScriptsAlreadyRead) {
  // Spelled out here, not built from the table, so that a renamed, moved or added column fails the
  // test.
  const char* header =
      "step,travel_deg,driver_deg,branch,crank_deg,coupler_deg,rocker_deg,ax,ay,bx,by,px,py,cx,"
      "cy,transmission_deg,crank_w,coupler_w,rocker_w,crank_e,coupler_e,rocker_e,pvx,pvy,pv,pax,"
      "pay,pa";
  EXPECT_EQ(columnNames(), header);
  const Written csv =
      run([](std::ostream& o) { return makeCsvWriter(o); }, kCrankRocker, Driver::Crank, 90);
  EXPECT_EQ(firstLine(csv.text), header);
}

// The same choice in CSV, JSON and the table: those columns, in that order, each value the one
// of the full CSV under the same name, the absent centre absent in each format's way.
TEST(Columns, AChoiceIsWrittenInItsOrderInEveryFormat) {
  // The order differs from the table's, where step comes first, so a writer that kept the table's
  // order would fail.
  const ColumnList chosen = parseColumnList("rocker_w,cx,step");
  ASSERT_EQ(chosen.size(), 3u);
  for (const Linkage& k : {kCrankRocker, kParallelogram}) {
    const Written full =
        run([](std::ostream& o) { return makeCsvWriter(o); }, k, Driver::Crank, 30, 90);
    const Written some =
        run([&](std::ostream& o) { return makeCsvWriter(o, chosen); }, k, Driver::Crank, 30, 90);
    // Cells are compared as text, so the number format must agree too, and an absent centre must
    // look the same in both files.
    const testing::CsvTable all(full.text), part(some.text);
    EXPECT_EQ(part.names(), (std::vector<std::string>{"rocker_w", "cx", "step"}));
    // Fatal when it fails, because the loop below uses one row number for both tables.
    ASSERT_EQ(part.rows(), all.rows());
    for (std::size_t row = 0; row < part.rows(); ++row) {
      for (const char* name : {"rocker_w", "cx", "step"}) {
        EXPECT_EQ(part.text(row, name), all.text(row, name)) << name;
      }
    }
    const Written json =
        run([&](std::ostream& o) { return makeJsonWriter(o, chosen); }, k, Driver::Crank, 30, 90);
    // The second position carries step 1, hence the fixed number at the object's end. The newline
    // before the brace and the closing brace after step show that the row holds these three
    // members and no others.
    const Position& p = json.positions[1];
    std::string object = "\n{\"rocker_w\":";
    appendNumber(object, p.rockerVelocity);
    object += ",\"cx\":";
    if (p.centreExists) {
      appendNumber(object, p.centre.x);
    } else {
      object += "null";
    }
    object += ",\"step\":1}";
    EXPECT_NE(json.text.find(object), std::string::npos) << object << "\n" << json.text;
    const Written table =
        run([&](std::ostream& o) { return makeTableWriter(o, chosen); }, k, Driver::Crank, 30, 90);
    // The newlines at both ends pin the whole heading line, its column widths included.
    EXPECT_NE(table.text.find("\n     w rocker            CX   step\n"), std::string::npos)
        << table.text;
    EXPECT_EQ(table.text.find("parallel") != std::string::npos, !p.centreExists);
  }
}

TEST(Columns, AnUnknownOrRepeatedNameIsRefusedWithTheNames) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Names must match whole and in case: crank is only the beginning of crank_deg, br of branch. A
  // comma at the end leaves an empty last name.
  for (const Case& c : {Case{"crank_deg,crank", "no column \"crank\"; the columns are step,"},
                        Case{"br", "no column \"br\""}, Case{"pv,pv", "\"pv\" is named twice"},
                        Case{"", "an empty name"}, Case{"step,", "an empty name"},
                        Case{"Step", "no column \"Step\""}}) {
    try {
      parseColumnList(c.text);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_NE(std::string(columnNames()).find(",pax,pay,pa"), std::string::npos);
}

TEST(Columns, ATerminalKeepsTheDriverTheAnglesTransmissionAndTheFollowersRate) {
  auto names = [](const ColumnList& list) {
    std::string text;
    for (const Column* c : list) text += std::string(text.empty() ? "" : ",") + c->name;
    return text;
  };
  const std::string common = "step,driver_deg,crank_deg,coupler_deg,rocker_deg,transmission_deg,";
  // The last column depends on the driver: the rocker's rate, unless the rocker itself drives, and
  // then the crank's.
  EXPECT_EQ(names(terminalColumns(Driver::Crank)), common + "rocker_w");
  EXPECT_EQ(names(terminalColumns(Driver::Coupler)), common + "rocker_w");
  EXPECT_EQ(names(terminalColumns(Driver::Rocker)), common + "crank_w");
  // In their compact widths they fit an 80-column terminal, the row's longest angle included.
  TableStyle style;
  style.compact = true;
  style.note = "a note";
  const Written table = run(
      [&](std::ostream& o) { return makeTableWriter(o, terminalColumns(Driver::Rocker), style); },
      kCrankRocker, Driver::Rocker, -3, 60);
  std::istringstream lines(table.text);
  // Lines are measured from the note to the first empty line. The check after the loop keeps the
  // test from passing when the note was never found.
  bool headings = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "a note") headings = true;
    if (headings && line.empty()) break;  // the rows end; the sentences after them wrap
    if (headings) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
  EXPECT_TRUE(headings);
}

TEST(Columns, TheUnitOfLengthIsTheCoordinatesOwn) {
  EXPECT_EQ(tableUnit(*findColumn("pvx")), "/s");
  EXPECT_EQ(tableUnit(*findColumn("pa"), "mm"), "mm/s2");
  EXPECT_EQ(tableUnit(*findColumn("ax"), "mm"), "mm");
  EXPECT_EQ(tableUnit(*findColumn("ax")), "");
  EXPECT_EQ(tableUnit(*findColumn("crank_w"), "mm"), "rad/s");
}

// The manual's list of columns is this table: its names in order, their units and meanings.
TEST(Columns, TheManualsListIsTheTable) {
  std::ifstream in(std::filesystem::path(TORVEK_SOURCE_DIR) / "docs" / "manual.md");
  std::string line;
  // Stops with the marker line consumed, so the next read gives the first item; without a marker
  // the stream has failed, which the assertion reports.
  while (std::getline(in, line) && line != "<!-- analyse columns -->") {
  }
  ASSERT_TRUE(in) << "no <!-- analyse columns --> in docs/manual.md";
  std::string listed, expected;
  while (std::getline(in, line) && line.rfind("- `", 0) == 0) listed += line + "\n";
  // An item's name, unit and meaning share one line, and a column without a unit has no brackets.
  for (const Column& c : allColumns()) {
    const std::string unit = *c.unit ? std::string(" (") + c.unit + ")" : "";
    expected += std::string("- `") + c.name + "`" + unit + ": " + c.description + "\n";
  }
  EXPECT_EQ(listed, expected);
}

// The README's table of columns groups them, and names every one, in the table's order.
TEST(Columns, TheReadmeNamesEveryColumnInOrder) {
  std::ifstream in(std::filesystem::path(TORVEK_SOURCE_DIR) / "README.md");
  std::string line, named;
  // Once set it stays set, so rows of any later table that open with a backquoted name count as
  // well.
  bool inColumns = false;
  while (std::getline(in, line)) {
    if (line == "### Columns") inColumns = true;
    if (!inColumns || line.rfind("| `", 0) != 0) continue;
    const std::string first = line.substr(0, line.find(" | ", 2));  // the names' cell
    // Goes from one opening backquote to the next, so they must come in pairs. In a cell that
    // starts "| `ax`, `ay`" the first pair is at 2 and 5, which gives the two letters from 3, and
    // the search goes on from 6 to the opening one at 8.
    for (std::size_t at = first.find('`'); at != std::string::npos;
         at = first.find('`', first.find('`', at + 1) + 1)) {
      named += (named.empty() ? "" : ",") + first.substr(at + 1, first.find('`', at + 1) - at - 1);
    }
  }
  EXPECT_EQ(named, columnNames());
}

}  // namespace
}  // namespace torvek::reports
