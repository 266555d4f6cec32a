// `torvek analyse` as a process: refused input and its statuses, outputs checked before the
// run, the coupler driver against the interactive table, a closed circuit, the plot as SVG.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

using Result = CapturedRun;

// Runs `torvek analyse ARGS` in `dir` with standard output and error caught in files.
Result analyse(const fs::path& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"analyse"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCaptured(dir, argv);
}

// The four pivots of a linkage whose coupler (length 1, the shortest) turns fully.
const std::vector<std::string> kTurning = {"--a0", "0,0", "--a1", "0,3",
                                           "--b0", "4,0", "--b1", "1,3"};
// A textbook crank-rocker: ground 4, crank 1, coupler 4, rocker 3.
const std::vector<std::string> kCrankRocker = {
    "--a0", "0,0",    "--a1", "1,0", "--b0", "4,0", "--b1", "3.6666666666666667,2.9814239699997196",
    "--p1", "2.5,1.5"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

std::vector<std::string> split(const std::string& line, char at) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, at)) fields.push_back(field);
  if (!line.empty() && line.back() == at) fields.push_back("");
  return fields;
}

int lineCount(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}

class AnalyseTest : public EndToEndTest {};

TEST_F(AnalyseTest, BadInputIsOneLineNamingTheOptionAndStatus64) {
  struct Row {
    std::vector<std::string> arguments;
    const char* named;
  };
  const std::vector<Row> rows = {
      {{"--a1", "0,3", "--b0", "4,0", "--b1", "1,3"}, "--a0"},
      {with(kTurning, {"--p1", "2"}), "--p1"},
      {with(kTurning, {"--step", "0"}), "--step"},
      {with(kTurning, {"--step", "ten"}), "--step"},
      {with(kTurning, {"--range", "inf"}), "--range"},
      {with(kTurning, {"--speed", "nan"}), "--speed"},
      {with(kTurning, {"--acceleration", "1e999"}), "--acceleration"},
      {{"--a0", "0,0", "--a1", "0,x", "--b0", "4,0", "--b1", "1,3"}, "--a1"},
      {with(kTurning, {"--driver", "wheel"}), "--driver"},
      {with(kTurning, {"--format", "xml"}), "--format"},
      {with(kTurning, {"--range"}), "--range"},
      {with(kTurning, {"--colour", "red"}), "--colour"},
      {with(kTurning, {"--b0", "4,0"}), "--b0"},
      {with(kTurning, {"--step", "0.00001"}), "--step"},
      {with(kTurning, {"--output", "same.csv", "--facts", "./same.csv"}), "--facts"},
      {with(kTurning, {"--columns", "step,crank"}),
       "--columns: no column \"crank\"; the columns are step,travel_deg,driver_deg,branch,"},
      {with(kTurning, {"--columns", "step,step"}), "--columns: \"step\" is named twice"},
      {with(kTurning, {"--plot", "same.png"}), "--plot writes SVG, not PNG"},
      {with(kTurning, {"--charts", "same.pdf"}), "--charts writes SVG, not PDF"},
      {with(kTurning, {"--dxf", "same.svg"}), "--dxf writes DXF, not SVG"},
      {with(kTurning, {"--dxf", "same.dxf", "--save", "./same.dxf"}),
       "--dxf and --save name the same file"},
      {with(kTurning, {"--facts", "same.json"}), "--facts writes CSV, not JSON"},
      {with(kTurning, {"--output", "same.json", "--format", "csv"}), "or give --format json"},
      {with(kTurning, {"--columns", ""}), "--columns: an empty name"},
  };
  const fs::path dir = directory();
  for (const Row& r : rows) {
    const Result result = analyse(dir, r.arguments);
    EXPECT_EQ(result.status, 64) << r.named << ": " << result.err;
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(r.named), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << r.named;
  }
  for (const char* name :
       {"same.csv", "same.png", "same.pdf", "same.json", "same.svg", "same.dxf"}) {
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// Without --format the rows' format is the one --output's name is for, else CSV.
TEST_F(AnalyseTest, TheRowsAreInTheFormatTheOutputIsNamedFor) {
  const fs::path dir = directory();
  struct Case {
    const char* file;
    const char* begins;
  };
  for (const Case& c : {Case{"rows.json", "{\n\"linkage\":"}, Case{"rows.txt", "Motion  "},
                        Case{"rows.CSV", "step,travel_deg,"}, Case{"rows.dat", "step,travel_deg,"},
                        Case{"rows", "step,travel_deg,"}}) {
    const Result r = analyse(dir, with(kTurning, {"--step", "30", "--output", c.file}));
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_EQ(readFile(dir / c.file).rfind(c.begins, 0), 0u) << c.file;
  }
}

TEST_F(AnalyseTest, ALinkageThatCannotBeAssembledIsRefused) {
  const fs::path dir = directory();
  // Crank and rocker parallel in the first position: a limit of the coupler.
  const Result parallel = analyse(
      dir, {"--a0", "0,0", "--a1", "1,0", "--b0", "4,1", "--b1", "3,1", "--output", "x.csv"});
  EXPECT_EQ(parallel.status, 65);
  EXPECT_NE(parallel.err.find("cannot be assembled in its first position"), std::string::npos)
      << parallel.err;
  EXPECT_EQ(lineCount(parallel.err), 1);
  EXPECT_FALSE(fs::exists(dir / "x.csv"));  // nothing written for a run that does not start
  // The same linkage driven by its crank is fine.
  const Result crank = analyse(dir, {"--a0", "0,0", "--a1", "1,0", "--b0", "4,1", "--b1", "3,1",
                                     "--driver", "crank", "--output", "x.csv"});
  EXPECT_EQ(crank.status, 0) << crank.err;
  const Result zero = analyse(dir, {"--a0", "0,0", "--a1", "0,0", "--b0", "4,0", "--b1", "1,3"});
  EXPECT_EQ(zero.status, 65);
  EXPECT_NE(zero.err.find("crank A0A1 has no length"), std::string::npos) << zero.err;
}

TEST_F(AnalyseTest, OutputsThatCannotBeWrittenAreStatus73BeforeTheRun) {
  const fs::path dir = directory();
  for (const char* option : {"--output", "--plot", "--facts"}) {
    const Result r = analyse(dir, with(kTurning, {option, "missing/dir/file"}));
    EXPECT_EQ(r.status, 73) << option;
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("missing/dir/file"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << option;
  }
  if (fs::exists("/dev/full")) {
    // A file that takes nothing: found out when the rows are handed over, one line, 73.
    const Result full = analyse(dir, with(kTurning, {"--output", "/dev/full"}));
    EXPECT_EQ(full.status, 73) << full.err;
    EXPECT_EQ(lineCount(full.err), 1) << full.err;
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
  }
  const Result help = analyse(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: torvek analyse --a0 X,Y", 0), 0u) << help.out;
}

TEST_F(AnalyseTest, CsvWhenNotATerminalAndEveryFormatHasEveryPosition) {
  const fs::path dir = directory();
  const Result csv = analyse(dir, with(kTurning, {"--p1", "2,4"}));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("step,travel_deg,driver_deg,branch,", 0), 0u) << csv.out.substr(0, 80);
  EXPECT_EQ(CsvTable(csv.out).rows(), 37u);

  const Result table = analyse(dir, with(kTurning, {"--format", "table", "--step", "30"}));
  ASSERT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("double-rocker (Barker I-3 GRCR)"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("none: the coupler turns fully"), std::string::npos);
  EXPECT_NE(table.out.find("Transmission angle smallest"), std::string::npos);
  // The rows line up: every row as long as the header.
  std::istringstream lines(table.out);
  std::string line, header;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("  step", 0) == 0) header = line;
    if (!header.empty() && line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[5]))) {
      EXPECT_EQ(line.size(), header.size()) << line;
      ++rows;
    }
  }
  EXPECT_EQ(rows, 13);

  const Result json = analyse(
      dir, with(kTurning, {"--format", "json", "--output", "a.json", "--facts", "facts.csv"}));
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.empty());
  const std::string text = readFile(dir / "a.json");
  EXPECT_EQ(occurrences(text, "{\"step\":"), 37u);
  EXPECT_NE(text.find("\"type\":\"double-rocker\""), std::string::npos);
  const std::string facts = readFile(dir / "facts.csv");
  EXPECT_EQ(facts.rfind("name,value,unit\n", 0), 0u);
  EXPECT_NE(facts.find("\nbarker,I-3 GRCR,\n"), std::string::npos) << facts;
}

