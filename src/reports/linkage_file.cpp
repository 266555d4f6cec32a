// The linkage file: nlohmann::json reads the text; a first pass over it with the SAX interface
// finds the line of every field and refuses repeated keys, and the document is then taken from
// the parsed value field by field, each field taken once so that what is left is unknown.
#include "reports/linkage_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "base/message_text.h"
#include "base/shortest_text.h"
#include "reports/linkage_file_reader.h"

namespace torvek::reports {

namespace {

using nlohmann::json;
using namespace linkage_file;

// A character iterator that counts the line ends it has gone past, so that the SAX handler
// knows on which line the parser stands.
class LineCountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Copies share the counter through the pointer, so whichever copy the parser advances, the
  // handler sees the same line number. The int must outlive them.
  LineCountingIterator(const char* at, int* line) : at_(at), line_(line) {}
  reference operator*() const { return *at_; }
  LineCountingIterator& operator++() {
    // The count rises when the line end is passed, not when it is read, and the character is
    // looked at before the step, so an iterator at the end must not be advanced.
    if (*at_ == '\n') ++*line_;
    ++at_;
    return *this;
  }
  LineCountingIterator operator++(int) {
    LineCountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const LineCountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const LineCountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  int* line_;
};

// nlohmann's words without the "; last read: '...'" that repeats the bytes it stopped at: the
// file may be anything (a key file opened by mistake), and the refusal says where and what is
// wrong without repeating any of it. What it expected instead is kept, as it names a token.
std::string withoutLastRead(const std::string& what) {
  const std::string lastRead = "; last read: '";
  const std::size_t at = what.find(lastRead);
  if (at == std::string::npos) return what;
  static const char* const kTokens[] = {"true literal",
                                        "false literal",
                                        "null literal",
                                        "string literal",
                                        "number literal",
                                        "'['",
                                        "'{'",
                                        "']'",
                                        "'}'",
                                        "':'",
                                        "','",
                                        "end of input",
                                        "'[', '{', or a literal"};
  const std::string expected = "; expected ";
  const std::size_t tail = what.rfind(expected);
  if (tail != std::string::npos && tail > at) {
    const std::string token = what.substr(tail + expected.size());
    for (const char* t : kTokens) {
      if (token == t) return what.substr(0, at) + what.substr(tail);
    }
  }
  return what.substr(0, at);
}

// The first pass: the line of every key (by its dotted path), repeated keys, and JSON errors
// with their line.
class FieldLines : public nlohmann::json_sax<json> {
 public:
  // Keeps a view of the text and a pointer to the counter that the iterators raise; both must
  // outlive the parse.
  FieldLines(std::string_view text, const int* line) : text_(text), line_(line) {}

  std::map<std::string, int> lines;
  std::optional<LinkageFileError> error;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool key(string_t& name) override {
    Container& c = stack_.back();
    c.key = name;
    const std::string path = c.path.empty() ? name : c.path + "." + name;
    if (!c.keys.insert(name).second) {
      error = fileError(*line_, path, "is given twice");
      return false;
    }
    lines[path] = *line_;
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& e) override {
    // nlohmann's text starts with its own "[json.exception...] parse error at line L, column C:
    // "; the line is ours, and the rest says what was wrong.
    std::string what = withoutLastRead(e.what());
    const std::size_t colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    // The byte is the last one read (1-based): a line end read there belongs to its line.
    const std::string_view before =
        text_.substr(0, byte > 0 ? std::min(byte - 1, text_.size()) : 0);
    const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    if (e.id == 406) {
      // A number too large for a double: JSON itself, but not a finite number.
      error = fileError(line, peek(), "is not a finite number");
    } else {
      error = fileError(line, "", "not JSON: " + what);
    }
    return false;
  }

 private:
  // One open object or list: its own path, the key read last and the keys seen so far for an
  // object, the index of the next element for a list.
  struct Container {
    bool object = false;
    std::string path;
    std::string key;
    std::set<std::string> keys;
    std::size_t index = 0;
  };

