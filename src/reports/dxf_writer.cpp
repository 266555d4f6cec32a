// The DXF drawing: the entities gathered from the report and the positions, then the whole
// file (header, tables, blocks, entities, objects) written at the end, every object with its
// handle and its owner's.
#include "reports/dxf_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "base/shortest_text.h"
#include "reports/svg_parts.h"

namespace torvek::reports {

namespace {

// A curve of twice this many positions is thinned evenly (every other one goes, as often as
// needed), so that it keeps from this many to fewer than twice as many and its last position.
constexpr std::size_t kMaxCurvePoints = 100000;
// The pivots' circles: this share of the longest link.
constexpr double kPivotRadiusShare = 1.0 / 40;

struct Layer {
  const char* name;
  int colour;  // AutoCAD's colour index
};

// Entities name their layer by text, so a layer name used in gather, linkage or centrode has to
// stand here too. writeTables writes one LAYER record for each row and takes its record count from
// the table's size.
constexpr Layer kLayers[] = {
    {"ground", 8},        {"links", 7},           {"pivots", 3},    {"coupler-plate", 4},
    {"coupler-curve", 1}, {"limit-positions", 6}, {"centrodes", 5},
};

// The order of Kind matters: writeEntity uses its value as the index into its tables of entity
// names and class names.
struct Entity {
  enum class Kind { Line, Circle, Polyline } kind;
  const char* layer;
  std::vector<Point> points;  // both ends, the centre, or the vertices
  // Stays 0 for lines and polylines, so that file() can widen the extents by it for any kind of
  // entity.
  double radius = 0;
  bool closed = false;
};

// The length units DXF has a code for, by the names a user gives them: symbols as written,
// words in any case.
struct Unit {
  int code;
  bool imperial;
  // A row with fewer names than places leaves the rest null, which is why unitNamed tests each
  // pointer before it compares.
  const char* symbols[3];
  const char* words[4];
};

constexpr Unit kUnits[] = {
    {1, true, {"in", "\""}, {"inch", "inches"}},
    {2, true, {"ft", "'"}, {"foot", "feet"}},
    {3, true, {"mi"}, {"mile", "miles"}},
    {4, false, {"mm"}, {"millimetre", "millimetres", "millimeter", "millimeters"}},
    {5, false, {"cm"}, {"centimetre", "centimetres", "centimeter", "centimeters"}},
    {6, false, {"m"}, {"metre", "metres", "meter", "meters"}},
    {7, false, {"km"}, {"kilometre", "kilometres", "kilometer", "kilometers"}},
    {9, true, {"mil", "thou"}, {"mils"}},
    {10, true, {"yd"}, {"yard", "yards"}},
    {12, false, {"nm"}, {"nanometre", "nanometres", "nanometer", "nanometers"}},
    {13,
     false,
     {"um", "\xC2\xB5m", "\xCE\xBCm"},
     {"micron", "microns", "micrometre", "micrometer"}},
    {14, false, {"dm"}, {"decimetre", "decimetres", "decimeter", "decimeters"}},
};

bool sameWord(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts keep bytes above 127 from reaching std::tolower as negative values, which it does not
  // accept.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Finds the row for a user's unit name: "mm" gives the row of code 4 and "Feet" that of code 2,
// but "MM" gives nullptr, since symbols must match exactly. An empty name matches nothing either.
const Unit* unitNamed(std::string_view name) {
  for (const Unit& u : kUnits) {
    for (const char* s : u.symbols) {
      if (s && name == s) return &u;
    }
    for (const char* w : u.words) {
      if (w && sameWord(name, w)) return &u;
    }
  }
  return nullptr;
}

// The file's text: group codes and values, a handle for every object.
class Dxf {
 public:
  std::string text;

  // Writes one group as two lines, the code padded to three places and then the value, so code 0
  // with "EOF" becomes "  0" and "EOF". The value must hold no line end, or the reader would take
  // its rest for the next code.
  void pair(int code, std::string_view value) {
    char head[8];
    const int n = std::snprintf(head, sizeof head, "%3d\n", code);
    text.append(head, static_cast<std::size_t>(n));
    text.append(value);
    text += '\n';
  }
  void pair(int code, int value) { pair(code, std::string_view(std::to_string(value))); }
  // A coordinate or length: the shortest text that reads back as the same double (no "-0").
  void number(int code, double value) { pair(code, std::string_view(shortestText(value + 0.0))); }
  // The codes of a point's coordinates lie 10 apart: a point at code 11 puts x under 11 and y
  // under 21, and point3 adds z under 31.
  void point(int code, Point p) {
    number(code, p.x);
    number(code + 10, p.y);
  }
  void point3(int code, Point p) {
    point(code, p);
    number(code + 20, 0);
  }
  // A new handle, written with `code` (5, or 105 for a dimension style), and returned.
  unsigned handle(int code = 5) {
    // Handles count up from 1, so each is unique within one Dxf and 0 stays free to mean no owner.
    const unsigned h = next_++;
    pair(code, hex(h));
    return h;
  }
  void owner(unsigned h) { pair(330, hex(h)); }
  void reference(int code, unsigned h) { pair(code, hex(h)); }
  // The handle the next object would get. file() writes it as the header's seed, so it must be
  // read after the last object of the body.
  unsigned nextHandle() const { return next_; }
  static std::string hex(unsigned h) {
    char t[16];
    std::snprintf(t, sizeof t, "%X", h);
    return t;
  }

 private:
  unsigned next_ = 1;
};

struct Extents {
  // The box starts inside out, so the first point taken sets both corners. A NaN coordinate fails
  // the comparisons in std::min and std::max and leaves the box as it was.
  Point lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
  void take(Point q, double r = 0) {
    lo = {std::min(lo.x, q.x - r), std::min(lo.y, q.y - r)};
    hi = {std::max(hi.x, q.x + r), std::max(hi.y, q.y + r)};
  }
  // Looking at x is enough, because take moves x and y together.
  bool empty() const { return !(lo.x <= hi.x); }
};

// Collects during the run and writes only in end(), as the header needs the extents and the last
// handle. The calls must come as begin, position for each position, then end. The kept positions
// and entities are not cleared in between, so one writer serves one analysis, and the stream must
// outlive it.
class DxfWriter : public AnalysisWriter {
 public:
  explicit DxfWriter(std::ostream& out) : out_(out) {}

  // The report is copied because gather() and file() read it only in end().
  void begin(const AnalysisReport& r) override { report_ = r; }

  void position(const Position& p) override {
    // kept_ holds the positions whose count is a multiple of stride_. The 200000th kept position
    // halves the list to the counts 0, 2, ... 199998 and doubles the stride to 2, so the next one
    // kept is 200000 and the spacing stays even.
    if (count_++ % stride_ == 0) kept_.push_back(p);
    if (kept_.size() >= 2 * kMaxCurvePoints) {
      std::vector<Position> thinned;
      for (std::size_t i = 0; i < kept_.size(); i += 2) thinned.push_back(kept_[i]);
      kept_.swap(thinned);
      stride_ *= 2;
    }
    // Noted whether or not the stride keeps it, so that end() can still close the curves with the
    // true last position.
    last_ = p;
  }

  void end(const Summary&) override {
    // The last position ends the curves, thinned or not.
    if (!kept_.empty() && kept_.back().step != last_.step) kept_.push_back(last_);
    // gather() fills entities_ from the kept positions, so it runs after the last one is added and
    // before file(), which only reads the entities.
    gather();
    const std::string text = file();
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
  }

 private:
  void gather();
  void linkage(const char* linksLayer, Point a, Point b, Point p);
  void centrode(bool moving, const svg::Box& box);
  std::string file() const;
  void writeTables(Dxf& d, const Extents& extents, unsigned& modelSpace,
                   unsigned& paperSpace) const;
  void writeEntity(Dxf& d, const Entity& e, unsigned owner) const;

  std::ostream& out_;
  AnalysisReport report_;
  std::vector<Position> kept_;
  Position last_;
  std::size_t stride_ = 1;
  std::size_t count_ = 0;
  std::vector<Entity> entities_;
};

// Adds the linkage in one position: the moving points are passed in, while the fixed pivots come
// from the report.
void DxfWriter::linkage(const char* layer, Point a, Point b, Point p) {
  const Linkage& k = report_.linkage;
  // Crank, coupler and rocker, as a chain from one fixed pivot to the other.
  for (const auto& [from, to] : {std::pair{k.a0, a}, {a, b}, {b, k.b0}}) {
    entities_.push_back({Entity::Kind::Line, layer, {from, to}});
  }
  // Without a given coupler point there is no triangle, though gather() still draws the path of P.
  // The triangle holds three vertices, and its closed flag supplies the side from P back to A.
  if (report_.facts.couplerPointGiven) {
    entities_.push_back({Entity::Kind::Polyline,
                         layer == kLayers[1].name ? "coupler-plate" : layer,
                         {a, b, p},
                         0,
                         true});
  }
}

// The linkage's box (the first position, every position and the limits) widened by half its
// size on every side: the centrodes are drawn within it, as the plot draws them.
svg::Box centrodeBox(const AnalysisReport& r, const std::vector<Position>& positions) {
  Extents e;
  const Linkage& k = r.linkage;
  for (Point q : {k.a0, k.a1, k.b0, k.b1, k.p1}) e.take(q);
  for (const Position& p : positions) {
    for (Point q : {p.a, p.b, p.p}) e.take(q);
  }
  for (const std::optional<Limit>* l : {&r.facts.forwardLimit, &r.facts.backwardLimit}) {
    if (*l) {
      for (Point q : {(*l)->a, (*l)->b, (*l)->p}) e.take(q);
    }
  }
  // Half of the larger side is added all round: a linkage 10 wide and 4 high gets a margin of 5
  // and so a box 20 by 14. The floor of 1e-9 keeps the box from having no size when the points
  // coincide.
  const double half = std::max({e.hi.x - e.lo.x, e.hi.y - e.lo.y, 1e-9}) / 2;
  return {e.lo.x - half, e.hi.x + half, e.lo.y - half, e.hi.y + half};
}

// Walks the kept positions once and cuts the curve into pieces. The fixed centrode takes the
// instant centre as it is, the moving one the centre as seen from the coupler.
void DxfWriter::centrode(bool moving, const svg::Box& box) {
  std::vector<Point> piece;
  auto finish = [&] {
    // A piece of a single point is dropped, since it has no segment to draw.
    if (piece.size() >= 2) entities_.push_back({Entity::Kind::Polyline, "centrodes", piece});
    piece.clear();
  };
  for (const Position& p : kept_) {
    // The centre is carried over to the coupler only where it exists.
    const Point c = p.centreExists && moving
                        ? analysis::seenFromCoupler(report_.linkage, p, p.centre)
                        : p.centre;
    // A missing, infinite or far-off centre ends the piece, so that no straight line is drawn
    // across the gap to the next usable point.
    if (!p.centreExists || !std::isfinite(c.x) || !std::isfinite(c.y) || !box.holds(c)) {
      finish();
      continue;
    }
    piece.push_back(c);
  }
  // The last piece is still open when the positions run out.
  finish();
}

// Turns the report and the kept positions into entities, in the order in which file() writes them.
void DxfWriter::gather() {
  const Linkage& k = report_.linkage;
  const LinkLengths& l = report_.facts.lengths;
  // A longest link of 80 gives circles of radius 2.
  const double radius = kPivotRadiusShare * std::max({l.ground, l.crank, l.coupler, l.rocker});
  entities_.push_back({Entity::Kind::Line, "ground", {k.a0, k.b0}});
  linkage("links", k.a1, k.b1, k.p1);
  for (Point q : {k.a0, k.b0, k.a1, k.b1}) {
    entities_.push_back({Entity::Kind::Circle, "pivots", {q}, radius});
  }
  // A single position makes no curve.
  if (kept_.size() >= 2) {
    Entity curve{Entity::Kind::Polyline, "coupler-curve", {}};
    for (const Position& p : kept_) curve.points.push_back(p.p);
    entities_.push_back(std::move(curve));
  }
  for (const std::optional<Limit>* limit :
       {&report_.facts.forwardLimit, &report_.facts.backwardLimit}) {
    if (*limit) linkage("limit-positions", (*limit)->a, (*limit)->b, (*limit)->p);
  }
  // The two positions where the rocker turns back share the layer of the driver's limits.
  if (report_.facts.crankRocker) {
    for (const RockerToggle& t : report_.facts.crankRocker->toggles) {
      linkage("limit-positions", t.a, t.b, t.p);
    }
  }
  // Both centrodes are cut by the same box, which is measured from the kept positions and so comes
  // after any thinning.
  const svg::Box box = centrodeBox(report_, kept_);
  centrode(false, box);
  centrode(true, box);
}

// Writes the groups in a fixed order: type, handle, owner, the common subclass with the layer,
// then the entity's own subclass with its geometry. Each group 100 opens the subclass its
// following groups belong to, so they cannot be moved freely.
void DxfWriter::writeEntity(Dxf& d, const Entity& e, unsigned owner) const {
  static constexpr const char* kNames[] = {"LINE", "CIRCLE", "LWPOLYLINE"};
  static constexpr const char* kClasses[] = {"AcDbLine", "AcDbCircle", "AcDbPolyline"};
  const int kind = static_cast<int>(e.kind);
  d.pair(0, kNames[kind]);
  d.handle();
  d.owner(owner);
  d.pair(100, "AcDbEntity");
  d.pair(8, e.layer);
  d.pair(100, kClasses[kind]);
  switch (e.kind) {
    case Entity::Kind::Line:
      d.point3(10, e.points[0]);
      d.point3(11, e.points[1]);
      break;
    case Entity::Kind::Circle:
      d.point3(10, e.points[0]);
      d.number(40, e.radius);
      break;
    case Entity::Kind::Polyline:
      // The vertex count stands ahead of the vertices it announces.
      d.pair(90, static_cast<int>(e.points.size()));
      d.pair(70, e.closed ? 1 : 0);
      // Vertices of an LWPOLYLINE have only x and y, hence point and not point3.
      for (Point q : e.points) d.point(10, q);
      break;
  }
}

// A table's head: its name, handle, no owner, the number of its records.
unsigned tableHead(Dxf& d, const char* name, int records) {
  // Returns the table's handle, which its records must name as owner. The caller then writes as
  // many records as it announced and closes the table with ENDTAB.
  d.pair(0, "TABLE");
  d.pair(2, name);
  const unsigned h = d.handle();
  d.owner(0);
  d.pair(100, "AcDbSymbolTable");
  d.pair(70, records);
  return h;
}

// A record's head: its type, handle, owner (the table), its subclass, name and flags.
unsigned recordHead(Dxf& d, const char* type, unsigned table, const char* subclass,
                    const char* name, int handleCode = 5) {
  // Writes only what the kinds of record share; the caller goes on with the record's own groups
  // straight after it.
  d.pair(0, type);
  const unsigned h = d.handle(handleCode);
  d.owner(table);
  d.pair(100, "AcDbSymbolTableRecord");
  d.pair(100, subclass);
  d.pair(2, name);
  if (std::string_view(type) != "BLOCK_RECORD") d.pair(70, 0);
  return h;
}

// The view of *Active: the whole screen, centred on the drawing's extents and a little larger,
// seen from +z, with no snap or grid.
void activeView(Dxf& d, const Extents& extents) {
  const Point centre{(extents.lo.x + extents.hi.x) / 2, (extents.lo.y + extents.hi.y) / 2};
  const double width = extents.hi.x - extents.lo.x, height = extents.hi.y - extents.lo.y;
  constexpr double kAspect = 1.5;
  d.point(10, {0, 0});
  d.point(11, {1, 1});
  d.point(12, centre);
  d.point(13, {0, 0});
  d.point(14, {1, 1});
  d.point(15, {0, 0});
  // point writes x and y only, so the next line completes the direction with z = 1, the view from
  // +z.
  d.point(16, {0, 0});
  d.number(36, 1);
  d.point3(17, {0, 0});
  // The view's height has to hold the width too. Extents 300 wide and 100 high need 300 / 1.5 =
  // 200, and with a tenth more 220, which shows 330 across. The floor keeps the height above zero
  // for a drawing without size.
  d.number(40, std::max({height, width / kAspect, 1e-9}) * 1.1);
  d.number(41, kAspect);
  d.number(42, 50);
  for (int code : {43, 44, 50, 51}) d.number(code, 0);
  for (const auto& [code, value] :
       {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 3}, {75, 0}, {76, 0}, {77, 0}, {78, 0}}) {
    d.pair(code, value);
  }
}

void DxfWriter::writeTables(Dxf& d, const Extents& extents, unsigned& modelSpace,
                            unsigned& paperSpace) const {
  // Writes the whole TABLES section and hands back the handles of the two block records, which
  // file() needs as owners of the blocks and entities. The variable t holds the table being
  // written, so records must follow their own table's head.
  d.pair(0, "SECTION");
  d.pair(2, "TABLES");
  unsigned t = tableHead(d, "VPORT", 1);
  recordHead(d, "VPORT", t, "AcDbViewportTableRecord", "*Active");
  activeView(d, extents);
  d.pair(0, "ENDTAB");

  t = tableHead(d, "LTYPE", 3);
  // The number of names here must match the 3 given to tableHead.
  for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
    recordHead(d, "LTYPE", t, "AcDbLinetypeTableRecord", name);
    d.pair(3, std::string_view(name) == "Continuous" ? "Solid line" : "");
    d.pair(72, 65);
    d.pair(73, 0);
    d.number(40, 0);
  }
  d.pair(0, "ENDTAB");