TEST_F(AnalyseTest, CouplerDriverAgreesWithTheInteractiveTable) {
  // The dialogue: display, four pivots, a coupler curve at P1 = (2, 4), the default range of
  // 360 in steps of 10, ENTER at both pauses; the script ends at the graphics prompt.
  const ProgramRun interactive = run("\n0,0\n0,3\n4,0\n1,3\ny\n2,4\n\n\n\n\n");
  const std::string table =
      transcriptAfter(interactive.transcript(), "   THETA      AX      AY      BX      BY");
  std::istringstream lines(table);
  std::string line;
  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    if (line.size() != 72) continue;
    std::vector<double> fields;
    for (int f = 0; f < 9; ++f) {
      const std::string field = line.substr(8 * f, 8);
      char* end = nullptr;
      const double v = std::strtod(field.c_str(), &end);
      fields.push_back(end && *end == '\0' ? v : NAN);  // a field out of the format: skipped
    }
    rows.push_back(fields);
  }
  ASSERT_EQ(rows.size(), 37u) << table;

  const fs::path dir = directory();
  const Result mine = analyse(dir, with(kTurning, {"--p1", "2,4", "--format", "csv"}));
  ASSERT_EQ(mine.status, 0) << mine.err;
  const CsvTable analysed(mine.out);
  ASSERT_EQ(analysed.rows(), 37u);
  const char* names[] = {"driver_deg", "ax", "ay", "bx", "by", "cx", "cy", "px", "py"};
  int compared = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int f = 0; f < 9; ++f) {
      if (std::isnan(rows[i][f]) || analysed.text(i, names[f]).empty()) continue;
      const double v = analysed.number(i, names[f]);
      // The same three decimals, unless the value lies within float rounding of a half
      // thousandth, where either neighbour is right.
      const double thousandths = v * 1000;
      const bool onEdge = std::fabs(thousandths - std::floor(thousandths) - 0.5) < 0.01;
      char mineText[32], theirs[32];
      std::snprintf(mineText, sizeof mineText, "%.3f", v + 0.0);
      std::snprintf(theirs, sizeof theirs, "%.3f", rows[i][f]);
      if (onEdge) {
        EXPECT_NEAR(v, rows[i][f], 0.0011) << "row " << i << " " << names[f];
      } else {
        auto unsigned0 = [](const std::string& t) { return t == "-0.000" ? "0.000" : t; };
        EXPECT_EQ(unsigned0(mineText), unsigned0(theirs)) << "row " << i << " " << names[f];
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 37 * 7);
}

