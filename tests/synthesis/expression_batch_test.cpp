// The expression asked in batches: in this process and through its helper process, and the
// function task asking its function in batches with the same result as one x at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "synthesis/expression.h"
#include "synthesis/synthesis.h"

using namespace torvek::synthesis;

namespace {

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<double> ask(const BatchFunction& f, const std::vector<double>& xs) {
  std::vector<double> ys(xs.size(), -12345);
  f(xs, ys);
  return ys;
}

// Everything a design report takes from the result, as text with every number's bits.
std::string describe(const FunctionResult& r) {
  std::string text = r.method + "|";
  auto add = [&](double v) {
    char bits[32];
    std::snprintf(bits, sizeof bits, "%a,", v);
    text += bits;
  };
  for (const AnglePair& p : r.pairs) {
    add(p.inputDegrees);
    add(p.outputDegrees);
  }
  add(r.k1);
  add(r.k2);
  add(r.k3);
  for (const Candidate& c : r.candidates) {
    text += c.defect + "|" + c.origin + "|";
    add(c.error);
    add(c.linkage.a1.x);
    add(c.linkage.b1.y);
  }
  for (const FunctionResult::Sample& s : r.structuralError) {
    for (double v : {s.x, s.inputDegrees, s.wantedDegrees, s.actualDegrees, s.errorDegrees}) {
      add(v);
    }
  }
  add(r.largestStructuralError);
  return text;
}

std::string outcome(const FunctionTask& task) {
  try {
    return describe(synthesiseFunction(task));
  } catch (const TaskError& e) {
    return "refused: " + e.message;
  }
}

}  // namespace

TEST(ExpressionBatch, TheHelperAnswersEveryBatchAsThisProcessDoes) {
  // 10,007 values cross the helper's largest batch more than once; some are where the
  // expressions are undefined or infinite (NaN and infinity both come back as they are).
  std::vector<double> xs;
  for (int i = 0; i < 10007; ++i) xs.push_back(-3 + 7.0 * i / 10006);
  xs[17] = 0;
  xs[4096] = 2;
  for (const char* text : {"log10(x)", "sqrt(x) + x^1.5", "sin(x)/x", "1/(x-2)", "x"}) {
    const BatchFunction here = compileExpression(text);
    const BatchFunction apart = compileExpressionApart(text);
    const std::vector<double> want = ask(here, xs);
    const std::vector<double> got = ask(apart, xs);
    int nans = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      ASSERT_TRUE(sameBits(got[i], want[i])) << text << " at x = " << xs[i];
      nans += std::isnan(got[i]);
    }
    if (std::string(text) == "log10(x)") {
      EXPECT_GT(nans, 4000);
    }
    if (std::string(text) == "x") {
      EXPECT_EQ(got, xs);
    }
    // Batches of other sizes after it, the empty one among them, each in its own order.
    const std::vector<double> three = {2.5, -1, 7};
    EXPECT_TRUE(ask(apart, {}).empty());
    const std::vector<double> again = ask(apart, three);
    for (std::size_t i = 0; i < three.size(); ++i) {
      EXPECT_TRUE(sameBits(again[i], ask(here, {three[i]})[0])) << text << " at " << three[i];
    }
  }
}

