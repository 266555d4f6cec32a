// The writers of the outputs the options ask for (the CSV tables, the pictures, the recorded
// keys), each on the output file or folder opened for it before the session.
#pragma once

#include <memory>
#include <vector>

#include "control/session_observer.h"
#include "output/csv_table.h"
#include "output/key_recorder.h"
#include "output/output_sink.h"
#include "output/picture_writer.h"
#include "platform/output_files.h"

namespace torvek {

// An opened output file as a sink.
class OutputFileSink final : public OutputSink {
 public:
  explicit OutputFileSink(OutputFile& file) : file_(file) {}
  void write(std::string_view text) override { file_.write(text); }
  void flush() override { file_.flush(); }

 private:
  OutputFile& file_;
};

// An opened output folder as the place of the pictures: NAME.png and NAME.svg, each whole.
class OutputFolderPictures final : public PictureSink {
 public:
  explicit OutputFolderPictures(OutputFolder& folder) : folder_(folder) {}
  void picture(const std::string& name, const Frame& frame, std::string_view svg) override;

 private:
  OutputFolder& folder_;
};

class SessionOutputs {
 public:
  // The writers for --csv, --pictures and --record, where the outputs have them.
  explicit SessionOutputs(const Outputs& outputs);

  const std::vector<SessionObserver*>& observers() const { return observers_; }

 private:
  std::unique_ptr<OutputFileSink> csvFile_;
  std::unique_ptr<SessionObserver> csv_;  // the position tables, as --csv writes them
  std::unique_ptr<OutputFileSink> recordFile_;
  std::unique_ptr<KeyRecorder> record_;
  std::unique_ptr<OutputFolderPictures> folder_;
  std::unique_ptr<PictureWriter> pictures_;
  std::vector<SessionObserver*> observers_;
};

}  // namespace torvek
