// `torvek synthesise --plot` and `--plot-all` as a process, for every task: well-formed SVG that
// rsvg-convert renders; the plot draws the best design alone, to the scale of its scale bar, with
// its coupler curve, its targets and a legend; the overlay draws every design shown and names
// each by its rank and type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"
#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What xmllint's XPath gives for an expression over a file (its text, trailing blanks cut off).
std::string xpath(const fs::path& dir, const std::string& file, const std::string& expression) {
  const std::string command = "cd '" + dir.string() + "' && xmllint --xpath \"" + expression +
                              "\" " + file + " > xpath.txt 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::string out = readFile(dir / "xpath.txt");
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// An element by its name (the SVG's namespace aside), as a step of a path.
std::string el(const std::string& name) {
  return "*[local-name()='" + name + "']";
}

int count(const fs::path& dir, const std::string& file, const std::string& expression) {
  return std::atoi(xpath(dir, file, "count(" + expression + ")").c_str());
}

struct Pixel {
  double x, y;
};

// The "x,y x,y ..." of a points attribute.
std::vector<Pixel> pixels(const std::string& points) {
  std::vector<Pixel> out;
  std::istringstream in(points);
  std::string pair;
  while (in >> pair) {
    const std::size_t comma = pair.find(',');
    if (comma == std::string::npos) continue;
    out.push_back(
        {std::strtod(pair.c_str(), nullptr), std::strtod(pair.c_str() + comma + 1, nullptr)});
  }
  return out;
}

double apart(Pixel p, Pixel q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

struct Task {
  const char* name;
  std::vector<std::string> arguments;
  const char* targets;  // the XPath of one target's element in the targets' group
  int targetCount;
};

const std::vector<Task> kTasks = {
    // The coupler of A0 (0,0), A1 (1,1), B0 (4,0), B1 (3.5,2.5) with P1 (2,3) at three and four
    // crank rotations (as `torvek analyse` gives them); no pivots chosen, so many designs.
    {"three poses",
     {"motion", "--pose", "2,3,30.9637565320735", "--pose",
      "1.01169472159003,2.83411001308527,11.4965408933344", "--pose",
      "0.269407489428996,1.35441432040406,8.89236520448505"},
     "g'][@class='pose']",
     3},
    {"four poses",
     {"motion", "--pose", "2,3,30.9637565320735", "--pose",
      "1.71425820237674,3.14991674599113,20.4474793755661", "--pose",
      "1.19196260611766,2.96998093963987,13.3617004137037", "--pose",
      "0.692307692307692,2.46153846153846,8.34389158403311"},
     "g'][@class='pose']",
     4},
    {"path",
     {"path", "--point", "0,0", "--point", "1,0.3", "--point", "2,0.2", "--point", "2.4,1",
      "--point", "1.2,1.5", "--point", "0.2,1", "--time", "2", "--threads", "2", "--keep", "4"},
     "circle'][@class='path-point']",
     6},
    {"function",
     {"function", "--function", "x^2", "--x", "1,2", "--input-range", "60", "--output-range", "60",
      "--input-start", "45", "--output-start", "100"},
     "",
     0},
};

class SynthesisePlot : public EndToEndTest {
 protected:
  void SetUp() override {
    if (!haveTool("xmllint") || !haveTool("rsvg-convert")) {
      GTEST_SKIP() << "xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) is not installed";
    }
  }
};

TEST_F(SynthesisePlot, ThePlotIsTheBestDesignAloneToTheScaleOfItsBar) {
  for (const Task& task : kTasks) {
    SCOPED_TRACE(task.name);
    const fs::path dir = directory();
    const ProgramRun r = runArguments(
        dir, with(with({"synthesise"}, task.arguments),
                  {"--format", "csv", "--output", "designs.csv", "--plot", "one.svg"}));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && xmllint --noout one.svg").c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && rsvg-convert -o one.png one.svg").c_str()),
              0);
    EXPECT_GT(fs::file_size(dir / "one.png"), 1000u);
    const CsvTable designs(readFile(dir / "designs.csv"));
    ASSERT_GE(designs.rows(), 1u);

    // One design, with its one coupler curve of many points.
    EXPECT_EQ(count(dir, "one.svg", "//" + el("g") + "[starts-with(@id,'candidate-')]"), 1);
    EXPECT_EQ(count(dir, "one.svg", "//" + el("g") + "[@id='candidate-1']"), 1);
    EXPECT_EQ(count(dir, "one.svg", "//" + el("path") + "[@id='coupler-curve']"), 1);
    const std::string curve =
        xpath(dir, "one.svg", "string(//" + el("path") + "[@id='coupler-curve']/@d)");
    EXPECT_GT(occurrences(curve, "L"), 50u);
    // Its targets, its five pivots, a legend.
    if (task.targetCount > 0) {
      EXPECT_EQ(
          count(dir, "one.svg", "//" + el("g") + "[@id='targets']/*[local-name()='" + task.targets),
          task.targetCount);
    }
    const std::string first = "//" + el("g") + "[@id='first-position']";
    EXPECT_EQ(count(dir, "one.svg", first + "/" + el("path") + "[@class='fixed-pivot']"), 2);
    EXPECT_EQ(count(dir, "one.svg", first + "/" + el("circle") + "[@class='moving-pivot']"), 3);
    EXPECT_GE(count(dir, "one.svg", "//" + el("g") + "[@id='legend']/" + el("text")), 3);

    // The first position is the CSV's first design, drawn at one scale for both axes...
    const std::vector<Pixel> corners =
        pixels(xpath(dir, "one.svg", "string(" + first + "/" + el("polyline") + "/@points)"));
    ASSERT_EQ(corners.size(), 4u);  // A0, A1, B1, B0
    const double scale = apart(corners[0], corners[1]) / designs.number(0, "crank");
    EXPECT_NEAR(apart(corners[1], corners[2]) / designs.number(0, "coupler"), scale, 1e-3 * scale);
    EXPECT_NEAR(apart(corners[2], corners[3]) / designs.number(0, "rocker"), scale, 1e-3 * scale);
    EXPECT_NEAR(apart(corners[0], corners[3]) / designs.number(0, "ground"), scale, 1e-3 * scale);
    // ...which is the scale bar's: its length in pixels is its text's length at that scale.
    const std::string bar = "//" + el("g") + "[@id='scale-bar']";
    const double x1 = std::strtod(xpath(dir, "one.svg", "string(" + bar + "/*/@x1)").c_str(), 0);
    const double x2 = std::strtod(xpath(dir, "one.svg", "string(" + bar + "/*/@x2)").c_str(), 0);
    const std::string label = xpath(dir, "one.svg", "string(" + bar + "/" + el("text") + ")");
    const double length = std::strtod(label.c_str(), nullptr);
    ASSERT_GT(length, 0) << label;
    EXPECT_NEAR((x2 - x1) / length, scale, 2e-3 * scale) << label;
    // A round length: 1, 2 or 5 times a power of ten.
    const double mantissa = length / std::pow(10.0, std::floor(std::log10(length) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                std::fabs(mantissa - 5) < 1e-9)
        << label;
  }
}