  t = tableHead(d, "LAYER", 1 + static_cast<int>(std::size(kLayers)));
  // Layer 0 is not in kLayers, hence the 1 added to the count, 8 in all. The block entities in
  // file() lie on it.
  recordHead(d, "LAYER", t, "AcDbLayerTableRecord", "0");
  d.pair(62, 7);
  d.pair(6, "Continuous");
  for (const Layer& layer : kLayers) {
    recordHead(d, "LAYER", t, "AcDbLayerTableRecord", layer.name);
    d.pair(62, layer.colour);
    d.pair(6, "Continuous");
  }
  d.pair(0, "ENDTAB");

  t = tableHead(d, "STYLE", 1);
  recordHead(d, "STYLE", t, "AcDbTextStyleTableRecord", "Standard");
  d.number(40, 0);
  d.number(41, 1);
  d.number(50, 0);
  d.pair(71, 0);
  d.number(42, 2.5);
  d.pair(3, "txt");
  d.pair(4, "");
  d.pair(0, "ENDTAB");

  // VIEW and UCS are written as empty tables, with a head and no records.
  tableHead(d, "VIEW", 0);
  d.pair(0, "ENDTAB");
  tableHead(d, "UCS", 0);
  d.pair(0, "ENDTAB");

  t = tableHead(d, "APPID", 1);
  recordHead(d, "APPID", t, "AcDbRegAppTableRecord", "ACAD");
  d.pair(0, "ENDTAB");

