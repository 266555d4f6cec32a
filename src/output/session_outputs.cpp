// The writers of the session's outputs on their opened files.
#include "output/session_outputs.h"

#include "output/session_formats.h"
#include "platform/frame_files.h"

namespace torvek {

// Builds a writer for each output that was opened, on a sink SessionOutputs owns, and lists the
// writers as observers: tables, keys, then pictures.
void OutputFolderPictures::picture(const std::string& name, const Frame& frame,
                                   std::string_view svg) {
  folder_.writeWhole(name + ".png", encodeFramePng(frame));
  folder_.writeWhole(name + ".svg", svg);
}

SessionOutputs::SessionOutputs(const Outputs& outputs) {
  if (OutputFile* file = outputs.file("--csv")) {
    csvFile_ = std::make_unique<OutputFileSink>(*file);
    csv_ = sessionWriter("csv")(*csvFile_);
    // The list holds bare pointers; the unique_ptr members own the writers, so it is valid only
    // while this object lives.
    observers_.push_back(csv_.get());
  }
  if (OutputFile* file = outputs.file("--record")) {
    recordFile_ = std::make_unique<OutputFileSink>(*file);
    // The recorder writes its heading during construction, so its sink must exist first.
    record_ = std::make_unique<KeyRecorder>(*recordFile_);
    observers_.push_back(record_.get());
  }
  if (OutputFolder* folder = outputs.folder("--pictures")) {
    folder_ = std::make_unique<OutputFolderPictures>(*folder);
    pictures_ = std::make_unique<PictureWriter>(*folder_);
    observers_.push_back(pictures_.get());
  }
}

}  // namespace torvek
