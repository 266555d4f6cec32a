// The outputs the options ask for, opened together before the session starts and closed
// together after it: the CSV tables, the pictures and the recorded keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/options.h"
#include "control/session_observer.h"
#include "output/csv_table.h"
#include "output/key_recorder.h"
#include "output/output_files.h"
#include "output/picture_writer.h"

namespace torvek {

class SessionOutputs {
 public:
  // Opens every output file and checks the picture folder; throws OutputError for the first
  // that cannot be written, after taking back what it had created.
  explicit SessionOutputs(const Options& options);
  ~SessionOutputs();
  SessionOutputs(const SessionOutputs&) = delete;
  SessionOutputs& operator=(const SessionOutputs&) = delete;

  const std::vector<SessionObserver*>& observers() const { return observers_; }

  // Removes the files and the folder this run created, for a run that never started.
  void discard();
  // Writes out and closes every file; throws OutputError when one cannot be completed.
  void close();

 private:
  std::unique_ptr<FileSink> csvFile_;
  std::unique_ptr<CsvTableWriter> csv_;
  std::unique_ptr<FileSink> recordFile_;
  std::unique_ptr<KeyRecorder> record_;
  std::unique_ptr<PictureFolder> folder_;
  std::unique_ptr<PictureWriter> pictures_;
  std::string createdFolder_;
  std::vector<SessionObserver*> observers_;
};

// The first two paths among the named files that are one and the same file (the same device
// and inode, or the same path where a file does not exist yet), as "A and B"; empty when all
// differ. Names without a path are left out.
std::string sameFileAmong(const std::vector<std::string>& paths);

}  // namespace torvek
