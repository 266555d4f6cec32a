// The headless surface.
#include "platform/headless_surface.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/frame_files.h"
#include "platform/stop_signals.h"

namespace torvek {

// Plays back a fixed list of keys and, through two output pointers it does not own, saves each
// presented frame as text and PNG and console text as UTF-8. A null pointer switches that output
// off.
HeadlessSurface::HeadlessSurface(HeadlessOptions options)
    : keys_(std::move(options.keys)),
      snapshots_(options.snapshots),
      transcript_(options.transcript) {}

void HeadlessSurface::present(const Frame& frame) {
  if (snapshots_ == nullptr) return;
  // Counted before the name is made, so the first frame becomes 0001.txt and 0001.png.
  ++snapshotCount_;
  char name[32];
  std::snprintf(name, sizeof name, "%04d", snapshotCount_);
  snapshots_->writeWhole(std::string(name) + ".txt", frameText(frame));
  snapshots_->writeWhole(std::string(name) + ".png", encodeFramePng(frame));
}

std::optional<Key> HeadlessSurface::nextKey(bool wait) {
  stopIfSignalled();
  // A key wait is a pause: the transcript so far is in its file.
  if (wait && transcript_ != nullptr) transcript_->flush();
  if (next_ < keys_.size()) return keys_[next_++];
  // With the keys used up a waiting read could never be answered, so it ends the run.
  if (wait) throw ProgramExit{exitstatus::kScriptEnded};
  return std::nullopt;
}

void HeadlessSurface::transcribe(std::string_view text) {
  if (transcript_ != nullptr) transcript_->write(cp437ToUtf8(text));
}

void HeadlessSurface::transcribeLineEnd() {
  if (transcript_ != nullptr) transcript_->write("\n");
}

}  // namespace torvek
