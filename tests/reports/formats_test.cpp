// The registry of writers: --format's names for each kind of result, the writers every row
// has for the kinds it names, the extension each output is checked against, and a file named
// for another format refused with what the option writes.
#include "reports/formats.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "reports/synthesis_writers.h"

namespace torvek::reports {
namespace {

const Format* rowsFormat(const char* name) {
  return formatNamed(name, kPositions, "--output");
}

TEST(Formats, TheRowsFormatsAreWhatFormatTakes) {
  EXPECT_EQ(formatNames("--output", kPositions, "|"), "table|csv|json");
  EXPECT_EQ(formatNames("--output", kDesigns, ", ", " or "), "table, csv or json");
  for (const char* name : {"table", "csv", "json"}) {
    ASSERT_NE(rowsFormat(name), nullptr) << name;
    EXPECT_EQ(std::string(rowsFormat(name)->option), "--output");
    EXPECT_NE(rowsFormat(name)->analysis, nullptr);
    EXPECT_EQ(formatNamed(name, kDesigns, "--output"), rowsFormat(name)) << name;
  }
  for (const char* name : {"facts", "plot", "curves", "png", "CSV", ""}) {
    EXPECT_EQ(rowsFormat(name), nullptr) << name;
  }
  EXPECT_EQ(std::string(formatOf("--plot", kPositions)->extension), ".svg");
  EXPECT_EQ(std::string(formatOf("--charts", kPositions)->extension), ".svg");
  EXPECT_EQ(std::string(formatOf("--facts", kFacts)->extension), ".csv");
  EXPECT_EQ(std::string(formatOf("--curves", kCurves)->extension), ".csv");
  EXPECT_EQ(formatOf("--plot", kDesigns), formatOf("--plot", kPositions));
  EXPECT_EQ(formatOf("--charts", kDesigns), nullptr);
  EXPECT_EQ(formatOf("--curves", kPositions | kFacts), nullptr);
  EXPECT_EQ(formatOf("--output", kPositions), nullptr);
}

// A row has a writer for every kind it names and none for the others: a format is reached by
// every mode and front end through these two writers alone.
TEST(Formats, EveryRowHasTheWritersOfTheKindsItNames) {
  std::set<std::string> names;
  for (const Format& f : formats()) {
    const bool analysisKinds = f.writes(kPositions | kFacts);
    const bool designKinds = f.writes(kDesigns | kCurves);
    EXPECT_EQ(analysisKinds, f.analysis != nullptr) << f.name;
    EXPECT_EQ(designKinds, reports::designWriter(f) != nullptr) << f.name;
    EXPECT_EQ(f.option != nullptr, f.kinds != 0) << f.name;
    EXPECT_EQ(f.extension[0], '.') << f.name;
    // A written format's name is one row's, for what --format, to() and the studio take.
    if (f.option) {
      EXPECT_TRUE(names.insert(f.name).second) << f.name;
    }
  }
  // A format outside the table has no designs' writer.
  const Format copy = *formatNamed("csv", kDesigns);
  EXPECT_EQ(reports::designWriter(copy), nullptr);
}

// The registry's writers are the writers themselves: the same bytes as calling them by hand.
TEST(Formats, TheRegistrysWritersWriteWhatTheWritersWrite) {
  const analysis::Linkage k{{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}};
  analysis::Motion m;
  m.driver = analysis::Driver::Crank;
  m.stepDegrees = 30;
  const reports::AnalysisReport report{k, m, analysis::linkageFacts(k, m)};
  auto run = [&](reports::AnalysisWriter& w) {
    w.begin(report);
    w.end(analysis::analyseMotion(k, report.facts, m,
                                  [&](const analysis::Position& p) { w.position(p); }));
  };
  struct Case {
    const char* name;
    std::unique_ptr<reports::AnalysisWriter> (*direct)(std::ostream&);
  };
  for (const Case& c :
       {Case{"csv", &reports::makeCsvWriter}, Case{"json", &reports::makeJsonWriter},
        Case{"table", &reports::makeTableWriter}, Case{"facts", &reports::makeFactsCsvWriter},
        Case{"plot", &reports::makeSvgWriter}, Case{"charts", &reports::makeChartsWriter}}) {
    const Format* f = formatNamed(c.name, kPositions | kFacts);
    ASSERT_NE(f, nullptr) << c.name;
    std::ostringstream byName, byHand;
    run(*f->analysis(byName, reports::defaultColumns()));
    run(*c.direct(byHand));
    EXPECT_EQ(byName.str(), byHand.str()) << c.name;
    EXPECT_FALSE(byName.str().empty()) << c.name;
  }
}

TEST(Formats, ANameIsKnownByItsLastExtensionInAnyCase) {
  struct Case {
    const char* path;
    const char* format;  // nullptr: not known, taken as it is
  };
  for (const Case& c :
       {Case{"plot.svg", "plot"}, Case{"PLOT.SVG", "plot"}, Case{"a.b/x.png", "png"},
        Case{"x.tar.json", "json"}, Case{"x.jpeg", "jpeg"}, Case{"rows.dat", nullptr},
        Case{"/dev/null", nullptr}, Case{"-", nullptr}, Case{".svg", nullptr},
        Case{"dir.svg/rows", nullptr}, Case{"dir/.png", nullptr}, Case{"x.", nullptr}}) {
    const Format* f = formatOfPath(c.path);
    if (!c.format) {
      EXPECT_EQ(f, nullptr) << c.path;
    } else {
      ASSERT_NE(f, nullptr) << c.path;
      // The first format of the table with that extension: the plot's for .svg.
      EXPECT_EQ(std::string(f->name), c.format) << c.path;
    }
  }
}

TEST(Formats, AFileNamedForAnotherFormatIsRefusedWithWhatTheOptionWrites) {
  struct Case {
    const char* option;
    const char* path;
    const char* format;  // what the option writes
    const char* says;    // nullptr: taken
  };
  for (const Case& c : {
           Case{"--plot", "x.png", "plot", "--plot writes SVG, not PNG: name the file FILE.svg"},
           Case{"--plot", "x.Svg", "plot", nullptr},
           Case{"--plot", "x", "plot", nullptr},
           Case{"--charts", "c.pdf", "charts", "--charts writes SVG, not PDF"},
           Case{"--charts", "c.csv", "charts", "--charts writes SVG, not CSV"},
           Case{"--facts", "f.json", "facts",
                "--facts writes CSV, not JSON: name the file FILE.csv ("},
           Case{"--facts", "f.keys", "facts", nullptr},
           Case{"--output", "r.json", "csv",
                "--output writes CSV, not JSON: name the file FILE.csv, or give --format json"},
           Case{"--output", "r.txt", "json", "or give --format table"},
           Case{"--output", "r.svg", "table", "--output writes an aligned table, not SVG"},
           Case{"--output", "r.csv", "csv", nullptr},
           Case{"--output", "/dev/stdout", "json", nullptr},
       }) {
    const Format* writes =
        rowsFormat(c.format) ? rowsFormat(c.format) : formatOf(c.option, kPositions | kFacts);
    ASSERT_NE(writes, nullptr);
    const auto problem = extensionProblem(c.option, c.path, *writes);
    if (!c.says) {
      EXPECT_FALSE(problem) << c.option << " " << c.path << ": " << *problem;
    } else {
      ASSERT_TRUE(problem) << c.option << " " << c.path;
      EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
      EXPECT_NE(problem->find(c.path), std::string::npos) << *problem;
    }
  }
}

}  // namespace
}  // namespace torvek::reports
