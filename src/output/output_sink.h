// Where an output's text goes: a file, a download on the page, a test's string. Writers hand
// over whole rows only and say when everything so far must have reached its place.
#pragma once

#include <string_view>

namespace torvek {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view text) = 0;
  // Called at every pause of the session: what was written must now be kept.
  virtual void flush() = 0;
};

}  // namespace torvek
