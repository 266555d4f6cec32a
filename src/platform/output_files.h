// The run's output files and folders: named once each, checked together before anything runs,
// and written so that a failure is one clear line and never a half-written file left behind.
// Every mode writes its outputs through this one plan.
//
// How a mode uses it (the interactive program in program/interactive_program.cpp, `torvek
// analyse` in app/analyse_command.cpp):
//
//   OutputPlan plan;
//   plan.inputs.push_back({"--keys", keysPath});                    // files the run reads
//   plan.outputs.push_back({"--output", path, OutputKind::File});   // text, line by line
//   plan.outputs.push_back({"--plot", svg, OutputKind::WholeFile}); // a picture: whole or absent
//   plan.outputs.push_back({"--output", kStandardOutput, OutputKind::File});  // standard output
//   Outputs outputs = Outputs::open(plan);   // throws OutputError {status, one line}
//   OutputFileStream out(*outputs.file("--output"));  // for writers that take a std::ostream
//   ... run: a failed write throws OutputError out of the write ...
//   outputs.close();                         // flushes, closes, renames; throws OutputError
//
// On OutputError the mode prints the message as one line and exits with the status; on any
// other way out it calls flushWholeLines() (text files end at their last whole line, whole
// files are removed). Standard input is always compared with the outputs, so no output can
// overwrite a script piped in. The library is torvek_output_files (position independent, on
// nothing but the C++ library), so that a shared module can link it as it is.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

enum class OutputKind {
  File,       // written through the run, line by line (transcript, table, recorded keys)
  Folder,     // a new or empty folder of numbered whole files (snapshots, pictures)
  WholeFile,  // one file that is whole or not there: written under a hidden name beside it and
              // given its name at close (a plot); an existing file is replaced only then
};

// The path of an output that is the program's standard output (an OutputKind::File).
inline constexpr std::string_view kStandardOutput = "-";

struct OutputRequest {
  std::string option;  // the option that named it, for messages ("--transcript")
  std::string path;
  OutputKind kind = OutputKind::File;
};

// Everything the run reads from and writes to. An output is one line here; an input (the key
// script) is listed so that no output can overwrite it.
struct OutputPlan {
  std::vector<OutputRequest> inputs;  // their kind does not matter; "-" is standard input
  std::vector<OutputRequest> outputs;
};

// A refusal or a failure, as one line: status 64 when two options name one file (standard input
// and output included) or an output lies in an output folder, or a FIFO has no reader; 73 when an
// output cannot be written (standard output closed at the start included); 71 when the system
// is out of open files.
struct OutputError {
  int status;
  std::string message;
};

// A file written through the run. Text is kept until a pause (flush) or until enough has
// gathered; when a write fails, the file is cut back to its last whole line.
class OutputFile {
 public:
  // `partial`: for a whole file, the hidden name that is written and renamed to `path` at close.
  OutputFile(std::string path, int fd, std::string partial = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }

  // Throw OutputError (73) when the file cannot be written; after one failure they do nothing.
  void write(std::string_view text);
  // Whole lines in several parts, each ending in a line end, handed to the system as they are
  // (writev), without gathering them into one text first; what was written before goes first.
  void writeLines(const std::string_view* parts, std::size_t count);
  void flush();            // everything written so far: at every pause
  void flushWholeLines();  // up to the last line end: the ways out that cannot finish a line
  void close();            // flushes, closes and checks the close (a whole file: and renames it)
  // A way out that cannot finish the file: a text file ends at its last whole line, a whole
  // file is removed.
  void abandon();

 private:
  void send(std::size_t size);
  [[noreturn]] void fail(int error);
  void removePartial();

  std::string path_;
  std::string partial_;  // a whole file's hidden name, until it is renamed or removed
  int fd_ = -1;
  bool failed_ = false;
  bool regular_ = false;       // a regular file can be cut back after a failed write
  std::string pending_;        // written, not yet sent
  long long sent_ = 0;         // bytes in the file
  long long sentLineEnd_ = 0;  // bytes in the file up to its last line end
};

// An OutputFile as a std::ostream, for writers that take one. A failed write throws its
// OutputError out of the stream operation (as do std::bad_alloc and other exceptions).
class OutputFileStream : public std::ostream {
 public:
  explicit OutputFileStream(OutputFile& file);
  OutputFile& file() { return file_; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(OutputFile& file) : file_(file) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

   private:
    OutputFile& file_;
  };
  OutputFile& file_;
  Buffer buffer_;
};

// A folder of whole files. Each file is written under a hidden name and given its own name only
// once it is complete, so a failed or interrupted write never leaves a partial file as if done.
class OutputFolder {
 public:
  OutputFolder(std::string path, int fd);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::string& path() const { return path_; }

  // Writes the file `name` in the folder. Throws OutputError (73) when it cannot.
  void writeWhole(const std::string& name, std::string_view contents);

 private:
  std::string path_;
  int fd_ = -1;
};

// The opened outputs of a plan.
class Outputs {
 public:
  Outputs() = default;

  // Checks the plan and opens every output: refuses (64) an output that names an input or
  // another output (the same file by device and inode, however it is spelled, through links
  // too) or lies inside an output folder, and (73) one that cannot be written, a path that is
  // not a folder, or a folder that is not empty (71 when the system is out of open files). Nothing
  // is written or truncated until all have passed; what was created before a refusal is removed
  // again.
  static Outputs open(const OutputPlan& plan);

  // The output the option named, or nullptr when it was not asked for.
  OutputFile* file(std::string_view option) const;
  OutputFolder* folder(std::string_view option) const;

  void flush();            // every file, at a pause
  void flushWholeLines();  // every file, on a way out that cannot finish its lines (whole
                           // files are removed)
  void close();            // every file; throws OutputError for the first that fails

  // Closes everything and removes what open() created, for a run that cannot start after all.
  void discard();

 private:
  std::vector<std::string> createdFiles_;
  std::vector<std::string> createdFolders_;
  std::vector<std::string> fileOptions_;
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> folderOptions_;
  std::vector<std::unique_ptr<OutputFolder>> folders_;
};

// 0 when `directory` takes a new file, else the errno that says why not. The check creates an
// unnamed file where the file system has them, else a probe made exclusively (never through a
// link planted under its name) and removed at once.
int folderTakesFiles(int directoryFd);

}  // namespace torvek
