// The output plan of each mode, apart from the runs: which option becomes which output and of
// what kind (a file written line by line, a whole file, a folder), which files read are listed as
// inputs so that no output takes their place, and what the kinds then mean for a file already
// there (a whole file replaced only when complete, keeping its mode).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/analyse_command.h"
#include "app/synthesise_command.h"
#include "control/options.h"
#include "options/analyse_options.h"
#include "options/synthesise_options.h"
#include "platform/output_files.h"

namespace torvek {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

const char* kindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::File:
      return "lines";
    case OutputKind::Folder:
      return "folder";
    case OutputKind::WholeFile:
      return "whole";
  }
  return "?";
}

// The plan as lines: "in OPTION PATH" for an input, "out OPTION PATH KIND" for an output.
std::vector<std::string> described(const OutputPlan& plan) {
  std::vector<std::string> lines;
  for (const OutputRequest& r : plan.inputs) lines.push_back("in " + r.option + " " + r.path);
  for (const OutputRequest& r : plan.outputs) {
    lines.push_back("out " + r.option + " " + r.path + " " + kindName(r.kind));
  }
  return lines;
}

// Each mode's plan from its command line, as the mode makes it.
OutputPlan interactivePlan(const Arguments& a) {
  return outputPlan(parseOptions(a));
}
OutputPlan analysePlan(const Arguments& a) {
  return app::outputPlan(options::parseAnalyseOptions(a));
}
OutputPlan synthesisePlan(const Arguments& a) {
  return app::outputPlan(options::parseSynthesiseOptions(a));
}

using PlanOf = std::function<OutputPlan(const Arguments&)>;

const Arguments kLengths = {"--lengths", "4,1,3.5,3"};
const Arguments kPoses = {"motion", "--pose",     "0,0,0",  "--pose",    "1,0.4,15",
                          "--pose", "1.8,0.5,35", "--pose", "2.5,0.2,60"};

Arguments with(Arguments a, const Arguments& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A fresh working directory per test, holding the files the command lines name as inputs.
class OutputPlans : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    root_ = fs::temp_directory_path() / ("torvek-plan-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
    std::ofstream("k.keys") << "Q\n";
    std::ofstream("l.json") << R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 3],
        "b0": [4, 0], "b1": [1, 3]}})";
    std::ofstream("poses.csv") << "0,0,0\n1,0.4,15\n1.8,0.5,35\n";
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

 private:
  fs::path root_, previous_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(OutputPlans, EveryOptionBecomesItsOutputOfItsKindAndEveryFileReadAnInput) {
  struct Case {
    const char* what;
    PlanOf plan;
    Arguments arguments;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"the interactive program, nothing asked", interactivePlan, {}, {}},
      {"the interactive program, every output",
       interactivePlan,
       {"--headless", "--keys", "k.keys", "--linkage", "l.json", "--snapshots", "shots",
        "--transcript", "t.txt", "--csv", "t.csv", "--pictures", "pictures", "--record", "r.keys"},
       {"in --keys k.keys", "in --linkage l.json", "out --snapshots shots folder",
        "out --transcript t.txt lines", "out --csv t.csv lines", "out --pictures pictures folder",
        "out --record r.keys lines"}},
      {"analyse to standard output", analysePlan, kLengths, {"out standard output - lines"}},
      {"analyse, every output",
       analysePlan,
       with(kLengths, {"--output", "rows.csv", "--plot", "p.svg", "--facts", "f.csv", "--charts",
                       "c.svg", "--dxf", "d.dxf", "--save", "s.json"}),
       {"out --output rows.csv lines", "out --plot p.svg whole", "out --facts f.csv lines",
        "out --charts c.svg whole", "out --dxf d.dxf whole", "out --save s.json whole"}},
      {"analyse of a linkage file",
       analysePlan,
       {"l.json", "--output", "rows.csv"},
       {"in the linkage file l.json", "out --output rows.csv lines"}},
      {"synthesise to standard output", synthesisePlan, kPoses, {"out standard output - lines"}},
      {"synthesise, every output, the drawings beside the linkage files",
       synthesisePlan,
       with(kPoses, {"--output", "o.json", "--plot", "p.svg", "--plot-all", "a.svg", "--curves",
                     "c.csv", "--save-dir", "designs", "--dxf", "d.dxf", "--dxf-all", "designs"}),
       {"out --output o.json whole", "out --plot p.svg whole", "out --plot-all a.svg whole",
        "out --curves c.csv whole", "out --save-dir designs folder", "out --dxf d.dxf whole"}},
      {"synthesise, the drawings in a folder of their own",
       synthesisePlan,
       with(kPoses, {"--save-dir", "designs", "--dxf-all", "drawings"}),
       {"out standard output - lines", "out --save-dir designs folder",
        "out --dxf-all drawings folder"}},
      {"synthesise from a file of poses",
       synthesisePlan,
       {"motion", "--poses", "poses.csv", "--output", "o.csv"},
       {"in --poses poses.csv", "out --output o.csv whole"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      EXPECT_EQ(described(c.plan(c.arguments)), c.expected);
    } catch (const options::OptionError& e) {
      ADD_FAILURE() << e.message;
    } catch (const OptionsError& e) {
      ADD_FAILURE() << e.message;
    }
  }
}

