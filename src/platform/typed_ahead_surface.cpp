// The script's keys before the keyboard's.
#include "platform/typed_ahead_surface.h"

#include "platform/stop_signals.h"

namespace torvek {

std::optional<Key> TypedAheadSurface::nextKey(bool wait) {
  if (next_ < keys_.size()) {
    stopIfSignalled();
    return keys_[next_++];
  }
  return surface_->nextKey(wait);
}

}  // namespace torvek