TEST_F(AnalyseTest, ThroughLimitsTracesTheClosedCircuit) {
  const fs::path dir = directory();
  // The crank-rocker's coupler cannot turn fully.
  const Result stopped = analyse(dir, with(kCrankRocker, {"--step", "1"}));
  ASSERT_EQ(stopped.status, 0);
  EXPECT_NE(stopped.err.find("cannot turn counter-clockwise past its limit, 11.810315 deg from its "
                             "first position, where it points at "),
            std::string::npos)
      << stopped.err;
  EXPECT_EQ(CsvTable(stopped.out).rows(), 12u);  // 0 to 11 degrees

  const Result whole = analyse(dir, with(kCrankRocker, {"--step", "0.5", "--through-limits"}));
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(whole.err.empty()) << whole.err;
  const CsvTable rows(whole.out);
  ASSERT_GT(rows.rows(), 100u);
  const std::size_t last = rows.rows() - 1;
  for (const char* name : {"ax", "ay", "bx", "by", "px", "py", "driver_deg"}) {
    EXPECT_NEAR(rows.number(0, name), rows.number(last, name), 1e-9) << name;
  }
  int otherBranch = 0;
  for (const std::string& branch : rows.column("branch")) otherBranch += branch == "-1";
  EXPECT_GT(otherBranch, 50);
  EXPECT_NEAR(rows.number(last, "travel_deg"), 2 * (11.8103148957786 + 19.2346607323615), 1e-9);
}