// The plan's inputs keep every output off the files the run reads, however the output is named.
TEST_F(OutputPlans, NoOutputMayTakeTheFileARunReads) {
  struct Case {
    PlanOf plan;
    Arguments arguments;
  };
  const std::vector<Case> cases = {
      {interactivePlan, {"--headless", "--keys", "k.keys", "--transcript", "./k.keys"}},
      {interactivePlan, {"--headless", "--linkage", "l.json", "--csv", "l.json"}},
      {analysePlan, {"l.json", "--save", "./l.json"}},
      {analysePlan, {"l.json", "--output", "l.json"}},
      {synthesisePlan, {"motion", "--poses", "poses.csv", "--plot", "poses.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const std::string before = slurp("l.json") + slurp("k.keys") + slurp("poses.csv");
    try {
      Outputs::open(c.plan(c.arguments));
      ADD_FAILURE() << "an output was let take an input";
    } catch (const OutputError& e) {
      EXPECT_EQ(e.status, 64) << e.message;
    }
    EXPECT_EQ(slurp("l.json") + slurp("k.keys") + slurp("poses.csv"), before);
  }
}

// Every whole file of every plan, over a file already there of mode 0640: the old file stays as
// it was until the new one is complete, a run abandoned keeps it, and the new one keeps its mode.
TEST_F(OutputPlans, AWholeFileOfAPlanReplacesAFileOnlyWhenCompleteKeepingItsMode) {
  const std::vector<std::pair<PlanOf, Arguments>> plans = {
      {analysePlan, with(kLengths, {"--plot", "p.svg", "--charts", "c.svg", "--dxf", "d.dxf",
                                    "--save", "s.json"})},
      {synthesisePlan, with(kPoses, {"--output", "o.json", "--plot", "p.svg", "--plot-all", "a.svg",
                                     "--curves", "c.csv", "--dxf", "d.dxf"})},
  };
  int wholeFiles = 0;
  for (const auto& [planOf, arguments] : plans) {
    OutputPlan plan = planOf(arguments);
    // The rows of analyse go to standard output, line by line; the rest are whole files.
    std::erase_if(plan.outputs,
                  [](const OutputRequest& r) { return r.kind != OutputKind::WholeFile; });
    for (const bool completed : {false, true}) {
      for (const OutputRequest& r : plan.outputs) {
        std::ofstream(r.path) << "the old file\n";
        fs::permissions(r.path, fs::perms(0640));
      }
      Outputs outputs = Outputs::open(plan);
      for (const OutputRequest& r : plan.outputs) {
        SCOPED_TRACE(r.option);
        outputs.file(r.option)->write("the new file\n");
        outputs.file(r.option)->flush();
        EXPECT_EQ(slurp(r.path), "the old file\n");
      }
      if (completed) {
        outputs.close();
      } else {
        outputs.flushWholeLines();
      }
      for (const OutputRequest& r : plan.outputs) {
        SCOPED_TRACE(r.option + (completed ? ", completed" : ", abandoned"));
        wholeFiles += completed;
        EXPECT_EQ(slurp(r.path), completed ? "the new file\n" : "the old file\n");
        EXPECT_EQ(static_cast<int>(fs::status(r.path).permissions() & fs::perms::mask), 0640);
      }
      // Nothing is left beside them: no hidden part of a file.
      int entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++entries;
      EXPECT_EQ(entries, 3 + static_cast<int>(plan.outputs.size()));
    }
    for (const OutputRequest& r : plan.outputs) fs::remove(r.path);
  }
  EXPECT_EQ(wholeFiles, 9);
}

// A file written line by line (the rows, the facts, a transcript) keeps what was written up to
// its last whole line when the run is cut off.
TEST_F(OutputPlans, AFileOfLinesCutOffKeepsItsWholeLines) {
  const std::vector<std::pair<PlanOf, Arguments>> plans = {
      {analysePlan, with(kLengths, {"--output", "rows.csv", "--facts", "f.csv"})},
      {interactivePlan, {"--keys", "k.keys", "--transcript", "t.txt", "--csv", "t.csv"}},
  };
  for (const auto& [planOf, arguments] : plans) {
    OutputPlan plan;
    try {
      plan = planOf(arguments);
    } catch (const OptionsError& e) {
      FAIL() << e.message;
    } catch (const options::OptionError& e) {
      FAIL() << e.message;
    }
    Outputs outputs = Outputs::open(plan);
    for (const OutputRequest& r : plan.outputs) {
      SCOPED_TRACE(r.option);
      ASSERT_EQ(r.kind, OutputKind::File);
      outputs.file(r.option)->write("a whole line\nhalf a li");
    }
    outputs.flushWholeLines();
    for (const OutputRequest& r : plan.outputs) {
      SCOPED_TRACE(r.option);
      EXPECT_EQ(slurp(r.path), "a whole line\n");
    }
  }
}

}  // namespace
}  // namespace torvek
