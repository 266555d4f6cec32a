// The rows of a writer on their way to its stream: gathered into whole chunks, and for a long
// run formatted on worker threads and written by a thread of their own, in order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "reports/analysis_records.h"

namespace torvek::reports {

// Whole rows gathered and handed to the stream in chunks of about this size, so that a row is
// never split between two writes.
inline constexpr std::size_t kChunk = 1 << 16;

// Rows into the stream, whole.
class RowBuffer {
 public:
  explicit RowBuffer(std::ostream& out) : out_(out) { text.reserve(kChunk + 4096); }
  std::string text;
  void rowDone() {
    if (text.size() >= kChunk) handOver();
  }
  void finish() {
    handOver();
    out_.flush();
  }

 private:
  void handOver() {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  std::ostream& out_;
};

// The text of one row, its line end included.
using RowFormat = std::function<void(std::string&, const Position&)>;

class RowPipeline;

// The rows of a writer: a short run formatted on the calling thread, a long one (from its
// first full batch) through the pipeline, or row by row where the system has no threads to
// give.
class PipelinedRows {
 public:
  PipelinedRows(std::ostream& out, RowFormat format);
  ~PipelinedRows();
  PipelinedRows(const PipelinedRows&) = delete;
  PipelinedRows& operator=(const PipelinedRows&) = delete;

  void position(const Position& p);
  // Every row written.
  void finish();

 private:
  void writeFirst();

  std::ostream& out_;
  RowFormat format_;
  std::vector<Position> first_;
  std::unique_ptr<RowPipeline> pipeline_;
  bool serial_ = false;  // no threads to be had
};

}  // namespace torvek::reports
