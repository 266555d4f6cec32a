// The headless surface: keys from a key script, and, when asked for, a snapshot of the
// screen at every keyboard wait and a transcript of everything the console writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/output_files.h"
#include "platform/surface.h"

namespace torvek {

struct HeadlessOptions {
  std::vector<Key> keys;
  OutputFolder* snapshots = nullptr;  // none: no snapshots
  OutputFile* transcript = nullptr;   // none: no transcript
};

class HeadlessSurface : public Surface {
 public:
  explicit HeadlessSurface(HeadlessOptions options);

  // Throw OutputError (73) when an output stops being writable.
  void present(const Frame& frame) override;
  bool showsFrames() const override { return snapshots_ != nullptr; }
  std::optional<Key> nextKey(bool wait) override;
  void discardTypeAhead() override {}
  void beep() override {}
  void restore() override {}
  void transcribe(std::string_view text) override;
  void transcribeLineEnd() override;

  int snapshotCount() const { return snapshotCount_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  OutputFolder* snapshots_;
  OutputFile* transcript_;
  int snapshotCount_ = 0;
};

}  // namespace torvek
