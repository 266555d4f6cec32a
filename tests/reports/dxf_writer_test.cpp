// The DXF drawing read back as its group codes and values: a well-formed file whose tables name
// every layer and whose objects all have handles and owners, and entities that stand exactly on
// the linkage's own points, limits and curves.
#include "reports/dxf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace torvek::reports {
namespace {

struct Pair {
  int code;
  std::string value;
};

// The file as its pairs: every code a number right-aligned in three columns, every value on
// the line after it.
std::vector<Pair> pairsOf(const std::string& text) {
  std::vector<Pair> pairs;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code)) {
    EXPECT_TRUE(std::getline(in, value)) << "a code without its value: " << code;
    EXPECT_GE(code.size(), 3u) << code;
    char* end = nullptr;
    const long number = std::strtol(code.c_str(), &end, 10);
    EXPECT_EQ(*end, '\0') << code;
    pairs.push_back({static_cast<int>(number), value});
  }
  return pairs;
}

double number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << text;
  return value;
}

// An object of the file: its type and its pairs up to the next object.
struct Object {
  std::string type;
  std::vector<Pair> pairs;
  std::string get(int code) const {
    for (const Pair& p : pairs) {
      if (p.code == code) return p.value;
    }
    return {};
  }
  // The points of codes 10 and 20 in order (a polyline's vertices, or a line's start).
  std::vector<Point> points(int xCode = 10) const {
    std::vector<Point> out;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
      if (pairs[i].code == xCode && pairs[i + 1].code == xCode + 10) {
        out.push_back({number(pairs[i].value), number(pairs[i + 1].value)});
      }
    }
    return out;
  }
};

struct Drawing {
  std::vector<Pair> pairs;
  std::vector<Object> objects;  // every "0" pair starts one
  std::map<std::string, std::string> header;
  std::vector<const Object*> entities;  // those of the ENTITIES section
  std::vector<const Object*> on(const std::string& layer, const std::string& type) const {
    std::vector<const Object*> out;
    for (const Object* e : entities) {
      if (e->get(8) == layer && e->type == type) out.push_back(e);
    }
    return out;
  }
};

Drawing read(const std::string& text) {
  Drawing d;
  d.pairs = pairsOf(text);
  for (const Pair& p : d.pairs) {
    if (p.code == 0) {
      d.objects.push_back({p.value, {}});
    } else if (!d.objects.empty()) {
      d.objects.back().pairs.push_back(p);
    }
  }
  for (std::size_t i = 0; i + 1 < d.pairs.size(); ++i) {
    if (d.pairs[i].code == 9) d.header[d.pairs[i].value] = d.pairs[i + 1].value;
  }
  std::string section;
  for (const Object& o : d.objects) {
    if (o.type == "SECTION") section = o.get(2);
    if (o.type == "ENDSEC") section.clear();
    if (section == "ENTITIES" && o.type != "SECTION") d.entities.push_back(&o);
  }
  return d;
}

struct Analysed {
  AnalysisReport report;
  std::vector<Position> positions;
  std::string text;
};

Analysed analysed(const Linkage& k, const Motion& m, bool couplerPointGiven,
                  const std::string& unit = "") {
  Analysed a;
  a.report = AnalysisReport{k, m, linkageFacts(k, m)};
  a.report.facts.couplerPointGiven = couplerPointGiven;
  a.report.lengthUnit = unit;
  std::ostringstream out;
  const auto writer = makeDxfWriter(out);
  writer->begin(a.report);
  const Summary s = analyseMotion(k, a.report.facts, m, [&](const Position& p) {
    a.positions.push_back(p);
    writer->position(p);
  });
  writer->end(s);
  a.text = out.str();
  return a;
}

const Linkage kCrankRocker{{0, 0}, {1, 0}, {4, 0}, {4, 3}, {3, 4}};

Motion motion(Driver driver, double step, bool throughLimits = false) {
  Motion m;
  m.driver = driver;
  m.stepDegrees = step;
  m.throughLimits = throughLimits;
  m.wholeCircuit = throughLimits;
  return m;
}

// A double-crank (the ground shortest), by its lengths: it has no limits.
Linkage doubleCrank() {
  LengthsInput in;
  in.lengths = {1, 3, 3.5, 3};
  in.crankAngle = 70;
  return *linkageFromLengths(in).linkage;
}

