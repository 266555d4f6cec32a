// The headless surface: keys from a key script, and, when asked for, a snapshot of the
// screen at every keyboard wait and a transcript of everything the console writes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace torvek {

struct HeadlessOptions {
  std::vector<Key> keys;
  std::string snapshotDirectory;  // empty: no snapshots
  std::string transcriptPath;     // empty: no transcript
};

class HeadlessSurface : public Surface {
 public:
  // Throws std::runtime_error with a one-line reason when an output cannot be written.
  explicit HeadlessSurface(HeadlessOptions options);
  ~HeadlessSurface() override;

  void present(const Frame& frame) override;
  bool showsFrames() const override { return !snapshotDirectory_.empty(); }
  std::optional<Key> nextKey(bool wait) override;
  void discardTypeAhead() override {}
  void beep() override {}
  void restore() override;
  void transcribe(std::string_view text) override;
  void transcribeLineEnd() override;

  int snapshotCount() const { return snapshots_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::string snapshotDirectory_;
  int snapshots_ = 0;
  std::FILE* transcript_ = nullptr;
  std::string transcriptPath_;
};

}  // namespace torvek
