// A field of the writers' CSV: the one place where text is quoted.
#pragma once

#include <string>
#include <string_view>

namespace torvek::reports {

// The text as it is, or quoted when it must be (a comma, a quote or a line end in it), its
// quotes doubled.
void appendCsvField(std::string& out, std::string_view text);

inline std::string csvField(std::string_view text) {
  std::string field;
  appendCsvField(field, text);
  return field;
}

}  // namespace torvek::reports
