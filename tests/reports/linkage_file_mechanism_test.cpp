// The linkage file's mechanism part (version 2): every kind written reads back as itself, the
// readers of four-bars refuse it, and a wrong mechanism part is refused with its line and field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/linkage_file.h"

namespace torvek::reports {
namespace {

// One document of each kind, every field away from its default.
std::vector<LinkageDocument> mechanismDocuments() {
  LinkageDocument slider;
  slider.name = "offset slider-crank";
  slider.notes = "a note";
  slider.unit = "mm";
  // The mechanism is an optional part, so it has to be given a value before its fields can be set
  // through the arrow.
  slider.mechanism = MechanismPart{};
  slider.mechanism->kind = "slider-crank";
  slider.mechanism->dimensions = {1.5, 4, -0.25};
  slider.mechanism->crankAngle = 10.5;
  slider.mechanism->slideAngle = -20;
  slider.mechanism->a0 = {1, 2};
  slider.mechanism->bySlider = true;
  slider.motion.rangeDegrees = 2.5;
  // The flag goes with the value: the round trip compares a range or a step only where its flag
  // says the document gave one.
  slider.rangeGiven = true;
  slider.motion.stepDegrees = -0.1;
  slider.stepGiven = true;
  slider.motion.speed = 3;
  slider.motion.acceleration = 0.5;
  slider.motion.throughLimits = true;
  LinkageDocument inverted;
  inverted.mechanism = MechanismPart{};
  inverted.mechanism->kind = "inverted-slider-crank";
  inverted.mechanism->dimensions = {1, 2, 4};
  inverted.mechanism->crankAngle = 30;
  inverted.mechanism->groundAngle = -90;
  inverted.mechanism->a0 = {0.5, -1};
  // The order matters to the refusal test below: these two take indices 0 and 1, so the watt-ii,
  // first in the loop, is found at index 2.
  std::vector<LinkageDocument> all = {slider, inverted};
  for (const char* kind : {"watt-ii", "stephenson-iii", "slider-six-bar"}) {
    LinkageDocument six;
    six.mechanism = MechanismPart{};
    MechanismPart& m = *six.mechanism;
    m.kind = kind;
    m.a0 = {0, 0.125}, m.a1 = {0, 1}, m.b0 = {4, 0}, m.b1 = {3, 3.2};
    m.c1 = {4.5, 1.5}, m.d1 = {7, 2.5};
    // The last two links end either on a slide or on a fixed pivot. A slider-six-bar therefore
    // gets an angle and leaves d0 at its default, since the reader takes a d0 under that kind as
    // an unknown field; a watt-ii is refused a slide_angle in the same way.
    if (m.kind == "slider-six-bar") {
      m.slideAngle = 15;
    } else {
      m.d0 = {7.5, -0.5};
    }
    six.motion.stepDegrees = 2;
    six.stepGiven = true;
    all.push_back(six);
  }
  return all;
}

void expectSamePoint(Point a, Point b, const char* what) {
  // Exact equality is meant: coordinates such as 3.2 have no exact binary form, so the writer must
  // put out enough digits for the same double to be read back.
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
}

TEST(LinkageFileMechanism, EveryKindWrittenReadsBackAsItself) {
  for (const LinkageDocument& d : mechanismDocuments()) {
    SCOPED_TRACE(d.mechanism->kind);
    const std::string text = writeLinkageDocument(d);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins, not whether it holds the version somewhere.
    EXPECT_EQ(text.rfind("{\n  \"torvek\": 2,\n", 0), 0u) << text;
    // Reading a mechanism has to be asked for; without the second argument the same text is
    // refused, as the next test shows.
    const LinkageDocument back = parseLinkageDocument(text, MechanismFiles::Read);
    // This must stop the test, because the next line dereferences the optional.
    ASSERT_TRUE(back.mechanism.has_value());
    const MechanismPart &a = *d.mechanism, &b = *back.mechanism;
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.dimensions, b.dimensions);
    EXPECT_EQ(a.crankAngle, b.crankAngle);
    EXPECT_EQ(a.slideAngle, b.slideAngle);
    EXPECT_EQ(a.groundAngle, b.groundAngle);
    EXPECT_EQ(a.bySlider, b.bySlider);
    expectSamePoint(a.a0, b.a0, "a0");
    expectSamePoint(a.a1, b.a1, "a1");
    expectSamePoint(a.b0, b.b0, "b0");
    expectSamePoint(a.b1, b.b1, "b1");
    expectSamePoint(a.c1, b.c1, "c1");
    expectSamePoint(a.d1, b.d1, "d1");
    expectSamePoint(a.d0, b.d0, "d0");
    EXPECT_EQ(d.name, back.name);
    EXPECT_EQ(d.notes, back.notes);
    EXPECT_EQ(d.unit, back.unit);
    EXPECT_EQ(d.rangeGiven, back.rangeGiven);
    EXPECT_EQ(d.stepGiven, back.stepGiven);
    // A document without a range of its own, like the inverted slider-crank here, makes no promise
    // about the number that stands in its place after reading.
    if (d.rangeGiven) {
      EXPECT_EQ(d.motion.rangeDegrees, back.motion.rangeDegrees);
    }
    if (d.stepGiven) {
      EXPECT_EQ(d.motion.stepDegrees, back.motion.stepDegrees);
    }
    EXPECT_EQ(d.motion.speed, back.motion.speed);
    EXPECT_EQ(d.motion.acceleration, back.motion.acceleration);
    EXPECT_EQ(d.motion.throughLimits, back.motion.throughLimits);
    // Writing the result again must give the same bytes, which also catches a difference in
    // written fields that the checks above don't name.
    EXPECT_EQ(writeLinkageDocument(back), text);
  }
  // A four-bar is still written as version 1.
  LinkageDocument fourBar;
  fourBar.points = {{0, 0}, {0, 3}, {4, 0}, {1, 3}};
  EXPECT_EQ(writeLinkageDocument(fourBar).rfind("{\n  \"torvek\": 1,\n", 0), 0u);
}

TEST(LinkageFileMechanism, TheReadersOfFourBarsRefuseAMechanism) {
  const std::string text = writeLinkageDocument(mechanismDocuments()[2]);
  try {
    parseLinkageDocument(text);
    ADD_FAILURE() << "accepted";
  } catch (const LinkageFileError& e) {
    EXPECT_EQ(e.describe("six.json"),
              "six.json:3: mechanism: holds a watt-ii, not a four-bar (torvek analyse FILE "
              "opens it)");
  }
  // A four-bar of version 2 is read by them all.
  const LinkageDocument d = parseLinkageDocument(
      R"({"torvek": 2, "linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3]}})");
  // The version number alone is no ground for refusal: only a mechanism part is.
  EXPECT_FALSE(d.mechanism.has_value());
  EXPECT_EQ(d.points.b1.x, 1);
}

