// The list of facts: one row per fact of every kind of linkage and motion, each with a name of
// its own (the module's dict and the facts file are keyed by it), a unit the facts file names
// and a meaning.
#include "reports/fact_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace torvek::reports {
namespace {

TEST(FactList, EveryFactHasANameOfItsOwnAUnitAndAMeaning) {
  struct Case {
    const char* what;
    Linkage linkage;
    Driver driver;
    bool throughLimits;
    const char* hasFact;  // a fact of this kind of linkage and motion
  };
  for (const Case& c : {
           Case{"crank-rocker",
                {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}},
                Driver::Crank,
                false,
                "rocker_extreme_2_py"},
           Case{"stopped at a limit",
                {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}},
                Driver::Rocker,
                false,
                "stopped_at_limit"},
           Case{"parallelogram",
                {{0, 0}, {0, 1}, {3, 0}, {3, 1}, {1.5, 1}},
                Driver::Crank,
                false,
                "singular_2_how"},
           Case{"non-Grashof through limits",
                {{0, 0}, {2.5, 1}, {3, 0}, {4, 2.2}, {3, 2}},
                Driver::Crank,
                true,
                "limit_clockwise_how"},
       }) {
    Motion m;
    m.driver = c.driver;
    m.stepDegrees = 5;
    m.throughLimits = c.throughLimits;
    AnalysisReport report{c.linkage, m, linkageFacts(c.linkage, m)};
    const Summary s = analyseMotion(c.linkage, report.facts, m, [](const Position&) {});
    std::set<std::string> names;
    for (const Fact& f : factList(report, s)) {
      EXPECT_TRUE(names.insert(f.name).second) << c.what << ": " << f.name << " twice";
      EXPECT_TRUE(std::string(f.unit).empty() || std::string(f.unit) == "deg" ||
                  std::string(f.unit) == "length")
          << c.what << ": " << f.name << " in " << f.unit;
      EXPECT_FALSE(f.meaning.empty()) << c.what << ": " << f.name;
      EXPECT_FALSE(f.value.empty()) << c.what << ": " << f.name;
    }
    EXPECT_EQ(names.count(c.hasFact), 1u) << c.what;
    EXPECT_EQ(names.count("driver") + names.count("positions"), 2u) << c.what;
  }
}

}  // namespace
}  // namespace torvek::reports
