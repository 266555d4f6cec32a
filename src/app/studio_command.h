// `torvek studio [FILE]`: serves the installed studio (its own files only, read-only) on
// 127.0.0.1, prints the address, opens the user's browser, and stops on Ctrl+C or SIGTERM.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvek::app {

struct StudioOptions {
  std::string linkagePath;  // FILE: the studio opens with this linkage
  int port = 0;             // 0: a free port
  bool openBrowser = true;
  std::string root;  // the studio's folder; empty: the installed one
  bool help = false;
};

struct StudioError {
  std::string message;
};

// Throws StudioError for a wrong option.
StudioOptions parseStudioOptions(const std::vector<std::string>& arguments);

std::string studioUsageText();

// Where a request's path leads: the name of one of the studio's files, or nothing when the path
// is refused (a parent, an absolute or encoded path, a folder, a name that is not the studio's).
std::optional<std::string> studioFileOf(const std::string& requestPath,
                                        const std::vector<std::string>& files);

// The Content-Type of a file by its name.
const char* studioContentType(const std::string& name);

// The text percent-encoded for an address's fragment.
std::string percentEncoded(const std::string& text);

int runStudioCommand(int argc, char** argv);

}  // namespace torvek::app
