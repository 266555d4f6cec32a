// The files of the outputs: opened (or the folder checked) before the session starts, written
// whole rows at a time, and written out at every flush.
#pragma once

#include <string>
#include <string_view>

#include "output/output_sink.h"

namespace torvek {

// Thrown with one line that names the path and the reason.
struct OutputError {
  std::string message;
};

// A file written through a sink. The text waits in memory until a flush, which hands it to
// the system in one piece, so the file never ends in half a row.
class FileSink final : public OutputSink {
 public:
  // Creates or empties the file; throws OutputError when it cannot be written.
  explicit FileSink(std::string path);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void write(std::string_view text) override { pending_ += text; }
  // Throws OutputError when the system refuses the text.
  void flush() override;
  // Flushes and closes; throws OutputError when that fails.
  void close();
  // Removes a file that this sink created, for a run that ends before it starts.
  void discard();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string pending_;
  int descriptor_ = -1;
  bool created_ = false;
};

// Creates the folder when it is missing (and returns true); an existing one must be an empty
// folder that can be written to. Throws OutputError.
bool preparePictureFolder(const std::string& folder);

}  // namespace torvek
