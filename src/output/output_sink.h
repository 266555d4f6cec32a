// Where an output's text goes: a file, a download on the page, a test's string. Writers hand
// over whole rows only and say when everything so far must have reached its place.
#pragma once

#include <string>
#include <string_view>

namespace torvek {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view text) = 0;
  // Called at every pause of the session: what was written must now be kept.
  virtual void flush() = 0;
};

// Keeps everything in memory: for tests, and for a page that offers the text as a download.
class StringSink final : public OutputSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override { ++flushes_; }
  const std::string& text() const { return text_; }
  int flushes() const { return flushes_; }

 private:
  std::string text_;
  int flushes_ = 0;
};

}  // namespace torvek
