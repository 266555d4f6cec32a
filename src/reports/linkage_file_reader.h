// The linkage file's reader within the reports library: the parsed value taken field by field
// (each field once, so that what is left is unknown), the error that names the field and its
// line, and the numbers as the writer writes them. Shared by the file's parts
// (linkage_file.cpp, linkage_task.cpp,
// linkage_file_mechanism.cpp); not part of the library's interface.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "base/message_text.h"
#include "base/shortest_text.h"
#include "reports/linkage_file.h"

namespace torvek::reports::linkage_file {

using nlohmann::json;

// The error with what it repeats of the file (a key, a value, the parser's own words) escaped
// and cut, so that it stays one short line whatever the file holds.
inline LinkageFileError fileError(int line, const std::string& field, const std::string& message) {
  return LinkageFileError{line, messageLine(field), messageLine(message)};
}

// The second pass: the parsed value, field by field.
class Reader {
 public:
  explicit Reader(const std::map<std::string, int>& lines) : lines_(lines) {}

  [[noreturn]] void fail(const std::string& path, const std::string& message) const {
    throw fileError(lineOf(path), path, message);
  }

  int lineOf(const std::string& path) const {
    // A field's own line, else the line of the object it is missing from, else the first.
    for (std::string p = path;;) {
      if (const auto it = lines_.find(p); it != lines_.end()) return it->second;
      const std::size_t dot = p.find_last_of(".[");
      if (dot == std::string::npos) return 1;
      p = p.substr(0, dot);
    }
  }

  static std::string typeName(const json& v) {
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "true or false";
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    return "null";
  }

  double number(const json& v, const std::string& path) const {
    if (!v.is_number()) fail(path, "wants a number, not " + typeName(v));
    const double x = v.get<double>();
    if (!std::isfinite(x)) fail(path, "is not a finite number");
    return x;
  }
  double positive(const json& v, const std::string& path) const {
    const double x = number(v, path);
    if (!(x > 0)) fail(path, "must be greater than zero");
    return x;
  }
  Point point(const json& v, const std::string& path) const {
    if (!v.is_array() || v.size() != 2) fail(path, "wants two numbers [x, y], not " + typeName(v));
    return {number(v[0], path + "[0]"), number(v[1], path + "[1]")};
  }
  std::string text(const json& v, const std::string& path) const {
    if (!v.is_string()) fail(path, "wants a text, not " + typeName(v));
    return v.get<std::string>();
  }
  bool flag(const json& v, const std::string& path) const {
    if (!v.is_boolean()) fail(path, "wants true or false, not " + typeName(v));
    return v.get<bool>();
  }
  template <std::size_t N>
  std::size_t choice(const json& v, const std::string& path, const char* const (&words)[N]) const {
    std::string list;
    for (std::size_t n = 0; n < N; ++n) {
      list += (n == 0 ? "" : n + 1 == N ? " or " : ", ") + std::string(words[n]);
    }
    if (!v.is_string()) fail(path, "wants " + list + ", not " + typeName(v));
    for (std::size_t n = 0; n < N; ++n) {
      if (v.get<std::string>() == words[n]) return n;
    }
    fail(path, "wants " + list + ", not \"" + v.get<std::string>() + "\"");
  }

 private:
  const std::map<std::string, int>& lines_;
};

// One object's fields, each taken at most once; what is left when it is done is unknown.
class Fields {
 public:
  Fields(const Reader& reader, const json& object, std::string path)
      : reader_(reader), object_(object), path_(std::move(path)) {
    if (!object.is_object()) reader.fail(path_, "wants an object, not " + Reader::typeName(object));
  }
  std::string pathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
  const json* optional(const char* key) {
    taken_.insert(key);
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  const json& required(const char* key, const std::string& hint) {
    const json* v = optional(key);
    if (!v) reader_.fail(path_, std::string("\"") + key + "\" is missing" + hint);
    return *v;
  }
  bool has(const char* key) const { return object_.contains(key); }
  void refuseUnknown() const {
    for (const auto& [key, value] : object_.items()) {
      if (!taken_.count(key)) {
        reader_.fail(
            path_.empty() ? key : path_ + "." + key,
            "is not a field of a linkage file" + std::string(path_.empty() ? "" : " here"));
      }
    }
  }

 private:
  const Reader& reader_;
  const json& object_;
  std::string path_;
  std::set<std::string> taken_;
};

// A double in the shortest text that reads back as itself; whole numbers without a point.
inline std::string numberText(double value) {
  if (value == 0) return "0";
  return shortestText(value);
}

inline std::string pointText(Point p) {
  return "[" + numberText(p.x) + ", " + numberText(p.y) + "]";
}

inline std::string quoted(const std::string& text) {
  // Invalid UTF-8 is replaced rather than thrown on: a name is never worth losing a file.
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The file's "task" part, read into the document (linkage_task.cpp).
void readTask(const Reader& r, const json& value, LinkageDocument& d);

// The "task" part as the writer writes it after "motion" ("" when the document has no task),
// from its comma on.
std::string taskText(const LinkageDocument& d);

// The file's "mechanism" part, read into the document (linkage_file_mechanism.cpp).
void readMechanism(const Reader& r, const json& value, LinkageDocument& d);

// The "mechanism" part as the writer writes it, and the motion of a mechanism (its range and
// step only when given), each indented as a field of the file, without a comma.
std::string mechanismText(const MechanismPart& m);
std::string mechanismMotionText(const LinkageDocument& d);

}  // namespace torvek::reports::linkage_file