TEST(ExpressionBatch, TheFunctionTaskAsksInBatchesForTheSameResult) {
  struct Case {
    const char* expression;
    double x0, x1, inputStart, inputRange, outputStart, outputRange;
    int points;
  };
  const std::vector<Case> cases = {
      {"log10(x)", 1, 10, 300, 60, 0, 90, 3},
      {"sqrt(x)", 0, 4, 10, 90, 20, 60, 3},
      {"x^1.5", 1, 3, 45, 120, 30, 80, 5},
      {"x^3 - x", -2, 2, 20, 150, 200, 100, 5},
      {"sin(x)/x", 0.5, 3, 0, 90, 180, 90, 4},
      {"sqrt((x-2)^2 - 0.25)", 1, 4, 0, 60, 0, 90, 3},  // undefined inside the range
      {"1/(x-0.5)", 0, 1, 0, 60, 0, 90, 3},             // infinite inside it
  };
  int measured = 0;
  for (const Case& c : cases) {
    FunctionTask task;
    task.x0 = c.x0;
    task.x1 = c.x1;
    task.inputStart = c.inputStart;
    task.inputRange = c.inputRange;
    task.outputStart = c.outputStart;
    task.outputRange = c.outputRange;
    task.points = c.points;
    const BatchFunction compiled = compileExpression(c.expression);
    // One x at a time, as a task without a batch form is asked.
    FunctionTask single = task;
    single.function = [&](double x) { return ask(compiled, {x})[0]; };
    // In batches, counting them.
    std::vector<std::size_t> sizes;
    FunctionTask batched = task;
    batched.batch = [&](std::span<const double> xs, std::span<double> ys) {
      sizes.push_back(xs.size());
      compiled(xs, ys);
    };
    const std::string one = outcome(single);
    EXPECT_EQ(outcome(batched), one) << c.expression;
    FunctionTask apart = task;
    apart.batch = compileExpressionApart(c.expression);
    EXPECT_EQ(outcome(apart), one) << c.expression;
    // One batch: the grid, both ends, the Chebyshev points and Chebyshev's three (the start
    // search's); the structural error's samples fall on the grid and are not asked again.
    const std::vector<std::size_t> wanted = {1003 + static_cast<std::size_t>(c.points) + 3};
    if (one.rfind("refused", 0) == 0) {
      EXPECT_EQ(sizes, wanted) << c.expression;
      continue;
    }
    sizes.clear();
    const FunctionResult r = synthesiseFunction(batched);
    ASSERT_EQ(r.candidates.size(), 1u) << c.expression;
    measured += r.structuralError.size() == 201;
    EXPECT_EQ(sizes, wanted) << c.expression;
  }
  EXPECT_GE(measured, 3);
  // A refusal names the grid's first x where the function is undefined.
  FunctionTask hole;
  hole.x0 = 1;
  hole.x1 = 4;
  hole.inputRange = 60;
  hole.outputRange = 90;
  hole.batch = compileExpressionApart("sqrt((x-2)^2 - 0.25)");
  EXPECT_EQ(outcome(hole),
            "refused: the function is not defined over the range: at x = 1.501000 it is undefined");
}

// A refusal quotes the expression's start only, and the parser's length limit is named as such,
// in this process and through the helper.
TEST(ExpressionBatch, ALongExpressionIsRefusedAsTooLongAndQuotedShort) {
  struct Case {
    std::string text;
    const char* says;
  };
  std::string sum = "x";
  while (sum.size() < 20000) sum += "+0";
  std::string unclosed;
  while (unclosed.size() < 19000) unclosed += "x+";
  const std::vector<Case> cases = {
      {sum, "is too long: 20001 characters, at most 19999"},
      {std::string(120000, 'x'), "is too long: 120000 characters"},
      {unclosed, "does not parse: Unexpected end of expression at position 19001"},
  };
  for (const auto& compile : {compileExpression, compileExpressionApart}) {
    for (const Case& c : cases) {
      std::string message;
      try {
        compile(c.text);
      } catch (const TaskError& e) {
        message = e.message;
      }
      EXPECT_NE(message.find(c.says), std::string::npos) << message.substr(0, 300);
      EXPECT_NE(message.find("\"" + c.text.substr(0, 20)), std::string::npos)
          << message.substr(0, 300);
      EXPECT_LT(message.size(), 200u) << message.substr(0, 300);
    }
  }
  // Just under the limit, the expression is taken.
  std::string longest = "x";
  while (longest.size() < 19999) longest += "+0";
  EXPECT_EQ(ask(compileExpressionApart(longest), {2.0})[0], 2.0);
}
