// The linkage file: what a document writes reads back as the same document, every kind of bad
// file is refused with its line and field, and the coupler frame is the textbooks' one.
#include "reports/linkage_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace torvek::reports {
namespace {

// Checks linkage documents from both ends: those built in code are written, parsed and written
// again, while texts set out by hand are parsed for their defaults or for the error they must
// raise. The comparison helpers take doubles as exactly equal, so a writer that rounded would fail
// here. Refusals are caught as LinkageFileError and judged by line, field and message. The coupler
// frame is checked apart from files, by plain geometry. The last tests read the schema and the
// example documents from the source tree and hold them against the code.
void expectSamePoint(Point a, Point b, const std::string& what) {
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
}

// Only the form that byLengths selects, lengths or points, is compared. An ASSERT that fails in
// here leaves this helper and not the calling test, so the caller still goes on to compare the
// written texts.
void expectSameDocument(const LinkageDocument& a, const LinkageDocument& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.notes, b.notes);
  EXPECT_EQ(a.unit, b.unit);
  ASSERT_EQ(a.byLengths, b.byLengths);
  if (a.byLengths) {
    EXPECT_EQ(a.lengths.lengths.ground, b.lengths.lengths.ground);
    EXPECT_EQ(a.lengths.lengths.crank, b.lengths.lengths.crank);
    EXPECT_EQ(a.lengths.lengths.coupler, b.lengths.lengths.coupler);
    EXPECT_EQ(a.lengths.lengths.rocker, b.lengths.lengths.rocker);
    EXPECT_EQ(a.lengths.crankAngle, b.lengths.crankAngle);
    EXPECT_EQ(a.lengths.assembly, b.lengths.assembly);
    expectSamePoint(a.lengths.a0, b.lengths.a0, "a0");
    EXPECT_EQ(a.lengths.groundAngle, b.lengths.groundAngle);
    // Both sides must agree on whether points are stored before either optional is read, since
    // dereferencing an empty one is undefined.
    ASSERT_EQ(a.cameOutAs.has_value(), b.cameOutAs.has_value());
    if (a.cameOutAs) expectSamePoint(a.cameOutAs->b1, b.cameOutAs->b1, "points.b1");
  } else {
    expectSamePoint(a.points.a0, b.points.a0, "a0");
    expectSamePoint(a.points.a1, b.points.a1, "a1");
    expectSamePoint(a.points.b0, b.points.b0, "b0");
    expectSamePoint(a.points.b1, b.points.b1, "b1");
  }
  EXPECT_EQ(a.couplerPoint.form, b.couplerPoint.form);
  expectSamePoint(a.couplerPoint.value, b.couplerPoint.value, "coupler point");
  EXPECT_EQ(a.motion.driver, b.motion.driver);
  EXPECT_EQ(a.rangeGiven, b.rangeGiven);
  EXPECT_EQ(a.motion.rangeDegrees, b.motion.rangeDegrees);
  EXPECT_EQ(a.motion.stepDegrees, b.motion.stepDegrees);
  EXPECT_EQ(a.motion.speed, b.motion.speed);
  EXPECT_EQ(a.motion.acceleration, b.motion.acceleration);
  EXPECT_EQ(a.motion.throughLimits, b.motion.throughLimits);
  EXPECT_EQ(a.motion.wholeCircuit, b.motion.wholeCircuit);
}

