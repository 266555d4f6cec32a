// `torvek analyse --plot` for a mechanism of the mechanism core: well-formed SVG (xmllint) with a
// path per moving joint, the links at the first position and a few more, the pivots and the
// slider's line, drawn at equal scales where the rows put the joints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

int run(const fs::path& dir, const std::string& command) {
  return WEXITSTATUS(std::system(("cd '" + dir.string() + "' && " + command).c_str()));
}

// What an XPath expression gives for the plot.
std::string xpath(const fs::path& dir, const std::string& expression) {
  run(dir, "xmllint --xpath \"" + expression + "\" plot.svg > query.txt 2>&1");
  std::string out = readFile(dir / "query.txt");
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

std::string element(const std::string& name, const std::string& id) {
  return "//*[local-name()='" + name + "'][@id='" + id + "']";
}

int count(const fs::path& dir, const std::string& path) {
  return std::atoi(xpath(dir, "count(" + path + ")").c_str());
}

// The numbers of a path's d ("M1,2 L3,4 ..."), as points.
std::vector<std::pair<double, double>> pointsOf(const std::string& d) {
  std::vector<std::pair<double, double>> out;
  const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
  for (std::sregex_iterator i(d.begin(), d.end(), pair), end; i != end; ++i) {
    out.push_back({std::stod((*i)[1]), std::stod((*i)[2])});
  }
  return out;
}

struct Case {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> paths;  // the moving joints' ids
  int lines;                       // the first position's: links and a ternary link's sides
  int pivots;
  int slideLines;
};

TEST(AnalyseMechanismPlot, EveryKindDrawsItsLinksPathsAndPivots) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const fs::path dir = freshDirectory("analyse-mechanism-plot");
  const std::vector<std::string> fourBar = {"--a0 0,0", "--a1 0,1", "--b0 4,0", "--b1 3,3.2"};
  std::string points;
  for (const std::string& p : fourBar) points += " " + p;
  const Case cases[] = {
      {"slider-crank", {"--slider-crank 1,3,1 --slide-angle 20 --step 2"}, {"a", "b"}, 2, 1, 1},
      {"inverted", {"--inverted-slider-crank 1,2,4 --step 2"}, {"a", "c"}, 2, 2, 0},
      {"watt-ii",
       {"--six-bar watt-ii" + points + " --c1 4.5,1.5 --d1 7,2.5 --d0 7.5,-0.5 --step 2"},
       {"a", "b", "c", "d"},
       7,
       3,
       0},
      {"slider six-bar",
       {"--six-bar slider" + points + " --p1 1.5,3.8 --d1 4.5,5.5 --slide-angle 20 --step 2"},
       {"a", "b", "p", "d"},
       6,
       2,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "plot.svg");
    ASSERT_EQ(run(dir, std::string(TORVEK_BINARY) + " analyse " + c.arguments[0] +
                           " --plot plot.svg --output rows.csv"),
              0);
    ASSERT_EQ(run(dir, "xmllint --noout plot.svg"), 0);
    const CsvTable rows(readFile(dir / "rows.csv"));
    for (const std::string& id : c.paths) {
      SCOPED_TRACE(id);
      ASSERT_EQ(count(dir, element("path", "path-" + id)), 1);
      // A point per row: the motion's 181 positions, each drawn.
      const auto path = pointsOf(xpath(dir, "string(" + element("path", "path-" + id) + "/@d)"));
      EXPECT_EQ(path.size(), rows.rows());
    }
    EXPECT_EQ(count(dir, element("g", "first-position") + "/*[local-name()='line']"), c.lines);
    EXPECT_EQ(count(dir, element("g", "positions") + "/*[local-name()='g']"), 5);
    EXPECT_EQ(count(dir, element("g", "pivots") + "/*[local-name()='circle']"), c.pivots);
    EXPECT_EQ(count(dir, element("g", "slide-lines") + "/*[local-name()='line']"), c.slideLines);
    EXPECT_EQ(count(dir, element("g", "legend") + "/*[local-name()='text']"),
              static_cast<int>(c.paths.size()) + 2);
  }
}

// Equal scales where the rows put the joints: a slider-crank's crank circle is round, its rod
// as long against the crank as it is, and its slider's path straight along the slide.
TEST(AnalyseMechanismPlot, TheJointsAreWhereTheRowsPutThemAtEqualScales) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const fs::path dir = freshDirectory("analyse-mechanism-plot-scale");
  ASSERT_EQ(run(dir, std::string(TORVEK_BINARY) +
                         " analyse --slider-crank 1.5,4,0.5 --slide-angle 30 --step 1"
                         " --plot plot.svg --output rows.csv"),
            0);
  const CsvTable rows(readFile(dir / "rows.csv"));
  const auto a = pointsOf(xpath(dir, "string(" + element("path", "path-a") + "/@d)"));
  const auto b = pointsOf(xpath(dir, "string(" + element("path", "path-b") + "/@d)"));
  ASSERT_EQ(a.size(), rows.rows());
  ASSERT_EQ(b.size(), rows.rows());
  // The pixel scale from the crank circle's extent: x and y the same.
  double xLo = 1e9, xHi = -1e9, yLo = 1e9, yHi = -1e9;
  for (const auto& [x, y] : a) {
    xLo = std::min(xLo, x), xHi = std::max(xHi, x), yLo = std::min(yLo, y), yHi = std::max(yHi, y);
  }
  const double scale = (xHi - xLo) / 3;
  EXPECT_NEAR((yHi - yLo) / 3, scale, 0.02);
  for (std::size_t n = 0; n < rows.rows(); n += 15) {
    SCOPED_TRACE(n);
    // The rod 4 long; y grows downwards on the page.
    EXPECT_NEAR(std::hypot(b[n].first - a[n].first, b[n].second - a[n].second) / scale, 4, 2e-3);
    const double dx = b[n].first - a[n].first, dy = -(b[n].second - a[n].second);
    EXPECT_NEAR(dx / scale, rows.number(n, "bx") - rows.number(n, "ax"), 2e-3);
    EXPECT_NEAR(dy / scale, rows.number(n, "by") - rows.number(n, "ay"), 2e-3);
    // On the slide at 30 degrees through the first slider place.
    const double along = std::atan2(-(b[n].second - b[0].second), b[n].first - b[0].first);
    if (std::hypot(b[n].first - b[0].first, b[n].second - b[0].second) > 5) {
      EXPECT_NEAR(std::remainder(along * 180 / 3.14159265358979 - 30, 180), 0, 0.2);
    }
  }
}

}  // namespace
}  // namespace torvek::testing