TEST_F(SynthesisePlot, AFunctionsPlotHasItsStructuralErrorChartUnderTheLinkage) {
  const Task& task = kTasks.back();
  const fs::path dir = directory();
  const ProgramRun r = runArguments(
      dir, with(with({"synthesise"}, task.arguments),
                {"--output", "designs.csv", "--curves", "error.csv", "--plot", "one.svg"}));
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const CsvTable samples(readFile(dir / "error.csv"));
  const std::string error =
      xpath(dir, "one.svg", "string(//" + el("path") + "[@id='structural-error']/@d)");
  // Every sample is a point of the chart's line.
  EXPECT_EQ(occurrences(error, "L") + 1, samples.rows());
  EXPECT_EQ(count(dir, "one.svg", "//" + el("circle") + "[@class='precision-point']"), 3);
  EXPECT_EQ(count(dir, "one.svg", "//" + el("g") + "[@id='axes-error']"), 1);
  // The chart is under the linkage's frame.
  const double linkageBottom =
      std::strtod(xpath(dir, "one.svg", "string(//" + el("rect") + "[@id='frame']/@y)").c_str(),
                  nullptr) +
      std::strtod(
          xpath(dir, "one.svg", "string(//" + el("rect") + "[@id='frame']/@height)").c_str(),
          nullptr);
  const double chartTop = std::strtod(
      xpath(dir, "one.svg", "string(//" + el("rect") + "[@id='frame-error']/@y)").c_str(), nullptr);
  EXPECT_GT(chartTop, linkageBottom);
}