  // The path of the value that starts now.
  std::string here() {
    if (stack_.empty()) return "";
    Container& c = stack_.back();
    if (c.object) return c.path.empty() ? c.key : c.path + "." + c.key;
    // The index moves on as a side effect, so here() must run exactly once for a value; a second
    // call would shift the paths of the elements after it.
    return c.path + "[" + std::to_string(c.index++) + "]";
  }
  // The path of the value that would start now, without counting it.
  std::string peek() const {
    if (stack_.empty()) return "";
    const Container& c = stack_.back();
    if (c.object) return c.path.empty() ? c.key : c.path + "." + c.key;
    return c.path + "[" + std::to_string(c.index) + "]";
  }
  bool value() {
    // Called for its counting alone; a scalar's path is not needed.
    here();
    return true;
  }
  // A linkage file nests four deep (linkage.points.a0[0]); much deeper is refused at once,
  // before the paths of a deep nest cost more than the file.
  static constexpr std::size_t kDeepest = 16;
  bool open(bool object) {
    Container c;
    c.object = object;
    // The path comes from the parent, which is still on top of the stack, so this must precede the
    // push.
    c.path = here();
    // Sixteen containers may be open at once and the seventeenth is refused. This also bounds the
    // nesting that json::parse meets later, since it runs after this pass has succeeded.
    if (stack_.size() >= kDeepest) {
      error = fileError(*line_, c.path, "nests deeper than a linkage file does");
      return false;
    }
    stack_.push_back(std::move(c));
    return true;
  }
  std::string_view text_;
  const int* line_;
  std::vector<Container> stack_;
};

// How near a file's points must be to those its lengths give, as a share of the largest
// length: the same lengths give the same points to the last digits on every build, and an
// edited point moves by far more.
constexpr double kCameOutAsTolerance = 1e-9;

// The index of a word is cast to Driver, so the words must stand in the order of its enumerators.
// The same holds for kAssemblies and Assembly.
const char* const kDrivers[] = {"coupler", "crank", "rocker"};
const char* const kAssemblies[] = {"open", "crossed"};

// Serves both forms of the linkage; the hint, added to the message for a missing point, is what
// differs between them.
PivotPoints pivotPoints(const Reader& r, Fields& f, const char* hint) {
  PivotPoints p;
  p.a0 = r.point(f.required("a0", hint), f.pathOf("a0"));
  p.a1 = r.point(f.required("a1", hint), f.pathOf("a1"));
  p.b0 = r.point(f.required("b0", hint), f.pathOf("b0"));
  p.b1 = r.point(f.required("b1", hint), f.pathOf("b1"));
  return p;
}

// The points a file gives beside its lengths must be the ones the lengths give.
void checkCameOutAs(const Reader& r, const LinkageDocument& d) {
  const LinkageFromLengths closed = analysis::linkageFromLengths(lengthsInput(d.lengths));
  if (!closed.linkage) return;  // the command tells where the lengths do close
  const Linkage& l = *closed.linkage;
  const LinkLengths& n = d.lengths.lengths;
  const double size = std::max({n.ground, n.crank, n.coupler, n.rocker});
  const std::pair<const char*, std::pair<Point, Point>> pairs[] = {{"a0", {d.cameOutAs->a0, l.a0}},
                                                                   {"a1", {d.cameOutAs->a1, l.a1}},
                                                                   {"b0", {d.cameOutAs->b0, l.b0}},
                                                                   {"b1", {d.cameOutAs->b1, l.b1}}};
  for (const auto& [name, pq] : pairs) {
    if (std::hypot(pq.first.x - pq.second.x, pq.first.y - pq.second.y) >
        kCameOutAsTolerance * size) {
      r.fail(std::string("linkage.points.") + name,
             "is not where the lengths put it, " + pointText(pq.second) +
                 ": leave out \"points\", or give the linkage by its points alone");
    }
  }
}

void readLinkage(const Reader& r, const json& value, LinkageDocument& d) {
  Fields f(r, value, "linkage");
  // The presence of "lengths" decides the form. has() leaves the field unmarked, so the optional()
  // call that follows, which cannot give null here, also marks it as taken.
  if (f.has("lengths")) {
    d.byLengths = true;
    Fields l(r, *f.optional("lengths"), "linkage.lengths");
    const std::string hint = ": give the four lengths ground, crank, coupler and rocker";
    // The four lengths must be present and above zero; whether they close into a linkage is not
    // asked here.
    d.lengths.lengths.ground = r.positive(l.required("ground", hint), l.pathOf("ground"));
    d.lengths.lengths.crank = r.positive(l.required("crank", hint), l.pathOf("crank"));
    d.lengths.lengths.coupler = r.positive(l.required("coupler", hint), l.pathOf("coupler"));
    d.lengths.lengths.rocker = r.positive(l.required("rocker", hint), l.pathOf("rocker"));
    l.refuseUnknown();
    // This and the optional fields after it leave the document's default in place when absent.
    if (const json* v = f.optional("crank_angle")) {
      d.lengths.crankAngle = r.number(*v, "linkage.crank_angle");
    }
    if (const json* v = f.optional("assembly")) {
      d.lengths.assembly = static_cast<Assembly>(r.choice(*v, "linkage.assembly", kAssemblies));
    }
    if (const json* v = f.optional("a0")) d.lengths.a0 = r.point(*v, "linkage.a0");
    if (const json* v = f.optional("ground_angle")) {
      d.lengths.groundAngle = r.number(*v, "linkage.ground_angle");
    }
    if (const json* v = f.optional("points")) {
      Fields p(r, *v, "linkage.points");
      d.cameOutAs = pivotPoints(r, p, ": the points are a0, a1, b0 and b1");
      p.refuseUnknown();
      // Must stay last in this branch, because the points depend on each field read above.
      checkCameOutAs(r, d);
    }
  } else {
    // These would be refused as unknown anyway; asking first gives a message that says where they
    // belong. "a0" is not in the list, as it is a field of both forms.
    for (const char* onlyWithLengths : {"crank_angle", "assembly", "ground_angle", "points"}) {
      if (f.has(onlyWithLengths)) {
        r.fail(f.pathOf(onlyWithLengths), "belongs to a linkage given by \"lengths\"");
      }
    }
    d.points = pivotPoints(r, f,
                           ": give the first position as the points a0, a1, b0 and b1, or as "
                           "\"lengths\" with \"crank_angle\" and \"assembly\"");
  }
  const json* p1 = f.optional("p1");
  const json* uv = f.optional("coupler_point");
  if (p1 && uv) r.fail("linkage.coupler_point", "and linkage.p1 are two coupler points: give one");
  // With neither field given the document keeps its default coupler point.
  if (p1) d.couplerPoint = {CouplerPointForm::Fixed, r.point(*p1, "linkage.p1")};
  if (uv) d.couplerPoint = {CouplerPointForm::Frame, r.point(*uv, "linkage.coupler_point")};
  // Stands after both branches and the coupler point, when each field this function knows has been
  // taken.
  f.refuseUnknown();
}

void readMotion(const Reader& r, const json& value, LinkageDocument& d) {
  Fields f(r, value, "motion");
  Motion& m = d.motion;
  if (d.mechanism) {
    // A mechanism is driven by its input, and has no four-bar forms to choose between.
    for (const char* fourBarOnly : {"driver", "other_form"}) {
      if (f.has(fourBarOnly)) r.fail(f.pathOf(fourBarOnly), "belongs to a four-bar's motion");
    }
  }
  if (const json* v = f.optional("driver")) {
    m.driver = static_cast<Driver>(r.choice(*v, "motion.driver", kDrivers));
  }
  if (const json* v = f.optional("range")) {
    m.rangeDegrees = r.number(*v, "motion.range");
    d.rangeGiven = true;
  }
  if (const json* v = f.optional("step")) {
    m.stepDegrees = r.number(*v, "motion.step");
    if (m.stepDegrees == 0) r.fail("motion.step", "must not be zero");
    d.stepGiven = true;
  }
  if (const json* v = f.optional("speed")) m.speed = r.number(*v, "motion.speed");
  if (const json* v = f.optional("acceleration")) {
    m.acceleration = r.number(*v, "motion.acceleration");
  }
  if (const json* v = f.optional("through_limits")) {
    m.throughLimits = r.flag(*v, "motion.through_limits");
  }
  if (const json* v = f.optional("other_form")) {
    m.otherFormAtSingular = r.flag(*v, "motion.other_form");
  }
  m.wholeCircuit = m.throughLimits && !d.rangeGiven;
  f.refuseUnknown();
}

// The indent is that of the line the object starts on: the opening brace follows the key there,
// the points go two spaces deeper and the closing brace returns to it.
std::string pointsText(const PivotPoints& p, const std::string& indent) {
  return "{\n" + indent + "  \"a0\": " + pointText(p.a0) + ",\n" + indent +
         "  \"a1\": " + pointText(p.a1) + ",\n" + indent + "  \"b0\": " + pointText(p.b0) + ",\n" +
         indent + "  \"b1\": " + pointText(p.b1) + "\n" + indent + "}";
}

}  // namespace

// Used by both checkCameOutAs and firstPositionOf, so the points a file is checked against and
// those it is given come from the same input. A new field of LengthsForm that affects the points
// must be copied here.
LengthsInput lengthsInput(const LengthsForm& form) {
  LengthsInput in;
  in.lengths = form.lengths;
  in.crankAngle = form.crankAngle;
  in.assembly = form.assembly;
  in.a0 = form.a0;
  in.groundAngle = form.groundAngle;
  return in;
}

// These words must match kAssemblies, or a written file could not be read back.
const char* assemblyName(Assembly assembly) {
  return assembly == Assembly::Open ? "open" : "crossed";
}

std::string LinkageFileError::describe(const std::string& file) const {
  std::string out = file;
  if (line > 0) out += ":" + std::to_string(line);
  out += ": ";
  if (!field.empty()) out += field + ": ";
  return out + message;
}

bool isUsableUnitName(std::string_view unit) {
  // The limit is in bytes, so a letter outside ASCII counts as two or more.
  if (unit.empty() || unit.size() > 16) return false;
  for (const char c : unit) {
    const auto u = static_cast<unsigned char>(c);
    // Without the cast to unsigned char, a UTF-8 byte above 0x7f could be negative and be taken
    // for a control character.
    if (u < 0x20 || u == 0x7f || std::string_view(",\"\\<>&").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

LinkageDocument parseLinkageDocument(std::string_view text, MechanismFiles mechanisms) {
  if (text.size() > kMaxLinkageFileBytes) {
    throw fileError(0, "",
                    "is larger than " + std::to_string(kMaxLinkageFileBytes >> 10) +
                        " kB, which no linkage file is");
  }
  int line = 1;
  FieldLines lines(text, &line);
  json::sax_parse(LineCountingIterator(text.data(), &line),
                  LineCountingIterator(text.data() + text.size(), &line), &lines);
  if (lines.error) throw *lines.error;
  const json value = json::parse(text);
  const Reader r(lines.lines);
  if (!value.is_object()) {
    r.fail("", "a linkage file is a JSON object, not " + Reader::typeName(value));
  }
  Fields top(r, value, "");
  // The version first: a newer file is told as such, not as its unknown fields.
  const json& version = top.required("torvek", ": a linkage file starts with \"torvek\": 1");
  if (!version.is_number_integer()) {
    r.fail("torvek", "wants the file's version, a whole number, not " + Reader::typeName(version));
  }
  const bool positive = version.is_number_unsigned() || version.get<std::int64_t>() > 0;
  if (positive && version.get<std::uint64_t>() > kMechanismFileVersion) {
    r.fail("torvek", "the file is of version " + version.dump() +
                         ", written by a newer torvek; this one reads versions 1 to " +
                         std::to_string(kMechanismFileVersion));
  }
  if (!positive || version.get<std::uint64_t>() == 0)
    r.fail("torvek", "version " + version.dump() + " does not exist");
  LinkageDocument d;
  if (const json* v = top.optional("name")) d.name = r.text(*v, "name");
  if (const json* v = top.optional("notes")) d.notes = r.text(*v, "notes");
  if (const json* v = top.optional("unit")) {
    d.unit = r.text(*v, "unit");
    if (!isUsableUnitName(d.unit)) {
      r.fail("unit", "wants a short name (1 to 16 characters, none of , \" \\ < > &)");
    }
  }
  if (const json* v = top.optional("mechanism")) {
    if (version.get<std::uint64_t>() < kMechanismFileVersion) {
      r.fail("mechanism", "belongs to a file of version 2: write \"torvek\": 2");
    }
    if (top.has("linkage")) r.fail("mechanism", "and \"linkage\" are two mechanisms: give one");
    if (top.has("task")) r.fail("task", "belongs to a four-bar's file, not a mechanism's");
    readMechanism(r, *v, d);
  } else {
    readLinkage(r, top.required("linkage", ": give the first position of the linkage"), d);
  }
  if (const json* v = top.optional("motion")) readMotion(r, *v, d);
  if (const json* v = top.optional("task")) readTask(r, *v, d);
  top.refuseUnknown();
  if (d.mechanism && mechanisms == MechanismFiles::Refused) {
    r.fail("mechanism",
           "holds a " + d.mechanism->kind + ", not a four-bar (torvek analyse FILE opens it)");
  }
  return d;
}

std::string writeLinkageDocument(const LinkageDocument& d) {
  const int version = d.mechanism ? kMechanismFileVersion : kLinkageFileVersion;
  std::string out = "{\n  \"torvek\": " + std::to_string(version) + ",\n";
  if (!d.name.empty()) out += "  \"name\": " + quoted(d.name) + ",\n";
  if (!d.notes.empty()) out += "  \"notes\": " + quoted(d.notes) + ",\n";
  if (!d.unit.empty()) out += "  \"unit\": " + quoted(d.unit) + ",\n";
  if (d.mechanism) {
    return out + mechanismText(*d.mechanism) + ",\n" + mechanismMotionText(d) + "\n}\n";
  }
  out += "  \"linkage\": {\n";
  std::vector<std::string> fields;
  if (d.byLengths) {
    const LinkLengths& l = d.lengths.lengths;
    fields.push_back("\"lengths\": {\"ground\": " + numberText(l.ground) + ", \"crank\": " +
                     numberText(l.crank) + ", \"coupler\": " + numberText(l.coupler) +
                     ", \"rocker\": " + numberText(l.rocker) + "}");
    fields.push_back("\"crank_angle\": " + numberText(d.lengths.crankAngle));
    fields.push_back(std::string("\"assembly\": \"") + assemblyName(d.lengths.assembly) + "\"");
    fields.push_back("\"a0\": " + pointText(d.lengths.a0));
    fields.push_back("\"ground_angle\": " + numberText(d.lengths.groundAngle));
    if (d.cameOutAs) fields.push_back("\"points\": " + pointsText(*d.cameOutAs, "    "));
  } else {
    fields.push_back("\"a0\": " + pointText(d.points.a0));
    fields.push_back("\"a1\": " + pointText(d.points.a1));
    fields.push_back("\"b0\": " + pointText(d.points.b0));
    fields.push_back("\"b1\": " + pointText(d.points.b1));
  }
  if (d.couplerPoint.form == CouplerPointForm::Fixed) {
    fields.push_back("\"p1\": " + pointText(d.couplerPoint.value));
  } else if (d.couplerPoint.form == CouplerPointForm::Frame) {
    fields.push_back("\"coupler_point\": " + pointText(d.couplerPoint.value));
  }
  for (std::size_t n = 0; n < fields.size(); ++n) {
    out += "    " + fields[n] + (n + 1 < fields.size() ? ",\n" : "\n");
  }
  const Motion& m = d.motion;
  out += "  },\n  \"motion\": {\n";
  out += std::string("    \"driver\": \"") + analysis::driverName(m.driver) + "\",\n";
  if (d.rangeGiven) out += "    \"range\": " + numberText(m.rangeDegrees) + ",\n";
  out += "    \"step\": " + numberText(m.stepDegrees) + ",\n";
  out += "    \"speed\": " + numberText(m.speed) + ",\n";
  out += "    \"acceleration\": " + numberText(m.acceleration) + ",\n";
  out += std::string("    \"through_limits\": ") + (m.throughLimits ? "true" : "false");
  // Written only when taken, so that the files of every other motion keep their bytes.
  if (m.otherFormAtSingular) out += ",\n    \"other_form\": true";
  out += "\n";
  out += "  }";
  out += taskText(d);
  out += "\n}\n";
  return out;
}

Point couplerPointIn(const CouplerPoint& c, Point a1, Point b1) {
  switch (c.form) {
    case CouplerPointForm::Fixed:
      return c.value;
    case CouplerPointForm::Frame: {
      const double dx = b1.x - a1.x, dy = b1.y - a1.y;
      const double length = std::hypot(dx, dy);
      if (length == 0) return a1;  // no frame: the command refuses a coupler of no length
      const double ux = dx / length, uy = dy / length;
      // The value is measured from a1, x along the line to b1 and y a quarter turn
      // counter-clockwise from it. With a1 = (1, 1), b1 = (1, 5) and value (2, 1) the direction is
      // (0, 1) and the result (0, 3).
      return {a1.x + c.value.x * ux - c.value.y * uy, a1.y + c.value.x * uy + c.value.y * ux};
    }
    case CouplerPointForm::Middle:
      break;
  }
  return {(a1.x + b1.x) / 2, (a1.y + b1.y) / 2};
}

FirstPosition firstPositionOf(LinkageDocument& d) {
  Linkage l;
  if (d.byLengths) {
    const LinkageFromLengths closed = analysis::linkageFromLengths(lengthsInput(d.lengths));
    if (!closed.linkage) return {std::nullopt, closed.problem};
    l = *closed.linkage;
    d.cameOutAs = PivotPoints{l.a0, l.a1, l.b0, l.b1};
  } else {
    l = {d.points.a0, d.points.a1, d.points.b0, d.points.b1, {}};
  }
  l.p1 = couplerPointIn(d.couplerPoint, l.a1, l.b1);
  return {l, ""};
}

}  // namespace torvek::reports