TEST(LinkageFile, WrittenDocumentsReadBackAsTheSameDocument) {
  LinkageDocument points;
  // The quotes and the tab have to be escaped in a JSON string, and the bytes C2 B5 are a single
  // UTF-8 character that must come through whole.
  points.name = "Chebyshev \"straight line\" \xc2\xb5 \t tab";
  points.notes = "line one\nline two";
  points.unit = "mm";
  // These values need the full precision of a double: 0.1 + 0.2 is 0.30000000000000004, which
  // fifteen significant digits would shorten to 0.3, a different double.
  points.points = {{0.1 + 0.2, -1e-300}, {1.0 / 3, 2e22}, {-4.5, 7}, {123456789.123456789, 0}};
  // 5e-324 is the smallest positive double, so flushing subnormal numbers to zero on the way out
  // or back would show.
  points.couplerPoint = {CouplerPointForm::Fixed, {5e-324, -0.7}};
  points.motion.driver = Driver::Rocker;
  points.motion.rangeDegrees = 47.123456789012345;
  points.rangeGiven = true;
  points.motion.stepDegrees = -0.1;
  points.motion.speed = 2.5;
  points.motion.acceleration = -1e-7;

  LinkageDocument lengths;
  lengths.byLengths = true;
  lengths.lengths.lengths = {100, 40, 120, 80};
  lengths.lengths.crankAngle = 60;
  lengths.lengths.assembly = Assembly::Crossed;
  lengths.lengths.a0 = {1.5, -2};
  lengths.lengths.groundAngle = 30;
  // The stored points are computed from the lengths because the parser refuses points that are not
  // where the lengths put them. Dereferencing the result relies on these lengths closing at this
  // crank angle, so other dimensions chosen here must close too.
  const Linkage closed = *linkageFromLengths(lengthsInput(lengths.lengths)).linkage;
  lengths.cameOutAs = PivotPoints{closed.a0, closed.a1, closed.b0, closed.b1};
  lengths.couplerPoint = {CouplerPointForm::Frame, {60, 20}};
  lengths.motion.driver = Driver::Crank;
  lengths.motion.throughLimits = true;
  // This document gives no range, and the reader turns through_limits without a range into the
  // whole circuit. The flag must therefore be set here, or the document read back would differ.
  lengths.motion.wholeCircuit = true;

  LinkageDocument bare;  // nothing but the points
  bare.points = {{0, 0}, {0, 3}, {4, 0}, {1, 3}};

  for (const LinkageDocument& d : {points, lengths, bare}) {
    const std::string text = writeLinkageDocument(d);
    SCOPED_TRACE(text);
    const LinkageDocument back = parseLinkageDocument(text);
    expectSameDocument(d, back);
    // Writing the parsed document again must give the same bytes. That also catches a field which
    // is written but lost in reading and which expectSameDocument does not compare.
    EXPECT_EQ(writeLinkageDocument(back), text);
  }
}

// Apart from the four lengths and through_limits the text gives no settings, so the other values
// checked here come from the reader's defaults.
TEST(LinkageFile, AbsentFieldsTakeTheCommandsDefaults) {
  const LinkageDocument d = parseLinkageDocument(
      R"({"torvek": 1, "linkage": {"lengths": {"ground": 4, "crank": 1, "coupler": 3, "rocker": 3}},
          "motion": {"through_limits": true}})");
  EXPECT_TRUE(d.byLengths);
  EXPECT_EQ(d.lengths.crankAngle, 0);
  EXPECT_EQ(d.lengths.assembly, Assembly::Open);
  EXPECT_EQ(d.lengths.groundAngle, 0);
  EXPECT_EQ(d.couplerPoint.form, CouplerPointForm::Middle);
  EXPECT_EQ(d.motion.driver, Driver::Coupler);
  EXPECT_EQ(d.motion.stepDegrees, 10);
  EXPECT_EQ(d.motion.speed, 1);
  // An absent range must stay recognisable as absent, because that is what makes through_limits
  // mean the whole circuit.
  EXPECT_FALSE(d.rangeGiven);
  EXPECT_TRUE(d.motion.wholeCircuit);  // through the limits without a range: the whole circuit
  EXPECT_EQ(d.unit, "");
}

// One text that must be refused, with the three parts of the error it must raise.
struct BadFile {
  std::string text;
  int line;
  // A dotted path with list positions in brackets, such as linkage.a1[1]. It is empty when the
  // fault lies in the document as a whole; a missing field is reported under the object that lacks
  // it, so a missing b1 gives "linkage".
  const char* field;
  const char* message;  // a part of it
};

// Lengths 4, 1, 3, 3 with the crank along the ground, and the points they came out as: B1 is
// at (2.5, 2.598076211353316), here given with `b1y`.
std::string lengthsWithB1(const std::string& b1y) {
  return "{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 4, \"crank\": 1, "
         "\"coupler\": 3, \"rocker\": 3}, \"points\": {\"a0\": [0, 0], \"a1\": [1, 0],\n "
         "\"b0\": [4, 0],\n \"b1\": [2.5, " +
         b1y + "]}}}";
}

