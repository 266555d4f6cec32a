// The linkage file's "mechanism" part (version 2): a mechanism other than the four-bar by its
// kind and dimensions, read into the document and written back, and the motion as such a
// mechanism takes it (no driver to choose, no four-bar forms).
#include <string>
#include <vector>

#include "reports/linkage_file_reader.h"

namespace torvek::reports {

bool isSixBarKind(const std::string& kind) {
  return kind == "watt-ii" || kind == "stephenson-iii" || kind == "slider-six-bar";
}

namespace linkage_file {

namespace {

const char* const kKinds[] = {"slider-crank", "inverted-slider-crank", "watt-ii", "stephenson-iii",
                              "slider-six-bar"};
const char* const kInputs[] = {"crank", "slider"};

// A six-bar's points: the four-bar's pivots, the point its second dyad hangs on (C1 on the
// rocker of a Watt II, else the coupler point P1), that dyad's joint D1 and its fixed pivot D0
// (none for a slider, whose line is the slide angle's through D1).
struct SixBarPoint {
  const char* name;
  Point MechanismPart::*point;
};

std::vector<SixBarPoint> sixBarPoints(const std::string& kind) {
  std::vector<SixBarPoint> points = {{"a0", &MechanismPart::a0},
                                     {"a1", &MechanismPart::a1},
                                     {"b0", &MechanismPart::b0},
                                     {"b1", &MechanismPart::b1},
                                     {kind == "watt-ii" ? "c1" : "p1", &MechanismPart::c1},
                                     {"d1", &MechanismPart::d1}};
  if (kind != "slider-six-bar") points.push_back({"d0", &MechanismPart::d0});
  return points;
}

// The lengths of a slider-crank or an inverted slider-crank, in the kind's order.
std::vector<const char*> lengthNames(const std::string& kind) {
  if (kind == "slider-crank") return {"crank", "rod", "offset"};
  return {"crank", "ground", "slot"};
}

void readSixBar(const Reader& r, Fields& f, MechanismPart& m) {
  const std::vector<SixBarPoint> points = sixBarPoints(m.kind);
  std::string hint = ": a " + m.kind + " is given by the points";
  for (const SixBarPoint& p : points)
    hint += std::string(&p == &points.front() ? " " : ", ") + p.name;
  Fields p(r, f.required("points", hint), "mechanism.points");
  for (const SixBarPoint& point : points) {
    m.*point.point = r.point(p.required(point.name, hint), p.pathOf(point.name));
  }
  p.refuseUnknown();
  if (m.kind == "slider-six-bar") {
    if (const json* v = f.optional("slide_angle")) {
      m.slideAngle = r.number(*v, "mechanism.slide_angle");
    }
  }
}

void readSliders(const Reader& r, Fields& f, MechanismPart& m) {
  const bool slider = m.kind == "slider-crank";
  const std::string hint = slider ? ": give the crank, the rod and the offset"
                                  : ": give the crank, the ground and the slot";
  Fields l(r, f.required("lengths", hint), "mechanism.lengths");
  for (const char* name : lengthNames(m.kind)) {
    const bool offset = std::string_view(name) == "offset";
    if (offset) {
      // The slider's line may pass on either side of the crank's pivot, or through it.
      const json* v = l.optional(name);
      m.dimensions.push_back(v ? r.number(*v, l.pathOf(name)) : 0);
    } else {
      m.dimensions.push_back(r.positive(l.required(name, hint), l.pathOf(name)));
    }
  }
  l.refuseUnknown();
  if (const json* v = f.optional("crank_angle")) {
    m.crankAngle = r.number(*v, "mechanism.crank_angle");
  }
  if (const json* v = f.optional("a0")) m.a0 = r.point(*v, "mechanism.a0");
  if (slider) {
    if (const json* v = f.optional("slide_angle")) {
      m.slideAngle = r.number(*v, "mechanism.slide_angle");
    }
    if (const json* v = f.optional("input")) {
      m.bySlider = r.choice(*v, "mechanism.input", kInputs) == 1;
    }
  } else if (const json* v = f.optional("ground_angle")) {
    m.groundAngle = r.number(*v, "mechanism.ground_angle");
  }
}

}  // namespace

void readMechanism(const Reader& r, const json& value, LinkageDocument& d) {
  Fields f(r, value, "mechanism");
  MechanismPart m;
  m.kind =
      kKinds[r.choice(f.required("kind", ": give the mechanism's kind"), "mechanism.kind", kKinds)];
  if (isSixBarKind(m.kind)) {
    readSixBar(r, f, m);
  } else {
    readSliders(r, f, m);
  }
  f.refuseUnknown();
  d.mechanism = std::move(m);
}

std::string mechanismText(const MechanismPart& m) {
  std::vector<std::string> fields = {"\"kind\": " + quoted(m.kind)};
  if (isSixBarKind(m.kind)) {
    std::string points = "\"points\": {\n";
    const std::vector<SixBarPoint> all = sixBarPoints(m.kind);
    for (const SixBarPoint& p : all) {
      points += std::string("      \"") + p.name + "\": " + pointText(m.*p.point) +
                (&p == &all.back() ? "\n" : ",\n");
    }
    fields.push_back(points + "    }");
    if (m.kind == "slider-six-bar")
      fields.push_back("\"slide_angle\": " + numberText(m.slideAngle));
  } else {
    std::string lengths = "\"lengths\": {";
    const std::vector<const char*> names = lengthNames(m.kind);
    for (std::size_t n = 0; n < names.size(); ++n) {
      const double value = n < m.dimensions.size() ? m.dimensions[n] : 0;
      lengths += std::string(n == 0 ? "\"" : ", \"") + names[n] + "\": " + numberText(value);
    }
    fields.push_back(lengths + "}");
    fields.push_back("\"crank_angle\": " + numberText(m.crankAngle));
    if (m.kind == "slider-crank") {
      fields.push_back("\"slide_angle\": " + numberText(m.slideAngle));
    } else {
      fields.push_back("\"ground_angle\": " + numberText(m.groundAngle));
    }
    fields.push_back("\"a0\": " + pointText(m.a0));
    if (m.kind == "slider-crank") {
      fields.push_back(std::string("\"input\": \"") + kInputs[m.bySlider ? 1 : 0] + "\"");
    }
  }
  std::string out = "  \"mechanism\": {\n";
  for (std::size_t n = 0; n < fields.size(); ++n) {
    out += "    " + fields[n] + (n + 1 < fields.size() ? ",\n" : "\n");
  }
  return out + "  }";
}

std::string mechanismMotionText(const LinkageDocument& d) {
  const Motion& m = d.motion;
  std::string out = "  \"motion\": {\n";
  if (d.rangeGiven) out += "    \"range\": " + numberText(m.rangeDegrees) + ",\n";
  if (d.stepGiven) out += "    \"step\": " + numberText(m.stepDegrees) + ",\n";
  out += "    \"speed\": " + numberText(m.speed) + ",\n";
  out += "    \"acceleration\": " + numberText(m.acceleration) + ",\n";
  out += std::string("    \"through_limits\": ") + (m.throughLimits ? "true" : "false") + "\n";
  return out + "  }";
}

}  // namespace linkage_file

}  // namespace torvek::reports
