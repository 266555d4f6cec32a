// The pictures of a run: at the continue prompt after each finished display, the screen as a
// PNG (the pixels of a snapshot) and the display as an SVG, named NNN-KIND.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "control/session_observer.h"
#include "output/svg_picture.h"

namespace torvek {

// Where the pictures go: a folder, a page's downloads, a test's memory.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // name is NNN-KIND without an extension.
  virtual void picture(const std::string& name, const Frame& frame, std::string_view svg) = 0;
};

// positions, centrode or coupler-path.
std::string_view displayKindName(DisplayKind kind);

// "001-positions" for display 1 of all positions.
std::string pictureName(int display, DisplayKind kind);

class PictureWriter final : public SessionObserver {
 public:
  explicit PictureWriter(PictureSink& sink) : sink_(sink) {}

  // The graphics services report to this log while the writer is attached to a screen.
  DrawingRecorder* drawingRecorder() override { return &drawing_; }
  void displayFinished(const DisplayEnd& end) override;
  void waitingForKey(const Screen& screen) override;

 private:
  PictureSink& sink_;
  DrawingLog drawing_;
  std::optional<std::string> due_;  // the name of the picture the next wait writes
};

}  // namespace torvek
