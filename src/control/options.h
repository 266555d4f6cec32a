// The command line: it chooses and configures the surface and the outputs of the session.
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
  std::string csvPath;            // the position tables as CSV
  std::string picturesDirectory;  // NNN-KIND.png and .svg of every display
  std::string recordPath;         // the keys read, as a key script
  bool help = false;
  bool version = false;
};

struct OptionsError {
  std::string message;
};

// Throws OptionsError with a one-line message for a wrong option.
Options parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace torvek