// A parallelogram driven by its crank (from 90 degrees) lies in line with its ground at crank
// travel 90 and 270, its singular positions: it stays a parallelogram there unless --other-form
// is asked for, and a saved file keeps the choice.
TEST_F(AnalyseTest, AParallelogramKeepsItsFormThroughSingularPositionsUnlessAskedOtherwise) {
  const fs::path dir = directory();
  const std::vector<std::string> parallelogram = {"--a0",   "0,0",  "--a1",     "0,1",      "--b0",
                                                  "4,0",    "--b1", "4,1",      "--driver", "crank",
                                                  "--step", "45",   "--format", "csv"};
  const Result kept = analyse(dir, parallelogram);
  ASSERT_EQ(kept.status, 0) << kept.err;
  const CsvTable rows(kept.out);
  ASSERT_EQ(rows.rows(), 9u);
  for (std::size_t i = 0; i < rows.rows(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.text(i, "branch"), "1");
    const bool singular = i == 2 || i == 6;
    EXPECT_EQ(rows.text(i, "rocker_w").empty(), singular) << rows.text(i, "rocker_w");
    if (!singular) {
      EXPECT_NEAR(rows.number(i, "rocker_w"), 1, 1e-12);  // the rocker turns with the crank
    }
  }

  const Result other = analyse(dir, with(parallelogram, {"--other-form", "--save", "other.json"}));
  ASSERT_EQ(other.status, 0) << other.err;
  const CsvTable otherRows(other.out);
  ASSERT_EQ(otherRows.rows(), 9u);
  EXPECT_EQ(otherRows.text(1, "branch"), "1");
  EXPECT_EQ(otherRows.text(3, "branch"), "-1");  // an antiparallelogram between the two
  EXPECT_GT(std::fabs(otherRows.number(3, "rocker_w") - 1), 0.1);
  EXPECT_EQ(otherRows.text(7, "branch"), "1");  // and a parallelogram again past the second
  EXPECT_NE(readFile(dir / "other.json").find("\"other_form\": true"), std::string::npos);
  const Result reread = analyse(dir, {"other.json", "--format", "csv"});
  ASSERT_EQ(reread.status, 0) << reread.err;
  EXPECT_EQ(reread.out, other.out);
}

// What xmllint says of a file (trailing blanks and line end cut off), with its status.
Result xmllint(const fs::path& dir, const std::string& arguments) {
  const std::string command =
      "cd '" + dir.string() + "' && xmllint " + arguments + " > lint.txt 2>&1";
  Result r;
  r.status = WEXITSTATUS(std::system(command.c_str()));
  r.out = readFile(dir / "lint.txt");
  while (!r.out.empty() && std::isspace(static_cast<unsigned char>(r.out.back()))) r.out.pop_back();
  return r;
}