TEST(DxfDrawing, IsAWellFormedFileWithEveryLayerAndEveryObjectOwned) {
  const Analysed a = analysed(kCrankRocker, motion(Driver::Crank, 5), true, "mm");
  const Drawing d = read(a.text);
  ASSERT_FALSE(d.objects.empty());
  EXPECT_EQ(d.objects.back().type, "EOF");
  std::vector<std::string> sections;
  for (const Object& o : d.objects) {
    if (o.type == "SECTION") sections.push_back(o.get(2));
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES",
                                                "OBJECTS"}));
  EXPECT_EQ(d.header.at("$ACADVER"), "AC1015");

  // The layer table: "0" and every layer with its colour, as dxf_writer.h lists them.
  std::map<std::string, std::string> layers;
  for (const Object& o : d.objects) {
    if (o.type == "LAYER") layers[o.get(2)] = o.get(62);
  }
  const std::map<std::string, std::string> expected = {
      {"0", "7"},
      {"ground", "8"},
      {"links", "7"},
      {"pivots", "3"},
      {"coupler-plate", "4"},
      {"coupler-curve", "1"},
      {"limit-positions", "6"},
      {"centrodes", "5"},
  };
  EXPECT_EQ(layers, expected);

  // Handles: one per object but the section markers, never twice, all below $HANDSEED; every
  // owner one of them (or 0 for a table and the root dictionary).
  std::set<unsigned long> handles;
  const unsigned long seed = std::strtoul(d.header.at("$HANDSEED").c_str(), nullptr, 16);
  for (const Object& o : d.objects) {
    const std::string h = !o.get(5).empty() ? o.get(5) : o.get(105);
    if (o.type == "SECTION" || o.type == "ENDSEC" || o.type == "ENDTAB" || o.type == "EOF") {
      continue;  // markers (a section's pairs are the header's variables)
    }
    ASSERT_FALSE(h.empty()) << o.type << " has no handle";
    const unsigned long value = std::strtoul(h.c_str(), nullptr, 16);
    EXPECT_TRUE(handles.insert(value).second) << "handle " << h << " twice";
    EXPECT_LT(value, seed) << o.type;
  }
  for (const Object& o : d.objects) {
    const std::string owner = o.get(330);
    if (owner.empty()) continue;
    const unsigned long value = std::strtoul(owner.c_str(), nullptr, 16);
    EXPECT_TRUE(value == 0 || handles.count(value)) << o.type << " owned by " << owner;
  }
  // Every entity on a layer of the table; a polyline's count is its vertices'.
  ASSERT_FALSE(d.entities.empty());
  for (const Object* e : d.entities) {
    EXPECT_TRUE(layers.count(e->get(8))) << e->type << " on " << e->get(8);
    if (e->type == "LWPOLYLINE") {
      EXPECT_EQ(std::to_string(e->points().size()), e->get(90));
    }
  }
  // The extents hold every point drawn.
  std::vector<std::string> extents;
  for (std::size_t i = 0; i + 6 < d.pairs.size(); ++i) {
    if (d.pairs[i].code == 9 && d.pairs[i].value.rfind("$EXT", 0) == 0) {
      extents.push_back(d.pairs[i + 1].value);
      extents.push_back(d.pairs[i + 2].value);
    }
  }
  ASSERT_EQ(extents.size(), 4u);
  for (const Object* e : d.entities) {
    const double r = e->get(40).empty() ? 0 : number(e->get(40));
    for (int code : {10, 11}) {
      for (Point q : e->points(code)) {
        EXPECT_GE(q.x - r, number(extents[0]));
        EXPECT_GE(q.y - r, number(extents[1]));
        EXPECT_LE(q.x + r, number(extents[2]));
        EXPECT_LE(q.y + r, number(extents[3]));
      }
    }
  }
}

bool same(Point a, Point b) {
  return a.x == b.x && a.y == b.y;
}

// Whether the lines on the layer are A0-a, a-b and b-B0 for each configuration, in order.
void expectLinkageLines(const Drawing& d, const char* layer, const Linkage& k,
                        const std::vector<std::pair<Point, Point>>& configurations) {
  const auto lines = d.on(layer, "LINE");
  ASSERT_EQ(lines.size(), 3 * configurations.size()) << layer;
  for (std::size_t n = 0; n < configurations.size(); ++n) {
    const auto [a, b] = configurations[n];
    const Point ends[3][2] = {{k.a0, a}, {a, b}, {b, k.b0}};
    for (int i = 0; i < 3; ++i) {
      const Object* line = lines[3 * n + i];
      ASSERT_EQ(line->points(10).size(), 1u);
      EXPECT_TRUE(same(line->points(10)[0], ends[i][0])) << layer << " line " << 3 * n + i;
      EXPECT_TRUE(same(line->points(11)[0], ends[i][1])) << layer << " line " << 3 * n + i;
    }
  }
}

