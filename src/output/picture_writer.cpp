// Writing the pictures of the displays.
#include "output/picture_writer.h"

#include <cstdio>

#include "output/output_files.h"
#include "platform/picture_files.h"
#include "screen/screen.h"

namespace torvek {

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
  due_.reset();
  const Frame& frame = screen.frame();
  sink_.picture(name, frame, svgPicture(drawing_, frame));
}

void PictureFolder::picture(const std::string& name, const Frame& frame, std::string_view svg) {
  const std::string base = folder_ + "/" + name;
  std::string error;
  if (!writeWholePng(base + ".png", frame, error) || !writeWholeFile(base + ".svg", svg, error)) {
    throw OutputError{error};
  }
}

}  // namespace torvek