TEST_F(AnalyseTest, ThePlotIsWellFormedSvgWithItsElementsAndAnAnimation) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const fs::path dir = directory();
  const Result r =
      analyse(dir, with(kCrankRocker, {"--driver", "coupler", "--through-limits", "--step", "0.25",
                                       "--plot", "plot.svg", "--output", "rows.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(xmllint(dir, "--noout plot.svg").status, 0);
  const std::string svg = readFile(dir / "plot.svg");
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  auto count = [&](const std::string& xpath) {
    const Result q = xmllint(dir, "--xpath \"count(" + xpath + ")\" plot.svg");
    return std::atoi(q.out.c_str());
  };
  const char* ns = "*[local-name()='";
  auto element = [&](const std::string& name, const std::string& id) {
    return std::string("//") + ns + name + "'][@id='" + id + "']";
  };
  for (auto [name, id] : {std::pair{"path", "coupler-curve"},
                          {"path", "fixed-centrode"},
                          {"path", "moving-centrode"},
                          {"g", "first-position"},
                          {"g", "limit-positions"},
                          {"g", "axes"},
                          {"g", "legend"},
                          {"g", "animation"}}) {
    EXPECT_EQ(count(element(name, id)), 1) << id;
  }
  EXPECT_EQ(count(element("g", "limit-positions") + "/" + ns + "g']"), 2);
  EXPECT_GE(count(element("g", "axes") + "/" + ns + "line'][@class='tick']"), 8);
  EXPECT_EQ(count(element("g", "legend") + "/" + ns + "text']"), 6);
  // The curves are drawn: many points each.
  for (const char* id : {"coupler-curve", "fixed-centrode", "moving-centrode"}) {
    const Result d =
        xmllint(dir, std::string("--xpath \"string(") + element("path", id) + "/@d)\" plot.svg");
    EXPECT_GT(occurrences(d.out, "L"), 100u) << id;
  }
  // Equal scales: the first position's crank (1, along x), coupler (4) and rocker (3, nearly
  // along y) keep the ratios of their lengths in pixels.
  const std::string points =
      xmllint(dir, std::string("--xpath \"string(") + element("g", "first-position") + "/" + ns +
                       "polyline']/@points)\" plot.svg")
          .out;
  std::vector<std::pair<double, double>> corners;
  for (const std::string& pair : split(points, ' ')) {
    const std::vector<std::string> xy = split(pair, ',');
    if (xy.size() == 2)
      corners.push_back({std::strtod(xy[0].c_str(), nullptr), std::strtod(xy[1].c_str(), nullptr)});
  }
  ASSERT_EQ(corners.size(), 4u) << points;  // A0, A1, B1, B0
  auto pixels = [&](int from, int to) {
    return std::hypot(corners[to].first - corners[from].first,
                      corners[to].second - corners[from].second);
  };
  EXPECT_NEAR(pixels(1, 2) / 4, pixels(0, 1), 0.02);
  EXPECT_NEAR(pixels(2, 3) / 3, pixels(0, 1), 0.02);
  // The animation: each animate element's values and keyTimes agree in number, the keyTimes
  // run from 0 to 1 and rise, and every one repeats.
  const int animations = count(std::string("//") + ns + "animate']");
  EXPECT_EQ(animations, 5);  // crank end x and y, rocker end x and y, coupler triangle
  for (int n = 1; n <= animations; ++n) {
    const std::string at = "(//" + std::string(ns) + "animate'])[" + std::to_string(n) + "]";
    const std::string values = xmllint(dir, "--xpath \"string(" + at + "/@values)\" plot.svg").out;
    const std::string times = xmllint(dir, "--xpath \"string(" + at + "/@keyTimes)\" plot.svg").out;
    const std::string repeat =
        xmllint(dir, "--xpath \"string(" + at + "/@repeatCount)\" plot.svg").out;
    const std::string dur = xmllint(dir, "--xpath \"string(" + at + "/@dur)\" plot.svg").out;
    const std::vector<std::string> v = split(values, ';'), t = split(times, ';');
    EXPECT_EQ(v.size(), t.size());
    EXPECT_GT(v.size(), 100u);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(std::strtod(t.front().c_str(), nullptr), 0.0);
    EXPECT_EQ(std::strtod(t.back().c_str(), nullptr), 1.0);
    for (std::size_t i = 1; i < t.size(); ++i) {
      EXPECT_LT(std::strtod(t[i - 1].c_str(), nullptr), std::strtod(t[i].c_str(), nullptr));
    }
    EXPECT_EQ(repeat, "indefinite");
    EXPECT_GT(std::strtod(dur.c_str(), nullptr), 0.0) << dur;
    // A closed circuit ends its animation where it began.
    EXPECT_EQ(v.front(), v.back()) << n;
  }
}

// The charts: one panel per quantity (|vP| and |aP| only with a coupler point), each with its
// frame, a curve per series and its axis named with its unit; one axis of travel named once;
// the limits passed or stopped before, and the transmission extremes the facts give.
TEST_F(AnalyseTest, TheChartsHaveAPanelPerQuantityAndTheirMarks) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> panels;
    int limits;
  };
  const std::vector<std::string> all = {"angles",       "velocities", "accelerations",
                                        "transmission", "speed",      "acceleration"};
  const std::vector<std::string> noPoint = {"angles", "velocities", "accelerations",
                                            "transmission"};
  const std::vector<Case> cases = {
      // Through both limits of the rocker and back: two limits on the way.
      {with(kCrankRocker, {"--driver", "rocker", "--through-limits", "--step", "0.5"}), all, 2},
      // The coupler stops before its limit: the limit is marked beyond the last position.
      {with(kCrankRocker, {"--step", "1"}), all, 1},
      {with(kTurning, {"--driver", "coupler", "--step", "2"}), noPoint, 0},
  };
  const fs::path dir = directory();
  const char* ns = "*[local-name()='";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[c.arguments.size() - 1]);
    fs::remove(dir / "charts.svg");
    const Result r = analyse(dir, with(c.arguments, {"--charts", "charts.svg", "--output",
                                                     "rows.csv", "--facts", "facts.csv"}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(xmllint(dir, "--noout charts.svg").status, 0);
    auto count = [&](const std::string& xpath) {
      return std::atoi(xmllint(dir, "--xpath \"count(" + xpath + ")\" charts.svg").out.c_str());
    };
    auto text = [&](const std::string& xpath) {
      return xmllint(dir, "--xpath \"string(" + xpath + ")\" charts.svg").out;
    };
    EXPECT_EQ(count(std::string("//") + ns + "g'][starts-with(@id,'panel-')]"),
              static_cast<int>(c.panels.size()));
    for (const std::string& panel : c.panels) {
      const std::string g = std::string("//") + ns + "g'][@id='panel-" + panel + "']";
      EXPECT_EQ(count(g + "//" + ns + "rect'][@id='frame-" + panel + "']"), 1) << panel;
      const int curves = count(g + "//" + ns + "path'][starts-with(@id,'curve-')]");
      EXPECT_EQ(curves,
                panel == "angles" || panel == "velocities" || panel == "accelerations" ? 3 : 1)
          << panel;
      // The y axis's name ends in its unit.
      const std::string names = text("(" + g + "//" + ns + "g'][@id='tick-labels-" + panel + "']/" +
                                     ns + "text'])[last()]");
      EXPECT_NE(names.find(panel == "angles" || panel == "transmission" ? "(deg)"
                           : panel == "velocities"                      ? "(rad/s)"
                           : panel == "accelerations"                   ? "(rad/s²)"
                           : panel == "speed"                           ? "(length/s)"
                                                                        : "(length/s²)"),
                std::string::npos)
          << names;
      EXPECT_GE(count(g + "//" + ns + "line'][@class='tick']"), 6) << panel;
    }
    EXPECT_EQ(count(std::string("//") + ns + "text'][contains(.,'travel (deg)')]"), 1);
    EXPECT_EQ(count(std::string("//") + ns + "g'][@id='limits']/" + ns + "line']"), c.limits);
    // The transmission extremes: as the facts have them, to the two decimals shown.
    const testing::CsvTable facts(readFile(dir / "facts.csv"));
    std::map<std::string, double> fact;
    for (std::size_t row = 0; row < facts.rows(); ++row) {
      fact[facts.text(row, "name")] = facts.number(row, "value");
    }
    const std::string extremes = text(std::string("//") + ns + "g'][@id='transmission-extremes']");
    for (const char* which : {"smallest", "largest"}) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%s %.2f", which,
                    fact[std::string("transmission_") + which]);
      EXPECT_NE(extremes.find(expected), std::string::npos) << expected << " in " << extremes;
    }
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system(("cd '" + dir.string() +
                             "' && rsvg-convert charts.svg -o charts.png 2>/dev/null")
                                .c_str()),
                0);
      EXPECT_GT(fs::file_size(dir / "charts.png"), 10000u);
    }
  }
}

