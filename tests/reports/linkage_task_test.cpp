// The linkage file's "task" part: each kind of target (poses, a path's points timed or not and
// closed or not, a function's pairs or y(x)) and the chosen candidate's rank read back as
// written, byte for byte; a task that mixes kinds of target, or holds a wrong value, is refused
// with its field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/linkage_file.h"

namespace torvek::reports {
namespace {

// Checks the task part of a linkage document on top of one fixed set of pivots, so that the task
// is what varies. Documents with each kind of target are written, parsed and written again, and
// must give the same text and values. Hand-written tasks that break a rule are then set into an
// otherwise valid file, and the refusal must name the offending field.
LinkageDocument withPoints() {
  LinkageDocument d;
  d.points = {{0, 0}, {1, 0}, {4, 0}, {4, 3}};
  return d;
}

TEST(LinkageTask, EveryKindOfTargetReadsBackAsWritten) {
  LinkageDocument poses = withPoints();
  poses.taskPoses = {{{0, 0}, 0}, {{2, 1}, 30}, {{3, 3}, 70.5}};
  poses.taskCandidate = 3;
  LinkageDocument timed = withPoints();
  timed.taskPoints = {{{3, 4}, 0}, {{3.37, 3.9}, 20}, {{3.5, 3.7}, 40.25}};
  timed.taskClosed = true;
  timed.taskCandidate = 1;
  LinkageDocument untimed = withPoints();
  // An empty crank angle marks an untimed point and is not the same as 0, which is where the timed
  // path above starts.
  untimed.taskPoints = {{{0, 0}, {}}, {{1, 0.6}, {}}, {{2, 0.9}, {}}};
  LinkageDocument pairs = withPoints();
  pairs.taskPairs = {{30, 60}, {60, 80}, {90, 95}};
  pairs.taskCandidate = 1;
  LinkageDocument function = withPoints();
  // The quotes in the expression have to be escaped in the file, and the output span runs
  // downwards, from 240 to -90, so its ends must not be sorted or limited to positive angles.
  function.taskFunction = TaskFunction{"log10(x) + \"q\"", {1, 10}, 5, {30, 90}, {240, -90}};
  for (const LinkageDocument& d : {poses, timed, untimed, pairs, function}) {
    const std::string text = writeLinkageDocument(d);
    SCOPED_TRACE(text);
    ASSERT_NE(text.find("\"task\""), std::string::npos);
    const LinkageDocument back = parseLinkageDocument(text);
    // Equal text also covers what the checks below leave out, such as the points of the poses and
    // the input span of the function.
    EXPECT_EQ(writeLinkageDocument(back), text);
    // The sizes are asserted before the loop, since it indexes the parsed list by the length of
    // the original.
    ASSERT_EQ(back.taskPoses.size(), d.taskPoses.size());
    for (std::size_t i = 0; i < d.taskPoses.size(); ++i) {
      EXPECT_EQ(back.taskPoses[i].angleDegrees, d.taskPoses[i].angleDegrees);
    }
    ASSERT_EQ(back.taskPoints.size(), d.taskPoints.size());
    for (std::size_t i = 0; i < d.taskPoints.size(); ++i) {
      EXPECT_EQ(back.taskPoints[i].point.y, d.taskPoints[i].point.y);
      EXPECT_EQ(back.taskPoints[i].crankDegrees, d.taskPoints[i].crankDegrees);
    }
    EXPECT_EQ(back.taskClosed, d.taskClosed);
    ASSERT_EQ(back.taskPairs.size(), d.taskPairs.size());
    for (std::size_t i = 0; i < d.taskPairs.size(); ++i) {
      EXPECT_EQ(back.taskPairs[i].y, d.taskPairs[i].y);
    }
    ASSERT_EQ(back.taskFunction.has_value(), d.taskFunction.has_value());
    if (d.taskFunction) {
      EXPECT_EQ(back.taskFunction->expression, d.taskFunction->expression);
      // The span is a pair of its own, so its y is the upper end, 10 here.
      EXPECT_EQ(back.taskFunction->x.y, d.taskFunction->x.y);
      EXPECT_EQ(back.taskFunction->points, d.taskFunction->points);
      EXPECT_EQ(back.taskFunction->output.y, d.taskFunction->output.y);
    }
    EXPECT_EQ(back.taskCandidate, d.taskCandidate);
  }
  // Without a task nothing of it is written: the files of the commands keep their bytes.
  EXPECT_EQ(writeLinkageDocument(withPoints()).find("task"), std::string::npos);
}

TEST(LinkageTask, WrongTasksAreRefusedWithTheirField) {
  struct Case {
    const char* task;
    const char* field;
    const char* message;  // a part of it
  };
  // A candidate alone is no target, and ranks count from 1. Crank angles go with every point or
  // with none, and "closed" needs points. A fault in one element is reported with its position, as
  // in task.points[0].deg, while a rule about the list as a whole names the list.
  const std::vector<Case> cases = {
      {R"({})", "task", "give one of"},
      {R"({"candidate": 1})", "task", "give one of"},
      {R"({"poses": [{"point": [0, 0], "angle": 0}], "pairs": [[1, 2]]})", "task",
       "more than one kind"},
      {R"({"points": []})", "task.points", "one or more"},
      {R"({"points": [{"point": [0, 0], "crank": 0}, {"point": [1, 0]}]})", "task.points",
       "every point or with none"},
      {R"({"points": [{"point": [0, 0], "deg": 0}]})", "task.points[0].deg", "not a field"},
      {R"({"pairs": [[1, 2]], "closed": true})", "task.closed", "wants \"points\""},
      {R"({"points": [{"point": [0, 0]}], "closed": 1})", "task.closed", "true or false"},
      {R"({"pairs": [[1, 2, 3]]})", "task.pairs[0]", "two numbers"},
      {R"({"function": {"expression": "", "x": [1, 2], "points": 3, "input": [0, 90],
           "output": [0, 60]}})",
       "task.function.expression", "empty"},
      {R"({"function": {"expression": "x", "x": [1, 2], "points": 2, "input": [0, 90],
           "output": [0, 60]}})",
       "task.function.points", "3 to 1000"},
      {R"({"function": {"expression": "x", "x": [1, 2], "points": 3, "input": [0, 90]}})",
       "task.function", "\"output\" is missing"},
      {R"({"pairs": [[1, 2]], "candidate": 0})", "task.candidate", "whole number from 1"},
      {R"({"pairs": [[1, 2]], "candidate": 1.5})", "task.candidate", "whole number from 1"},
  };
  for (const Case& c : cases) {
    // The linkage and version here are valid, so the task is the only part that can be refused. It
    // is inserted as raw JSON, so a new case must supply a complete value.
    const std::string text =
        std::string(R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0],)") +
        R"( "b1": [1, 3]}, "task": )" + c.task + "}";
    SCOPED_TRACE(text);
    try {
      parseLinkageDocument(text);
      ADD_FAILURE() << "accepted";
    } catch (const LinkageFileError& e) {
      // The line is not compared here, only the field and a part of the message.
      EXPECT_EQ(e.field, c.field);
      EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
  }
}

}  // namespace
}  // namespace torvek::reports