// The entities stand on the linkage's own numbers, read back exactly from their text.
TEST(DxfDrawing, TheEntitiesAreTheLinkagesOwnPointsLimitsAndCurves) {
  struct Case {
    const char* name;
    Linkage linkage;
    Motion motion;
    bool couplerPointGiven;
    std::size_t limits;  // limit positions drawn
  };
  const Linkage dc = doubleCrank();
  const Linkage thirds{{0.1, -1.0 / 3}, {1.0 / 7, 0.9}, {4, 1e-7}, {4.0 / 3, 3.25}, {2.5, 4.5}};
  const Case cases[] = {
      {"crank-rocker by its crank: the rocker's extremes", kCrankRocker, motion(Driver::Crank, 5),
       true, 2},
      {"crank-rocker by its rocker through its limits", kCrankRocker,
       motion(Driver::Rocker, 0.5, true), true, 2},
      {"double-crank without a coupler point: no limits, no plate",
       {dc.a0, dc.a1, dc.b0, dc.b1, {(dc.a1.x + dc.b1.x) / 2, (dc.a1.y + dc.b1.y) / 2}},
       motion(Driver::Crank, 7),
       false,
       0},
      {"coordinates with long decimals, coupler driven", thirds, motion(Driver::Coupler, -3), true,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Linkage& k = c.linkage;
    const Analysed a = analysed(k, c.motion, c.couplerPointGiven);
    const Drawing d = read(a.text);
    const Facts& f = a.report.facts;

    const auto ground = d.on("ground", "LINE");
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_TRUE(same(ground[0]->points(10)[0], k.a0));
    EXPECT_TRUE(same(ground[0]->points(11)[0], k.b0));
    expectLinkageLines(d, "links", k, {{k.a1, k.b1}});

    const auto pivots = d.on("pivots", "CIRCLE");
    ASSERT_EQ(pivots.size(), 4u);
    const Point centres[] = {k.a0, k.b0, k.a1, k.b1};
    const double longest =
        std::max({f.lengths.ground, f.lengths.crank, f.lengths.coupler, f.lengths.rocker});
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(same(pivots[i]->points()[0], centres[i])) << "pivot " << i;
      EXPECT_DOUBLE_EQ(number(pivots[i]->get(40)), longest / 40);
    }

    const auto plate = d.on("coupler-plate", "LWPOLYLINE");
    ASSERT_EQ(plate.size(), c.couplerPointGiven ? 1u : 0u);
    if (c.couplerPointGiven) {
      const auto v = plate[0]->points();
      ASSERT_EQ(v.size(), 3u);
      EXPECT_TRUE(same(v[0], k.a1) && same(v[1], k.b1) && same(v[2], k.p1));
      EXPECT_EQ(plate[0]->get(70), "1");  // closed
    }

    const auto curve = d.on("coupler-curve", "LWPOLYLINE");
    ASSERT_EQ(curve.size(), 1u);
    const auto vertices = curve[0]->points();
    ASSERT_EQ(vertices.size(), a.positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      ASSERT_TRUE(same(vertices[i], a.positions[i].p)) << "vertex " << i;
    }

    // The limits where the driver stops, or a crank-rocker's extremes: each configuration's
    // three links, and its coupler triangle.
    std::vector<std::pair<Point, Point>> limits;
    std::vector<Point> limitPoints;
    for (const auto* l : {&f.forwardLimit, &f.backwardLimit}) {
      if (*l) {
        limits.push_back({(*l)->a, (*l)->b});
        limitPoints.push_back((*l)->p);
      }
    }
    if (f.crankRocker) {
      for (const RockerToggle& t : f.crankRocker->toggles) {
        limits.push_back({t.a, t.b});
        limitPoints.push_back(t.p);
      }
    }
    EXPECT_EQ(limits.size(), c.limits);
    expectLinkageLines(d, "limit-positions", k, limits);
    const auto triangles = d.on("limit-positions", "LWPOLYLINE");
    ASSERT_EQ(triangles.size(), c.couplerPointGiven ? limits.size() : 0u);
    for (std::size_t n = 0; n < triangles.size(); ++n) {
      const auto v = triangles[n]->points();
      ASSERT_EQ(v.size(), 3u);
      EXPECT_TRUE(same(v[0], limits[n].first) && same(v[1], limits[n].second) &&
                  same(v[2], limitPoints[n]));
    }

    // The centrodes: the fixed one's pieces run through the instant centres in order, the
    // moving one's through the same centres seen from the coupler.
    const auto pieces = d.on("centrodes", "LWPOLYLINE");
    ASSERT_FALSE(pieces.empty());
    std::vector<Point> fixed, moving;
    for (const Position& p : a.positions) {
      if (!p.centreExists) continue;
      fixed.push_back(p.centre);
      moving.push_back(seenFromCoupler(k, p, p.centre));
    }
    std::size_t at = 0, drawn = 0;
    bool movingPart = false;
    for (const Object* piece : pieces) {
      const auto v = piece->points();
      EXPECT_GE(v.size(), 2u);
      const std::vector<Point>& along = movingPart ? moving : fixed;
      auto first =
          std::find_if(along.begin() + at, along.end(), [&](Point q) { return same(q, v[0]); });
      if (first == along.end() && !movingPart) {
        movingPart = true;
        at = 0;
        first = std::find_if(moving.begin(), moving.end(), [&](Point q) { return same(q, v[0]); });
      }
      const std::vector<Point>& source = movingPart ? moving : fixed;
      ASSERT_NE(first, source.end()) << "a centrode piece starts off the centres";
      at = static_cast<std::size_t>(first - source.begin());
      for (Point q : v) {
        ASSERT_LT(at, source.size());
        EXPECT_TRUE(same(q, source[at])) << "centrode vertex " << at;
        ++at;
      }
      drawn += v.size();
    }
    EXPECT_TRUE(movingPart) << "no moving centrode";
    EXPECT_GT(drawn, fixed.size() / 2) << "most of the centrodes lie within the box";
  }
}