// At a terminal the table fits its width: the columns that matter most, in their compact widths,
// the facts broken at spaces, and a line saying how to get every column; a terminal wide enough
// for all of them, or --columns, gets what it asks for.
TEST_F(AnalyseTest, AtATerminalTheTableFitsItsWidth) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  struct Case {
    int width;
    const char* driver;
    const char* more;
    const char* headings;  // the names' line
    bool note;
  };
  const std::string all =
      "  step        travel        driver branch         crank       coupler        rocker";
  const std::vector<Case> cases = {
      {80, "crank", "",
       "  step      driver       crank     coupler      rocker      transm    w rocker", true},
      {80, "rocker", "",
       "  step      driver       crank     coupler      rocker      transm     w crank", true},
      {100, "coupler", "",
       "  step      driver       crank     coupler      rocker      transm    w rocker", true},
      {400, "crank", "", all.c_str(), false},
      {80, "crank", " --columns all", all.c_str(), false},
      {80, "crank", " --columns rocker_w,step", "     w rocker   step", false},
  };
  const fs::path dir = directory();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + c.driver + c.more);
    std::string arguments;
    for (const std::string& a : kCrankRocker) arguments += " " + a;
    // A terminal of this width: script(1)'s, set by stty, with the program's output in it.
    std::ofstream(dir / "run.sh") << "stty cols " << c.width << " rows 40\n\"$1\" analyse"
                                  << arguments << " --driver " << c.driver << " --step 5 --range 20"
                                  << c.more << "\n";
    const ProgramRun r =
        runShell(dir, "script -qec \"sh run.sh '$1'\" /dev/null < /dev/null > out.txt");
    ASSERT_EQ(r.status, 0) << r.stderrText;
    std::string out = readFile(dir / "out.txt");
    std::erase(out, '\r');
    std::istringstream lines(out);
    std::string line, headings;
    bool note = false, fits = true;
    while (std::getline(lines, line)) {
      if (line.rfind("  step", 0) == 0 || line.rfind("     w rocker", 0) == 0) headings = line;
      note = note || line.rfind("Columns fitted to " + std::to_string(c.width) +
                                    " characters; --columns all shows all of them",
                                0) == 0;
      fits = fits && line.size() <= static_cast<std::size_t>(c.width);
    }
    EXPECT_EQ(headings.substr(0, std::string(c.headings).size()), c.headings) << out;
    EXPECT_EQ(note, c.note) << out;
    if (c.note) {
      EXPECT_EQ(headings, c.headings) << "more than the columns that fit";
      EXPECT_TRUE(fits) << out;
    }
  }
}