struct BadFile {
  // The line and the dotted field path must match exactly, while the message is only a fragment to
  // be found in the whole one.
  std::string text;
  int line;
  std::string field, message;
};

TEST(LinkageFileMechanism, AWrongMechanismIsRefusedWithItsLineAndField) {
  const std::string sc = R"("kind": "slider-crank", "lengths": {"crank": 1, "rod": 3})";
  // The points object is left open so that a case can add a point to it or close it. Its line
  // break puts c1, d1 and d0 one line below the kind.
  const std::string watt =
      R"("kind": "watt-ii", "points": {"a0": [0, 0], "a1": [0, 1], "b0": [4, 0], "b1": [3, 3],)"
      "\n"
      R"( "c1": [4, 1], "d1": [7, 2], "d0": [7, 0])";
  const auto file = [](const std::string& mechanism, const std::string& more = "") {
    return "{\"torvek\": 2,\n\"mechanism\": {" + mechanism + "}" + more + "}";
  };
  const std::vector<BadFile> cases = {
      {"{\"torvek\": 1,\n\"mechanism\": {" + sc + "}}", 2, "mechanism",
       "belongs to a file of version 2"},
      {"{\"torvek\": 3, \"mechanism\": {" + sc + "}}", 1, "torvek", "newer torvek"},
      {file(sc, ",\n\"linkage\": {}"), 2, "mechanism", "two mechanisms"},
      {file(sc, ",\n\"task\": {\"pairs\": [[1, 2]]}"), 3, "task", "four-bar's file"},
      {file(sc, ",\n\"motion\": {\"driver\": \"crank\"}"), 3, "motion.driver", "four-bar's motion"},
      {file(sc, ",\n\"motion\": {\"other_form\": true}"), 3, "motion.other_form",
       "four-bar's motion"},
      {file(sc, ",\n\"motion\": {\"step\": 0}"), 3, "motion.step", "must not be zero"},
      {file(R"("kind": "five-bar")"), 2, "mechanism.kind", "slider-crank, inverted-slider-crank"},
      {file(R"("lengths": {"crank": 1, "rod": 3})"), 2, "mechanism", "\"kind\" is missing"},
      {file(R"("kind": "slider-crank")"), 2, "mechanism", "the crank, the rod and the offset"},
      {file(R"("kind": "slider-crank", "lengths": {"crank": 0, "rod": 3})"), 2,
       "mechanism.lengths.crank", "greater than zero"},
      {file(R"("kind": "inverted-slider-crank", "lengths": {"crank": 1, "ground": 2})"), 2,
       "mechanism.lengths", "\"slot\" is missing"},
      {file(R"("kind": "slider-crank", "lengths": {"crank": 1, "rod": 3, "slot": 2})"), 2,
       "mechanism.lengths.slot", "not a field"},
      {file(sc + R"(, "ground_angle": 5)"), 2, "mechanism.ground_angle", "not a field"},
      {file(sc + R"(, "input": "rod")"), 2, "mechanism.input", "crank or slider"},
      {file(sc + R"(, "a0": [1])"), 2, "mechanism.a0", "two numbers"},
      {file(R"("kind": "watt-ii", "points": {"a0": [0, 0], "a1": [0, 1], "b0": [4, 0],)"
            "\n"
            R"( "b1": [3, 3], "c1": [4, 1], "d0": [7, 0]})"),
       2, "mechanism.points", "\"d1\" is missing"},
      {file(R"("kind": "stephenson-iii", "points": {"a0": [0, 0], "a1": [0, 1], "b0": [4, 0],)"
            R"( "b1": [3, 3], "c1": [4, 1], "d1": [7, 2], "d0": [7, 0]})"),
       2, "mechanism.points", "\"p1\" is missing"},
      {file(watt + R"(, "d1": [7, 2]}, "slide_angle": 5)"), 3, "mechanism.points.d1",
       "given twice"},
      {file(watt + "},\n \"slide_angle\": 5"), 4, "mechanism.slide_angle", "not a field"},
      {file(R"("kind": "slider-six-bar", "points": {"a0": [0, 0], "a1": [0, 1], "b0": [4, 0],)"
            R"( "b1": [3, 3], "p1": [2, 2], "d1": [7, 2],)"
            "\n"
            R"( "d0": [7, 0]})"),
       3, "mechanism.points.d0", "not a field"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseLinkageDocument(c.text, MechanismFiles::Read);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const LinkageFileError& e) {
      EXPECT_EQ(e.line, c.line) << e.message;
      EXPECT_EQ(e.field, c.field) << e.message;
      EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
  }
}

}  // namespace
}  // namespace torvek::reports