TEST(LinkageFile, StoredPointsARoundingFromTheLengthsAreAccepted) {
  // The second value is 4e-12 higher, which is 1e-12 of the largest length, 4. Together with the
  // refused case further down, 1.2e-8 or 3e-9 of that length, this brackets the tolerance from
  // both sides.
  for (const char* b1y : {"2.598076211353316", "2.598076211357316"}) {  // exact, 1e-12 off
    SCOPED_TRACE(b1y);
    EXPECT_NO_THROW(parseLinkageDocument(lengthsWithB1(b1y)));
  }
}

TEST(LinkageFile, BadFilesAreRefusedWithTheirLineAndField) {
  const char* ok = R"("linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3]})";
  // A std::string operand is needed for the joins below, since two character pointers cannot be
  // added.
  const std::string okLinkage = ok;
  // The expected lines follow from the line breaks before each fault, so moving one changes the
  // number. A repeated field is reported where it appears the second time. The version is judged
  // before unknown fields: version 3 with a "future" field is refused as newer, not for that
  // field. The 800,000 brackets stay under the size limit, so that text is refused for its depth
  // and not its size.
  const std::vector<BadFile> cases = {
      {"", 1, "", "not JSON"},
      {"{\n\"torvek\": 1,\n  \"name\": \"x\" \"y\"\n}", 3, "", "not JSON"},
      {"{\"torvek\": 1,\n\"linkage\": {\"a0\": [NaN, 0]}}", 2, "", "not JSON"},
      {"[1, 2]", 1, "", "JSON object, not a list"},
      {"{\n\"name\": \"x\"\n}", 1, "", "\"torvek\" is missing"},
      {"{\"torvek\": 3, \"future\": {}}", 1, "torvek", "newer torvek"},
      {"{\"torvek\": 0}", 1, "torvek", "does not exist"},
      {"{\"torvek\": \"1\"}", 1, "torvek", "whole number, not a text"},
      {"{\"torvek\": 1.5}", 1, "torvek", "whole number"},
      {"{\"torvek\": 1}", 1, "", "\"linkage\" is missing"},
      {"{\"torvek\": 1,\n\n \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0]}}", 3,
       "linkage", "\"b1\" is missing"},
      {"{\"torvek\": 1,\n \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3],\n \"b0\": [4],\n "
       "\"b1\": [1, 3]}}",
       3, "linkage.b0", "two numbers"},
      {"{\"torvek\": 1,\n \"linkage\": {\"a0\": [0, 0], \"a1\": [0, \"3\"], \"b0\": [4, 0], "
       "\"b1\": [1, 3]}}",
       2, "linkage.a1[1]", "wants a number, not a text"},
      {"{\"torvek\": 1,\n \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 1e999], \"b0\": [4, 0], "
       "\"b1\": [1, 3]}}",
       2, "linkage.a1[1]", "not a finite number"},
      {"{\"torvek\": 1,\n" + okLinkage + ",\n\"colour\": \"red\"}", 3, "colour", "not a field"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\n\"step\": 0}}", 3, "motion.step",
       "must not be zero"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\"driver\": \"ground\"}}", 2,
       "motion.driver", "coupler, crank or rocker"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\"through_limits\": 1}}", 2,
       "motion.through_limits", "true or false"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\"stpe\": 5}}", 2, "motion.stpe",
       "not a field"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\"step\": 5,\n \"step\": 6}}", 3,
       "motion.step", "given twice"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"unit\": \"a,b\"}", 2, "unit", "short name"},
      {"{\"torvek\": 1, " + okLinkage + ",\n\"name\": null}", 2, "name", "wants a text, not null"},
      {"{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 4, \"crank\": 1,\n "
       "\"coupler\": 3, \"rocker\": -3}}}",
       2, "linkage.lengths.rocker", "greater than zero"},
      {"{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 4, \"crank\": 1, \"coupler\": "
       "3},\n \"assembly\": \"open\"}}",
       1, "linkage.lengths", "\"rocker\" is missing"},
      {"{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 4, \"crank\": 1, \"coupler\": 3, "
       "\"rocker\": 3},\n \"assembly\": \"twisted\"}}",
       2, "linkage.assembly", "open or crossed"},
      {"{\"torvek\": 1, \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0], \"b1\": [1, "
       "3],\n \"crank_angle\": 30}}",
       2, "linkage.crank_angle", "given by \"lengths\""},
      {"{\"torvek\": 1, \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0], \"b1\": [1, "
       "3],\n \"p1\": [1, 1],\n \"coupler_point\": [1, 1]}}",
       3, "linkage.coupler_point", "two coupler points"},
      {"{\"torvek\": 1,\n \"notes\": " + std::string(400000, '[') + std::string(400000, ']') + "}",
       2, "notes[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]", "nests deeper"},
      {"{\"torvek\": 1, \"linkage\": {\"lengths\": {\"ground\": 4, \"crank\": 1, \"coupler\": 3, "
       "\"rocker\": 3}, \"points\": {\"a0\": [0, 0], \"a1\": [1, 0],\n \"b0\": [4, 0],\n \"b1\": "
       "[4.00001, 3]}}}",
       3, "linkage.points.b1", "is not where the lengths put it"},
      {lengthsWithB1("2.598076223353316"),  // 3e-9 of the largest length off
       3, "linkage.points.b1", "is not where the lengths put it"},
      // What a message repeats of the file is escaped: it stays one line on the terminal.
      {"{\"torvek\": 1, " + okLinkage + ",\n\"motion\": {\"driver\": \"cr\\nk\\u001b[2J\"}}", 2,
       "motion.driver", "not \"cr\\nk\\x1B[2J\""},
      {"{\"torvek\": 1, " + okLinkage + ", \"a\\nb\": 1}", 1, "a\\nb", "is not a field"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseLinkageDocument(c.text);
      // Reached only when parsing throws nothing. It records a failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const LinkageFileError& e) {
      EXPECT_EQ(e.line, c.line) << e.message;
      EXPECT_EQ(e.field, c.field) << e.message;
      EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    }
  }
}

