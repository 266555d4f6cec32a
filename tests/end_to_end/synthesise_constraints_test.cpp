// `torvek synthesise` held to constraints: each one keeps some designs and leaves out others,
// which --keep-defective shows marked with the constraint they break; bad values are refused
// with status 64; a design that passes a dead point between targets is named so, and a task
// without a design leaves --curves as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/csv_reader.h"
#include "support/run_program.h"
#include "support/sanitizers.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;
using ProgramRun = Run;

const std::vector<std::string> kThreePoses = {"motion",   "--pose", "0,0,0",   "--pose",
                                              "1,0.5,20", "--pose", "2,0.6,45"};
// Two poses: a ring of designs found without regard to the constraints, so that some keep each
// one and some break it.
const std::vector<std::string> kTwoPoses = {"motion", "--pose", "0,0,0", "--pose", "1,0.5,40"};
// Three poses whose first designs are double-cranks.
const std::vector<std::string> kNewcomersPoses = {"motion", "--pose", "0,0,0", "--pose",
                                                  "2,1,30", "--pose", "3,3,70"};
// Five poses whose one design passes a dead point between the third and the fourth.
const std::vector<std::string> kFivePoses = {"motion",  "--pose", "0,0,0",  "--pose",
                                             "2,1,30",  "--pose", "3,3,70", "--pose",
                                             "4,4,100", "--pose", "5,4,130"};
// The path search runs to its ceiling here (--keep 1000): a second's designs, some ten times
// slower under the sanitizers.
#ifdef TORVEK_TEST_ASAN
constexpr const char* kPathSeconds = "10";
#else
constexpr const char* kPathSeconds = "1";
#endif
const std::vector<std::string> kPath = {"path",    "--point", "0,0",       "--point", "1,0.6",
                                        "--point", "2,0.9",   "--point",   "3,0.6",   "--point",
                                        "4,0",     "--time",  kPathSeconds};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class SynthesiseConstraints : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshDirectory("synthesise-constraints"); }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  ProgramRun run(const std::vector<std::string>& arguments) {
    return runArguments(dir_, with({"synthesise"}, arguments));
  }
  CsvTable designs(const std::vector<std::string>& arguments) {
    const ProgramRun r = run(with(arguments, {"--format", "csv", "--output", "d.csv"}));
    EXPECT_EQ(r.status, 0) << r.stderrText;
    return CsvTable(r.status == 0 ? readFile(dir_ / "d.csv") : std::string("rank\n"));
  }
  fs::path dir_;
};

double lengthOf(const CsvTable& t, std::size_t i, const char* name) {
  return t.number(i, name);
}

std::vector<double> lengths(const CsvTable& t, std::size_t i) {
  return {lengthOf(t, i, "ground"), lengthOf(t, i, "crank"), lengthOf(t, i, "coupler"),
          lengthOf(t, i, "rocker")};
}

