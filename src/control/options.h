// The command line: it only chooses and configures the surface.
#pragma once

#include <string>
#include <vector>

namespace torvek {

enum class SurfaceChoice { Automatic, Window, Terminal, Headless };

struct Options {
  SurfaceChoice surface = SurfaceChoice::Automatic;
  int scale = 2;  // window: times the native size
  bool fullscreen = false;
  std::string keysPath;  // "-" is standard input
  std::string snapshotDirectory;
  std::string transcriptPath;
  bool help = false;
  bool version = false;
};

struct OptionsError {
  std::string message;
};

// Throws OptionsError with a one-line message for a wrong option.
Options parseOptions(const std::vector<std::string>& arguments);

std::string usageText();
// The version and where the program comes from.
std::string versionText();

}  // namespace torvek