// The notes alone fill the limit, so the text around them takes the file over it, although it is
// otherwise a valid document.
TEST(LinkageFile, MoreThanAMegabyteIsRefusedUnread) {
  std::string text =
      "{\"torvek\": 1, \"notes\": \"" + std::string(kMaxLinkageFileBytes, 'x') +
      "\", \"linkage\": {\"a0\": [0, 0], \"a1\": [0, 3], \"b0\": [4, 0], \"b1\": [1, "
      "3]}}";
  try {
    parseLinkageDocument(text);
    ADD_FAILURE() << "accepted";
  } catch (const LinkageFileError& e) {
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.describe("big.json"), "big.json: is larger than 1024 kB, which no linkage file is");
  }
  // Just below the limit it is read.
  text = "{\"torvek\": 1, \"notes\": \"\", " +
         std::string(R"("linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3]}})");
  // The padding goes in just before the closing brace, where JSON allows blanks. Both sizes are
  // taken before the insertion: a text of n bytes gains the limit less n blanks and ends up
  // exactly at the limit.
  text.insert(text.size() - 1, std::string(kMaxLinkageFileBytes - text.size(), ' '));
  // Pins the length at the limit itself, which shows that the bound is inclusive.
  ASSERT_EQ(text.size(), kMaxLinkageFileBytes);
  EXPECT_EQ(parseLinkageDocument(text).points.b1.x, 1);
}