TEST_F(SynthesisePlot, PlotAllDrawsEveryDesignShownAndNamesEachByItsRankAndType) {
  for (const Task& task : kTasks) {
    SCOPED_TRACE(task.name);
    const fs::path dir = directory();
    const ProgramRun r = runArguments(
        dir, with(with({"synthesise"}, task.arguments),
                  {"--format", "csv", "--output", "designs.csv", "--plot-all", "all.svg"}));
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_FALSE(fs::exists(dir / "one.svg"));
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && xmllint --noout all.svg").c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && rsvg-convert -o all.png all.svg").c_str()),
              0);
    const CsvTable designs(readFile(dir / "designs.csv"));
    const int shown = static_cast<int>(designs.rows());
    if (task.targetCount > 0) {
      EXPECT_GT(shown, 1);  // an overlay of several
    }
    EXPECT_EQ(count(dir, "all.svg", "//" + el("g") + "[starts-with(@id,'candidate-')]"), shown);
    EXPECT_EQ(count(dir, "all.svg", "//" + el("path") + "[@class='coupler-curve']"), shown);
    for (int i = 1; i <= shown; ++i) {
      const std::string rank = std::to_string(i);
      const std::string name =
          xpath(dir, "all.svg",
                "string((//" + el("g") + "[@id='legend']/" + el("text") + ")[" + rank + "])");
      EXPECT_EQ(name.rfind(rank + ": " + designs.text(i - 1, "grashof") + ",", 0), 0u) << name;
      // The legend's stroke is the design's colour.
      EXPECT_EQ(
          xpath(
              dir, "all.svg",
              "string((//" + el("g") + "[@id='legend']/" + el("line") + ")[" + rank + "]/@stroke)"),
          xpath(dir, "all.svg", "string(//" + el("g") + "[@id='candidate-" + rank + "']/@stroke)"));
    }
  }
}

TEST_F(SynthesisePlot, BothPlotsAtOnceOrRefusedOnOneFileAndPlotAllIsInTheHelp) {
  const Task& task = kTasks.front();
  const fs::path dir = directory();
  const ProgramRun both = runArguments(
      dir, with(with({"synthesise"}, task.arguments),
                {"--output", "designs.csv", "--plot", "one.svg", "--plot-all", "all.svg"}));
  ASSERT_EQ(both.status, 0) << both.stderrText;
  EXPECT_EQ(count(dir, "one.svg", "//" + el("g") + "[starts-with(@id,'candidate-')]"), 1);
  EXPECT_EQ(count(dir, "all.svg", "//" + el("g") + "[starts-with(@id,'candidate-')]"), 10);
  const ProgramRun same =
      runArguments(dir, with(with({"synthesise"}, task.arguments),
                             {"--output", "x.csv", "--plot", "p.svg", "--plot-all", "./p.svg"}));
  EXPECT_EQ(same.status, 64) << same.stderrText;
  EXPECT_FALSE(fs::exists(dir / "p.svg"));
  const ProgramRun help = runShell(dir, "\"$1\" synthesise --help > help.txt");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(readFile(dir / "help.txt").find("[--plot-all FILE.svg]"), std::string::npos);
}

}  // namespace
}  // namespace torvek::testing
