// The charts' direction curves (analyse --charts): a direction kept in (-180, 180] jumps by a
// turn where it wraps round, and its curve is broken there, and only there, so that no line is
// drawn across the panel and no real change is left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "reports/report_writers.h"

namespace torvek::reports {
namespace {

using analysis::Driver;
using analysis::Linkage;
using analysis::Position;

// The pieces of a path's "d" (absolute moves "M", then relative moves "l" to a tenth of a
// pixel): each piece as its points in pixels.
std::vector<std::vector<std::pair<double, double>>> pieces(const std::string& d) {
  std::vector<std::vector<std::pair<double, double>>> out;
  std::istringstream in(d);
  char c = 0;
  double x = 0, y = 0;
  while (in >> c) {
    if (c == 'M') {
      char comma = 0;
      in >> x >> comma >> y;
      out.push_back({{x, y}});
    } else if (c == 'h') {
      double dx = 0;  // a dot
      in >> dx;
    } else if (c == 'l') {
      double dx = 0, dy = 0;
      char comma = 0;
      while (in >> dx >> comma >> dy) {
        x += dx;
        y += dy;
        out.back().push_back({x, y});
        if (in.peek() != ' ') break;
      }
      in.clear();
    }
  }
  return out;
}

std::string pathOf(const std::string& svg, const std::string& column) {
  const std::size_t at = svg.find("<path id=\"curve-" + column + "\"");
  if (at == std::string::npos) return "";
  const std::size_t from = svg.find(" d=\"", at) + 4;
  return svg.substr(from, svg.find('"', from) - from);
}

TEST(ChartsWriter, ADirectionsCurveIsBrokenWhereItWrapsRoundAndNowhereElse) {
  struct Case {
    const char* what;
    Linkage linkage;
    Driver driver;
    double step;
  };
  const Case cases[] = {
      {"crank-rocker by its crank", {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}}, Driver::Crank, 10},
      {"crank-rocker backwards in odd steps",
       {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}},
       Driver::Crank,
       -7},
      // Steps near the threshold either way: a real change of 130 degrees is drawn, a wrap of
      // 230 is broken.
      {"crank-rocker in steps of 130",
       {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}},
       Driver::Crank,
       130},
      {"crank-rocker in steps of 50", {{0, 0}, {1, 0}, {4, 0}, {3, 3}, {2, 2}}, Driver::Crank, 50},
      {"double crank by the coupler", {{0, 0}, {-3, 2}, {1, 0}, {3, 3}, {0, 3}}, Driver::Crank, 5},
  };
  int wrapsSeen = 0, unbrokenSeen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    analysis::Motion m;
    m.driver = c.driver;
    m.stepDegrees = c.step;
    m.speed = 1e4;  // rates that change by more than 180 between rows, and are still unbroken
    ASSERT_FALSE(analysis::assemblyProblem(c.linkage, m.driver));
    const AnalysisReport report{c.linkage, m, analysis::linkageFacts(c.linkage, m)};
    std::ostringstream svg;
    std::vector<Position> positions;
    auto writer = makeChartsWriter(svg);
    writer->begin(report);
    writer->end(analysis::analyseMotion(c.linkage, report.facts, m, [&](const Position& p) {
      positions.push_back(p);
      writer->position(p);
    }));
    ASSERT_GE(positions.size(), 3u);
    struct Series {
      const char* column;
      double Position::*value;
      bool direction;
    };
    for (const Series s : {Series{"crank_deg", &Position::crankAngle, true},
                           Series{"coupler_deg", &Position::couplerAngle, true},
                           Series{"rocker_deg", &Position::rockerAngle, true},
                           Series{"coupler_w", &Position::couplerVelocity, false}}) {
      SCOPED_TRACE(s.column);
      int wraps = 0;
      for (std::size_t i = 1; i < positions.size(); ++i) {
        wraps += s.direction && std::fabs(positions[i].*s.value - positions[i - 1].*s.value) > 180;
      }
      const auto drawn = pieces(pathOf(svg.str(), s.column));
      ASSERT_EQ(drawn.size(), static_cast<std::size_t>(wraps + 1)) << pathOf(svg.str(), s.column);
      (wraps ? wrapsSeen : unbrokenSeen) += 1;
    }
  }
  // The table holds curves that wrap and curves that do not.
  EXPECT_GE(wrapsSeen, 2);
  EXPECT_GE(unbrokenSeen, 1);
}

}  // namespace
}  // namespace torvek::reports