// Whatever file is opened by mistake, the refusal says where and what the parser found wrong,
// and repeats none of the file's bytes; what the parser expected instead is kept.
TEST(LinkageFile, ANonJsonFileIsRefusedWithoutQuotingIt) {
  // The whole described error is compared and not a part of it, because a partial match would not
  // notice file content trailing after the expected words.
  struct Case {
    std::string text;
    const char* said;
  };
  // SECRET stands for content that must not show up in the error, placed where a parser's own
  // message would tend to quote it: in a bad literal, an unclosed string, an unexpected string and
  // a key. In the case with FF FE the second escape ends at the S, which is not a hexadecimal
  // digit.
  const std::vector<Case> cases = {
      {"root:$6$SECRET:19000:0:99999:7:::\n",
       "a.json:1: not JSON: syntax error while parsing "
       "value - invalid literal"},
      {"{\"torvek\": 1, \"name\": \"SECRET}",
       "a.json:1: not JSON: syntax error while parsing "
       "value - invalid string: missing closing quote"},
      {"{\"torvek\": 1,\n\"name\": SECRET",
       "a.json:2: not JSON: syntax error while parsing "
       "value - invalid literal"},
      {"\xFF\xFESECRET", "a.json:1: not JSON: syntax error while parsing value - invalid literal"},
      {"{\"a\": [1, 2 \"SECRET\"]}",
       "a.json:1: not JSON: syntax error while parsing array - "
       "unexpected string literal; expected ']'"},
      {"{\"SECRET\" 3}",
       "a.json:1: not JSON: syntax error while parsing object separator - "
       "unexpected number literal; expected ':'"},
  };
  for (const Case& c : cases) {
    try {
      parseLinkageDocument(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LinkageFileError& e) {
      EXPECT_EQ(e.describe("a.json"), c.said);
    }
  }
}

TEST(LinkageFile, ErrorsAreOneLineNamingFileLineAndField) {
  EXPECT_EQ((LinkageFileError{7, "motion.step", "must not be zero"}).describe("a.json"),
            "a.json:7: motion.step: must not be zero");
  // An empty field drops out together with its separator, so no doubled colon is left behind.
  EXPECT_EQ((LinkageFileError{3, "", "not JSON: x"}).describe("a.json"), "a.json:3: not JSON: x");
}

TEST(LinkageFile, UnitNames) {
  // The longest name here has sixteen characters and is accepted, while the one of seventeen below
  // is refused.
  for (const char* good : {"mm", "in", "\xc2\xb5m", "m", "1/8 in", "sixteen_chars_xx"}) {
    EXPECT_TRUE(isUsableUnitName(good)) << good;
  }
  // The refused characters have a meaning of their own in CSV, in JSON strings or in markup. The
  // empty text is no usable name either, although a document without a unit holds just that.
  for (const char* bad : {"", "a,b", "\"", "<m>", "a&b", "back\\", "tab\t", "seventeen_chars_x"}) {
    EXPECT_FALSE(isUsableUnitName(bad)) << bad;
  }
}

TEST(LinkageFile, CouplerFrameHasItsOriginAtA1AndUAlongTheCoupler) {
  // Coupler from (1, 1) to (1, 5): u points up, v to its left (towards -x).
  const Point a1{1, 1}, b1{1, 5};
  struct Case {
    CouplerPoint c;
    Point expected;
  };
  // Frame coordinates are lengths, not fractions of the coupler: (4, 0) reaches B1 because the
  // coupler is 4 long. With u = (0, 1) and v = (-1, 0), the value (2, 3) gives (1 - 3, 1 + 2) =
  // (-2, 3). Fixed returns its value whatever the coupler does, and Middle ignores its value and
  // gives the midpoint.
  for (const Case& k : {Case{{CouplerPointForm::Frame, {0, 0}}, {1, 1}},
                        Case{{CouplerPointForm::Frame, {4, 0}}, {1, 5}},
                        Case{{CouplerPointForm::Frame, {2, 3}}, {-2, 3}},
                        Case{{CouplerPointForm::Frame, {-1, -2}}, {3, 0}},
                        Case{{CouplerPointForm::Fixed, {7, 8}}, {7, 8}},
                        Case{{CouplerPointForm::Middle, {7, 8}}, {1, 3}}}) {
    const Point p = couplerPointIn(k.c, a1, b1);
    EXPECT_NEAR(p.x, k.expected.x, 1e-15);
    EXPECT_NEAR(p.y, k.expected.y, 1e-15);
  }
}

std::string readSource(const std::string& relative) {
  // The build has to define TORVEK_SOURCE_DIR as a string, which makes the tests independent of
  // the working directory. Binary mode keeps the line ends as they are stored.
  std::ifstream in(std::string(TORVEK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that cannot be opened is neither good nor at its end, so it fails here by name and the
  // caller goes on with an empty text.
  EXPECT_TRUE(in.good() || in.eof()) << relative;
  return text.str();
}

// Every field's dotted path in a JSON value (list elements not counted).
void fieldPaths(const nlohmann::json& value, const std::string& path, std::set<std::string>& out) {
  // Lists end the descent, so fields of objects inside a list, such as a pose's point, are not
  // collected. schemaPaths does not enter list items either, which keeps the two sets comparable.
  if (!value.is_object()) return;
  for (const auto& [key, inner] : value.items()) {
    const std::string p = path.empty() ? key : path + "." + key;
    out.insert(p);
    fieldPaths(inner, p, out);
  }
}

// The schema's fields: "properties" at every level, the alternatives of "oneOf" merged.
void schemaPaths(const nlohmann::json& schema, const std::string& path,
                 std::set<std::string>& out) {
  if (schema.contains("properties")) {
    for (const auto& [key, inner] : schema["properties"].items()) {
      const std::string p = path.empty() ? key : path + "." + key;
      out.insert(p);
      schemaPaths(inner, p, out);
    }
  }
  if (schema.contains("oneOf")) {
    // The path stays the same because an alternative describes the same value, not something
    // inside it. Fields shared by several alternatives merge in the set.
    for (const auto& alternative : schema["oneOf"]) schemaPaths(alternative, path, out);
  }
}

TEST(LinkageFile, TheSchemaNamesExactlyTheFieldsOfTheFormat) {
  const nlohmann::json schema = nlohmann::json::parse(readSource("docs/linkage.schema.json"));
  std::set<std::string> inSchema;
  schemaPaths(schema, "", inSchema);

  // Two documents that between them hold every field the format has.
  LinkageDocument byPoints;
  byPoints.name = "n";
  byPoints.notes = "n";
  byPoints.unit = "mm";
  byPoints.points = {{0, 0}, {0, 3}, {4, 0}, {1, 3}};
  byPoints.couplerPoint = {CouplerPointForm::Fixed, {1, 1}};
  byPoints.rangeGiven = true;
  byPoints.taskPoses = {{{1, 2}, 30}, {{2, 1}, 45}};
  byPoints.motion.otherFormAtSingular = true;  // written only when taken
  LinkageDocument byLengths;
  byLengths.byLengths = true;
  byLengths.lengths.lengths = {4, 1, 3, 3};
  // Default points need not fit the lengths, as this document is written but never parsed back.
  byLengths.cameOutAs = PivotPoints{};
  byLengths.couplerPoint = {CouplerPointForm::Frame, {1, 1}};
  // The other kinds of target, each in a document of its own (a task has one).
  LinkageDocument path = byPoints, pairs = byPoints, function = byPoints;
  // The copies bring the poses along, so they are cleared before another kind of target is set.
  path.taskPoses.clear();
  path.taskPoints = {{{1, 2}, 0}, {{2, 1}, 20}};
  path.taskClosed = true;
  path.taskCandidate = 2;
  pairs.taskPoses.clear();
  pairs.taskPairs = {{30, 60}};
  function.taskPoses.clear();
  function.taskFunction = TaskFunction{"x^2", {1, 2}, 3, {0, 90}, {0, 60}};
  // And a mechanism of each kind, its range and step given.
  std::vector<LinkageDocument> documents = {byPoints, byLengths, path, pairs, function};
  for (const char* kind :
       {"slider-crank", "inverted-slider-crank", "watt-ii", "stephenson-iii", "slider-six-bar"}) {
    LinkageDocument m;
    m.mechanism = MechanismPart{};
    m.mechanism->kind = kind;
    m.mechanism->dimensions = {1, 3, 4};
    m.rangeGiven = m.stepGiven = true;
    documents.push_back(m);
  }
  std::set<std::string> written;
  for (const LinkageDocument& d : documents) {
    fieldPaths(nlohmann::json::parse(writeLinkageDocument(d)), "", written);
  }
  // Equality works in both directions: it fails for a field written but absent from the schema,
  // and for one the schema names that none of these documents writes. A new field of the format
  // therefore has to be added to the schema and to a document above.
  EXPECT_EQ(inSchema, written);
  // JSON arrays compare in order, so the schema must list the linkage version before the mechanism
  // version.
  EXPECT_EQ(schema["properties"]["torvek"]["enum"],
            nlohmann::json::array({kLinkageFileVersion, kMechanismFileVersion}));
}

// An example that is refused throws out of the test and fails it, so a change of the format has to
// carry these files along.
TEST(LinkageFile, TheDocumentedExamplesRead) {
  for (const char* name : {"docs/linkage/crank-rocker.json", "docs/linkage/textbook.json"}) {
    SCOPED_TRACE(name);
    const LinkageDocument d = parseLinkageDocument(readSource(name));
    EXPECT_FALSE(d.name.empty());
  }
}

}  // namespace
}  // namespace torvek::reports
