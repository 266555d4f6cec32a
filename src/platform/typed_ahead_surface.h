// A key script typed at a window or a terminal: its keys come first, shown as the program
// reads them as if they had been typed, and then the keyboard of the surface takes over.
// Running out of script keys ends nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/surface.h"

namespace torvek {

class TypedAheadSurface final : public Surface {
 public:
  TypedAheadSurface(std::unique_ptr<Surface> surface, std::vector<Key> keys)
      : surface_(std::move(surface)), keys_(std::move(keys)) {}

  void present(const Frame& frame) override { surface_->present(frame); }
  bool showsFrames() const override { return surface_->showsFrames(); }
  std::optional<Key> nextKey(bool wait) override;
  // The script's keys are not type-ahead: like a headless script, they are all read.
  void discardTypeAhead() override { surface_->discardTypeAhead(); }
  void beep() override { surface_->beep(); }
  void shortPause(const Frame& frame) override { surface_->shortPause(frame); }
  void restore() override { surface_->restore(); }
  bool endsByStopSignal() const override { return surface_->endsByStopSignal(); }
  void transcribe(std::string_view text) override { surface_->transcribe(text); }
  void transcribeLineEnd() override { surface_->transcribeLineEnd(); }

 private:
  std::unique_ptr<Surface> surface_;
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

}  // namespace torvek