  t = tableHead(d, "DIMSTYLE", 1);
  d.pair(100, "AcDbDimStyleTable");
  // A dimension style's handle goes under 105 instead of 5, the one record here that differs.
  recordHead(d, "DIMSTYLE", t, "AcDbDimStyleTableRecord", "Standard", 105);
  d.pair(0, "ENDTAB");

  t = tableHead(d, "BLOCK_RECORD", 2);
  modelSpace = recordHead(d, "BLOCK_RECORD", t, "AcDbBlockTableRecord", "*Model_Space");
  paperSpace = recordHead(d, "BLOCK_RECORD", t, "AcDbBlockTableRecord", "*Paper_Space");
  d.pair(0, "ENDTAB");
  d.pair(0, "ENDSEC");
}

std::string DxfWriter::file() const {
  // The same extents set the opening view and the header's $EXTMIN and $EXTMAX.
  Extents extents;
  for (const Entity& e : entities_) {
    for (Point q : e.points) extents.take(q, e.radius);
  }
  // With no usable point the box falls back to the origin, so that no infinity is written.
  if (extents.empty()) extents.take({0, 0});
  Dxf body;
  unsigned modelSpace = 0, paperSpace = 0;
  // The tables come first because they create the handles of the two spaces used below.
  writeTables(body, extents, modelSpace, paperSpace);

  body.pair(0, "SECTION");
  body.pair(2, "BLOCKS");
  for (const auto& [space, name] :
       {std::pair{modelSpace, "*Model_Space"}, {paperSpace, "*Paper_Space"}}) {
    // A block's begin and its end are each an entity of the space, on layer 0.
    const auto entityOfSpace = [&body, paperSpace, space = space](const char* kind) {
      body.pair(0, kind);
      body.handle();
      body.owner(space);
      body.pair(100, "AcDbEntity");
      // Group 67 marks what belongs to the paper space; the model space goes without it.
      if (space == paperSpace) body.pair(67, 1);
      body.pair(8, "0");
    };
    entityOfSpace("BLOCK");
    body.pair(100, "AcDbBlockBegin");
    body.pair(2, name);
    body.pair(70, 0);
    body.point3(10, {0, 0});
    body.pair(3, name);
    body.pair(1, "");
    entityOfSpace("ENDBLK");
    body.pair(100, "AcDbBlockEnd");
  }
  body.pair(0, "ENDSEC");

  body.pair(0, "SECTION");
  body.pair(2, "ENTITIES");
  // The whole drawing belongs to the model space, and the paper space stays empty.
  for (const Entity& e : entities_) writeEntity(body, e, modelSpace);
  body.pair(0, "ENDSEC");

  body.pair(0, "SECTION");
  body.pair(2, "OBJECTS");
  body.pair(0, "DICTIONARY");
  const unsigned root = body.handle();
  body.owner(0);
  body.pair(100, "AcDbDictionary");
  body.pair(281, 1);
  body.pair(3, "ACAD_GROUP");
  // Refers to the group dictionary before it is written. This holds because the next handle taken
  // is that dictionary's own: a new object put between the two would make root + 1 point at the
  // wrong one.
  body.reference(350, root + 1);
  body.pair(0, "DICTIONARY");
  body.handle();
  body.owner(root);
  body.pair(100, "AcDbDictionary");
  body.pair(281, 1);
  body.pair(0, "ENDSEC");
  body.pair(0, "EOF");

  // The header is built last but stands first in the file. It gets its own Dxf, which hands out no
  // handles, so the body's numbering is undisturbed.
  Dxf head;
  head.pair(0, "SECTION");
  head.pair(2, "HEADER");
  head.pair(9, "$ACADVER");
  head.pair(1, "AC1015");
  head.pair(9, "$HANDSEED");
  head.pair(5, Dxf::hex(body.nextHandle()));
  head.pair(9, "$INSUNITS");
  head.pair(70, dxfUnitCode(report_.lengthUnit));
  // For an unknown or empty unit $INSUNITS is 0 and $MEASUREMENT is left out, rather than claiming
  // metric or imperial.
  if (const Unit* unit = unitNamed(report_.lengthUnit)) {
    head.pair(9, "$MEASUREMENT");
    head.pair(70, unit->imperial ? 0 : 1);
  }
  head.pair(9, "$EXTMIN");
  head.point3(10, extents.lo);
  head.pair(9, "$EXTMAX");
  head.point3(10, extents.hi);
  head.pair(0, "ENDSEC");
  head.pair(0, "SECTION");
  head.pair(2, "CLASSES");
  head.pair(0, "ENDSEC");

  return head.text + body.text;
}

}  // namespace

