// The table of formats: --format's names, the extension each output is checked against, and
// a file named for another format refused with what the option writes.
#include "reports/formats.h"

#include <gtest/gtest.h>

#include <string>

namespace torvek::analysis {
namespace {

TEST(Formats, TheRowsFormatsAreWhatFormatTakes) {
  EXPECT_EQ(formatNames("--output", "|"), "table|csv|json");
  for (const char* name : {"table", "csv", "json"}) {
    ASSERT_NE(rowsFormat(name), nullptr) << name;
    EXPECT_EQ(std::string(rowsFormat(name)->option), "--output");
    EXPECT_NE(rowsFormat(name)->make, nullptr);
  }
  for (const char* name : {"facts", "plot", "png", "CSV", ""}) EXPECT_EQ(rowsFormat(name), nullptr);
  EXPECT_EQ(std::string(formatOf("--plot")->extension), ".svg");
  EXPECT_EQ(std::string(formatOf("--charts")->extension), ".svg");
  EXPECT_EQ(std::string(formatOf("--facts")->extension), ".csv");
  EXPECT_EQ(formatOf("--output"), nullptr);
  // Every format an option writes has a writer; the others have none.
  for (const OutputFormat& f : outputFormats()) EXPECT_EQ(f.option != nullptr, f.make != nullptr);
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
    const OutputFormat* f = formatOfPath(c.path);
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
    const OutputFormat* writes = rowsFormat(c.format) ? rowsFormat(c.format) : formatOf(c.option);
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
}  // namespace torvek::analysis