// The length unit's name is in the table's unit line and on the axes of the plot and charts.
TEST_F(AnalyseTest, TheLengthUnitIsInTheHeadersAndOnTheAxes) {
  const fs::path dir = directory();
  const Result r = analyse(
      dir, with(kCrankRocker, {"--driver", "crank", "--step", "90", "--unit", "mm", "--format",
                               "table", "--plot", "p.svg", "--charts", "c.svg"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line, units;
  while (std::getline(lines, line)) {
    if (line.rfind("  step", 0) == 0) std::getline(lines, units);
  }
  EXPECT_EQ(occurrences(units, " mm "), 8u) << units;  // AX to PY, CX and CY
  EXPECT_EQ(occurrences(units, " mm/s "), 3u) << units;
  const std::string plot = readFile(dir / "p.svg"), charts = readFile(dir / "c.svg");
  EXPECT_NE(plot.find(">x (mm)</text>"), std::string::npos);
  EXPECT_NE(plot.find(">y (mm)</text>"), std::string::npos);
  EXPECT_NE(charts.find("(mm/s)</text>"), std::string::npos);
  EXPECT_NE(charts.find("(mm/s²)</text>"), std::string::npos);
  EXPECT_EQ(charts.find("length/"), std::string::npos);
}

// In a browser the animation runs: headless Chromium's screenshots of the plot after 0.2 s and
// after 3 s of the page's own time differ.
TEST_F(AnalyseTest, ThePlotMovesInABrowser) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  const fs::path dir = directory();
  const Result r = analyse(dir, with(kTurning, {"--p1", "2,4", "--step", "1", "--plot", "plot.svg",
                                                "--output", "rows.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  auto shot = [&](const std::string& name, int milliseconds) {
    const std::string command =
        "cd '" + dir.string() + "' && timeout 120 chromium --headless=new --no-sandbox " +
        "--disable-gpu --hide-scrollbars --user-data-dir=profile --window-size=820,1000 " +
        "--virtual-time-budget=" + std::to_string(milliseconds) + " --screenshot=" + name +
        " file://" + (dir / "plot.svg").string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(dir / name);
  };
  const std::string early = shot("early.png", 200);
  const std::string late = shot("late.png", 3000);
  ASSERT_FALSE(early.empty());
  ASSERT_FALSE(late.empty());
  EXPECT_TRUE(early != late) << "the two pictures are the same";
}

}  // namespace
}  // namespace torvek::testing