bool inRegion(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// The coupler point in the coupler's frame: A1 the origin, x along A1B1.
std::pair<double, double> couplerFrame(const CsvTable& t, std::size_t i) {
  const double ax = t.number(i, "a1x"), ay = t.number(i, "a1y");
  const double dx = t.number(i, "b1x") - ax, dy = t.number(i, "b1y") - ay;
  const double l = std::hypot(dx, dy);
  const double px = t.number(i, "p1x") - ax, py = t.number(i, "p1y") - ay;
  return {(px * dx + py * dy) / l, (-px * dy + py * dx) / l};
}

struct Case {
  const char* name;
  std::vector<std::string> task, constraint;
  const char* broken;  // the words of the mark, after "outside the constraints ("
  std::function<bool(const CsvTable&, std::size_t)> keeps;
};

std::vector<Case> cases() {
  return {
      {"a crank",
       kTwoPoses,
       {"--type", "crank"},
       "the driver does not turn fully",
       [](const CsvTable& t, std::size_t i) { return t.text(i, "turns_fully") == "yes"; }},
      // No design of two poses is a crank-rocker: this one is searched for (below).
      {"a crank-rocker",
       kThreePoses,
       {"--type", "crank-rocker"},
       "not a crank-rocker",
       [](const CsvTable& t, std::size_t i) {
         // Grashof, its driver the shortest link (the ground longer).
         std::vector<double> l = lengths(t, i);
         const double driver = t.text(i, "driver") == "crank" ? l[1] : l[3], ground = l[0];
         std::sort(l.begin(), l.end());
         return l[0] + l[3] <= l[1] + l[2] && driver == l[0] && ground > l[0];
       }},
      {"a double-crank",
       kTwoPoses,
       {"--type", "double-crank"},
       "not a double-crank",
       [](const CsvTable& t, std::size_t i) { return t.text(i, "grashof") == "double-crank"; }},
      {"a transmission angle",
       kTwoPoses,
       {"--min-transmission", "40"},
       "transmission angle ",
       [](const CsvTable& t, std::size_t i) { return t.number(i, "smallest_transmission") >= 40; }},
      {"a range of lengths",
       kTwoPoses,
       {"--length-range", "0.5,3"},
       "a link of ",
       [](const CsvTable& t, std::size_t i) {
         const std::vector<double> l = lengths(t, i);
         return *std::min_element(l.begin(), l.end()) >= 0.5 &&
                *std::max_element(l.begin(), l.end()) <= 3;
       }},
      {"a link ratio",
       kTwoPoses,
       {"--max-ratio", "4"},
       "link ratio ",
       [](const CsvTable& t, std::size_t i) {
         const std::vector<double> l = lengths(t, i);
         return *std::max_element(l.begin(), l.end()) <= 4 * *std::min_element(l.begin(), l.end());
       }},
      {"a region of the fixed pivots",
       kTwoPoses,
       {"--fixed-region", "-1,-3,3,1"},
       "a fixed pivot outside the fixed region",
       [](const CsvTable& t, std::size_t i) {
         return inRegion(t.number(i, "a0x"), t.number(i, "a0y"), -1, -3, 3, 1) &&
                inRegion(t.number(i, "b0x"), t.number(i, "b0y"), -1, -3, 3, 1);
       }},
      {"a region of the coupler point",
       kPath,
       {"--coupler-region", "-100,0,100,100"},
       "the coupler point outside the coupler region",
       [](const CsvTable& t, std::size_t i) { return couplerFrame(t, i).second >= 0; }},
  };
}

// Every constraint: the designs shown keep it, some designs break it, and --keep-defective
// shows those marked with its words, the designs without it unchanged in number.
TEST_F(SynthesiseConstraints, EachConstraintKeepsSomeDesignsAndMarksTheOthers) {
  for (const Case& c : cases()) {
    if (c.task == kThreePoses) continue;  // searched toward the constraint: nothing to mark
    SCOPED_TRACE(c.name);
    const std::vector<std::string> every = {"--keep", "1000", "--keep-defective"};
    const std::vector<std::string> seeded = {"--seed", "3", "--threads", "1"};
    const bool path = c.task.front() == "path";
    const std::vector<std::string> task = path ? with(c.task, seeded) : c.task;
    const CsvTable marked = designs(with(with(task, c.constraint), every));
    std::size_t kept = 0, broken = 0;
    for (std::size_t i = 0; i < marked.rows(); ++i) {
      const std::string& defect = marked.text(i, "defect");
      if (defect.empty()) {
        ++kept;
        EXPECT_TRUE(c.keeps(marked, i)) << "design " << i + 1 << " is shown unmarked";
      } else if (defect.rfind("outside the constraints (", 0) == 0) {
        ++broken;
        EXPECT_EQ(defect.find(c.broken), std::string("outside the constraints (").size()) << defect;
        if (std::string(c.broken) != "transmission angle ") {
          EXPECT_FALSE(c.keeps(marked, i));
        }
      }
    }
    EXPECT_GT(kept, 0u);
    EXPECT_GT(broken, 0u);
    if (!path) {
      // Marking leaves out nothing: the task's designs are the same ones.
      EXPECT_EQ(marked.rows(), designs(with(task, every)).rows());
    }
    if (path) continue;  // a search of a given time finds more or fewer each run
    const CsvTable shown = designs(with(with(task, c.constraint), {"--keep", "1000"}));
    EXPECT_EQ(shown.rows(), kept);
  }
}

// Three poses: the search aims at the constraints, so every design it shows keeps them, and
// the newcomer's poses give crank-rockers with a good transmission angle when asked.
TEST_F(SynthesiseConstraints, ThreePosesAreSearchedTowardTheConstraints) {
  for (const Case& c : cases()) {
    if (c.task.front() != "motion") continue;
    SCOPED_TRACE(c.name);
    const CsvTable shown = designs(with(with(kThreePoses, c.constraint), {"--keep", "1000"}));
    EXPECT_GT(shown.rows(), 0u);
    for (std::size_t i = 0; i < shown.rows(); ++i) {
      EXPECT_EQ(shown.text(i, "defect"), "");
      EXPECT_TRUE(c.keeps(shown, i)) << "design " << i + 1;
    }
  }
  const CsvTable asked =
      designs(with(kNewcomersPoses, {"--type", "crank-rocker", "--min-transmission", "30"}));
  ASSERT_GT(asked.rows(), 0u);
  EXPECT_GE(asked.number(0, "smallest_transmission"), 30);
  EXPECT_EQ(asked.text(0, "grashof"), "crank-rocker");
}

TEST_F(SynthesiseConstraints, BadValuesAreRefusedInTheTablesWords) {
  struct Refusal {
    std::vector<std::string> options;
    std::string message;
  };
  const Refusal refusals[] = {
      {{"--min-transmission", "95"}, "--min-transmission wants a number from 0 to 90, not \"95\""},
      {{"--min-transmission", "-1"}, "--min-transmission wants a number from 0 to 90, not \"-1\""},
      {{"--max-ratio", "0.5"}, "--max-ratio wants a number of at least 1, not \"0.5\""},
      {{"--length-range", "3,1"}, "--length-range wants MIN,MAX with 0 <= MIN <= MAX, not \"3,1\""},
      {{"--length-range", "-1,2"},
       "--length-range wants MIN,MAX with 0 <= MIN <= MAX, not \"-1,2\""},
      {{"--fixed-region", "1,0,0,1"},
       "--fixed-region wants the corners X0,Y0,X1,Y1 with X0 <= X1 and Y0 <= Y1, not "
       "\"1,0,0,1\""},
      {{"--fixed-region", "0,1,1,0"},
       "--fixed-region wants the corners X0,Y0,X1,Y1 with X0 <= X1 and Y0 <= Y1, not "
       "\"0,1,1,0\""},
      {{"--type", "rocker"},
       "--type wants crank-rocker, double-crank, crank or any, not \"rocker\""},
      {{"--coupler-region", "0,0,1,1"}, "--coupler-region is not an option of the motion task"},
  };
  for (const Refusal& r : refusals) {
    const ProgramRun got = run(with(kThreePoses, r.options));
    EXPECT_EQ(got.status, 64) << r.message;
    EXPECT_EQ(got.stderrText, "torvek synthesise: " + r.message + "\n");
  }
}

// The five poses' one design passes a dead point between targets 3 and 4: no design is left
// (65, the --curves file as it was), and --keep-defective shows it named so.
TEST_F(SynthesiseConstraints, ADeadPointBetweenTargetsIsADefectAndCurvesStayAsTheyWere) {
  std::ofstream(dir_ / "c.csv") << "OLD\n";
  const ProgramRun none = run(with(kFivePoses, {"--curves", "c.csv", "--output", "d.csv"}));
  EXPECT_EQ(none.status, 65) << none.stderrText;
  EXPECT_NE(none.stderrText.find("1 design tried, 1 with a defect"), std::string::npos)
      << none.stderrText;
  EXPECT_EQ(readFile(dir_ / "c.csv"), "OLD\n");
  EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
  const CsvTable shown = designs(with(kFivePoses, {"--keep-defective"}));
  ASSERT_EQ(shown.rows(), 1u);
  EXPECT_EQ(shown.text(0, "defect"), "dead point defect (between targets 3 and 4)");
  EXPECT_LT(shown.number(0, "smallest_transmission"), 1e-6);
}

// A constraint no design keeps: status 65, and the message says why.
TEST_F(SynthesiseConstraints, NoDesignWithinTheConstraintsIsStatus65) {
  const ProgramRun r = run(with(kThreePoses, {"--length-range", "100,200", "--output", "d.csv"}));
  EXPECT_EQ(r.status, 65);
  EXPECT_NE(r.stderrText.find("with a defect or outside the constraints (--keep-defective shows "
                              "them)"),
            std::string::npos)
      << r.stderrText;
}

}  // namespace
}  // namespace torvek::testing