TEST(DxfDrawing, TheLengthUnitIsTheHeadersDrawingUnit) {
  struct Case {
    const char* unit;
    int code;
    const char* measurement;  // "" when the header has none
  };
  const Case cases[] = {{"", 0, ""},        {"mm", 4, "1"},     {"in", 1, "0"},
                        {"Inches", 1, "0"}, {"m", 6, "1"},      {"cm", 5, "1"},
                        {"ft", 2, "0"},     {"um", 13, "1"},    {"\xC2\xB5m", 13, "1"},
                        {"MM", 0, ""},      {"furlong", 0, ""}, {"yd", 10, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(dxfUnitCode(c.unit), c.code);
    const Drawing d = read(analysed(kCrankRocker, motion(Driver::Crank, 30), true, c.unit).text);
    EXPECT_EQ(d.header.at("$INSUNITS"), std::to_string(c.code));
    EXPECT_EQ(d.header.count("$MEASUREMENT") ? d.header.at("$MEASUREMENT") : "", c.measurement);
  }
}

// A long motion's curve is thinned evenly, every other position as often as needed, to fewer
// than 200,000 vertices, from the first position to the very last.
TEST(DxfDrawing, ALongMotionsCurveIsThinnedEvenlyAndKeepsItsEnds) {
  Motion m = motion(Driver::Crank, 0.0015);
  m.rangeDegrees = 360 - 0.0015;  // an odd number of steps: the last is not on the stride
  const Analysed a = analysed(kCrankRocker, m, true);
  ASSERT_GT(a.positions.size(), 200000u);
  ASSERT_EQ(a.positions.size() % 2, 0u);
  const Drawing d = read(a.text);
  const auto curve = d.on("coupler-curve", "LWPOLYLINE");
  ASSERT_EQ(curve.size(), 1u);
  const auto v = curve[0]->points();
  EXPECT_LT(v.size(), 200000u);
  EXPECT_GE(v.size(), 100000u);
  const std::size_t stride = (a.positions.size() - 1) / (v.size() - 2);
  EXPECT_EQ(stride & (stride - 1), 0u) << stride << " is not a power of two";
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    ASSERT_TRUE(same(v[i], a.positions[i * stride].p)) << "vertex " << i;
  }
  EXPECT_TRUE(same(v.back(), a.positions.back().p));
}

// A linkage file's document drawn whole: the same text as the writer fed by the analysis, or
// the reason it cannot be drawn.
TEST(DxfDrawing, ADocumentIsDrawnAsItsAnalysisOrRefusedWithTheReason) {
  LinkageDocument doc;
  doc.points = {kCrankRocker.a0, kCrankRocker.a1, kCrankRocker.b0, kCrankRocker.b1};
  doc.couplerPoint = {CouplerPointForm::Fixed, kCrankRocker.p1};
  doc.unit = "mm";
  doc.motion = motion(Driver::Crank, 5);
  doc.motion.wholeCircuit = false;
  const DxfDrawing drawing = dxfOfDocument(doc);
  EXPECT_TRUE(drawing.problem.empty()) << drawing.problem;
  EXPECT_EQ(drawing.text, analysed(kCrankRocker, motion(Driver::Crank, 5), true, "mm").text);

  LinkageDocument apart;
  apart.byLengths = true;
  apart.lengths.lengths = {10, 1, 2, 3};  // the coupler and rocker cannot reach across
  const DxfDrawing refused = dxfOfDocument(apart);
  EXPECT_TRUE(refused.text.empty());
  EXPECT_NE(refused.problem.find("cannot close"), std::string::npos) << refused.problem;
}

}  // namespace
}  // namespace torvek::reports