int dxfUnitCode(std::string_view unit) {
  const Unit* u = unitNamed(unit);
  return u ? u->code : 0;
}

std::unique_ptr<AnalysisWriter> makeDxfWriter(std::ostream& out) {
  return std::make_unique<DxfWriter>(out);
}

// Checks the document step by step and returns with the problem's text and no drawing at the first
// failure; on success the problem is empty.
DxfDrawing dxfOfDocument(LinkageDocument document) {
  const FirstPosition first = firstPositionOf(document);
  if (!first.linkage) return {{}, first.problem};
  Motion motion = document.motion;
  // The whole circuit is run only when the motion goes through its limits and the document gives
  // no range of its own.
  motion.wholeCircuit = motion.throughLimits && !document.rangeGiven;
  if (const auto problem = analysis::assemblyProblem(*first.linkage, motion.driver)) {
    return {{}, cannotAssembleMessage(*problem)};
  }
  AnalysisReport report{*first.linkage, motion, analysis::linkageFacts(*first.linkage, motion)};
  // These fields must be set before writer.begin, which copies the report.
  report.facts.couplerPointGiven = document.couplerPoint.form != CouplerPointForm::Middle;
  report.lengthUnit = document.unit;
  report.firstPositionFromLengths = document.byLengths;
  // Counted before the run, so that a motion that is too long costs no analysis. Exactly
  // kMaxPositions is still allowed.
  if (analysis::positionCount(report.facts, motion) > analysis::kMaxPositions) {
    return {{},
            "the motion has more than " + std::to_string(analysis::kMaxPositions) + " positions"};
  }
  std::ostringstream out;
  DxfWriter writer(out);
  writer.begin(report);
  const Summary summary = analysis::analyseMotion(*first.linkage, report.facts, motion,
                                                  [&](const Position& p) { writer.position(p); });
  writer.end(summary);
  return {out.str(), {}};
}

}  // namespace torvek::reports
