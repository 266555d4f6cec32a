// Whole picture files and PrintScreen's dated names.
#include "platform/picture_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/frame_files.h"

namespace torvek {

namespace {

// The temporary name beside the final one: hidden, and marked with the process.
std::string temporaryPath(const std::string& path) {
  // The temporary name stays in the target's own folder because rename cannot move a file across
  // file systems. With process 42, "shots/a.png" has its slash at 5, so start is 6 and the result
  // is "shots/.a.png.42.part".
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + "." + std::to_string(::getpid()) +
         ".part";
}

bool putInPlace(const std::string& temporary, const std::string& path, std::string& error) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // The message is built before the remove, which may change errno.
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view contents, std::string& error) {
  const std::string temporary = temporaryPath(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok =
      file != nullptr && std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const int writeErrno = errno;
  // Closing flushes what stdio still buffers, so a full disk may show only here. It runs after a
  // failed write too, so that the handle is released.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno != 0 ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
  }
  return putInPlace(temporary, path, error);
}

bool writeWholePng(const std::string& path, const Frame& frame, std::string& error) {
  return writeWholeFile(path, encodeFramePng(frame), error);
}

std::string printScreenPath(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The stamp takes 22 characters and its terminator, within the 32.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "torvek-%Y%m%d-%H%M%S", &local);
  // Without the "." an empty folder would give a path in the root directory.
  const std::string base = (folder.empty() ? std::string(".") : folder) + "/" + stamp;
  std::string path = base + ".png";
  // A missing folder also ends this loop, since access fails there; the write that follows then
  // reports the error.
  for (int n = 2; ::access(path.c_str(), F_OK) == 0; ++n) {
    path = base + "-" + std::to_string(n) + ".png";
  }
  return path;
}

std::string savePrintScreen(const std::string& folder, const Frame& frame, std::string& error) {
  const std::string path = printScreenPath(folder);
  if (!writeWholePng(path, frame, error)) return {};
  return path;
}

void printScreenTellingFailures(const std::string& folder, const Frame& frame,
                                const std::string& tables) {
  std::string error;
  const std::string path = savePrintScreen(folder, frame, error);
  // A saved path always holds at least the folder and a slash, so empty can only mean failure. The
  // tables are then not written either.
  if (path.empty()) {
    std::fprintf(stderr, "torvek: %s\n", error.c_str());
    return;
  }
  // The tables beside the picture: the same name, .csv.
  if (!tables.empty() && !writeWholeFile(path.substr(0, path.size() - 4) + ".csv", tables, error)) {
    // The picture already saved stays in place when only its tables fail.
    std::fprintf(stderr, "torvek: %s\n", error.c_str());
  }
}

}  // namespace torvek
