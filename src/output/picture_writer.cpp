// Writing the pictures of the displays.
#include "output/picture_writer.h"

#include <cstdio>

#include "screen/screen.h"

namespace torvek {

// Gives each finished display's picture a name when the display ends, but hands the picture to the
// sink only at the next wait for a key, drawn from the screen as it is then. A wait with no
// display finished before it writes nothing.
std::string_view displayKindName(DisplayKind kind) {
  switch (kind) {
    case DisplayKind::AllPositions:
      return "positions";
    case DisplayKind::FixedCentrode:
      return "centrode";
    case DisplayKind::CouplerPointPath:
      return "coupler-path";
  }
  return "display";
}

std::string pictureName(int display, DisplayKind kind) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d-", display);
  return number + std::string(displayKindName(kind));
}

void PictureWriter::displayFinished(const DisplayEnd& end) {
  due_ = pictureName(end.display, end.kind);
}

void PictureWriter::waitingForKey(const Screen& screen) {
  if (!due_) return;
  const std::string name = std::move(*due_);
  // Moving the string out leaves the optional engaged; without the reset the next wait would write
  // again.
  due_.reset();
  const Frame& frame = screen.frame();
  sink_.picture(name, frame, svgPicture(drawing_, frame));
}

}  // namespace torvek
