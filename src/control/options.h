// The command line: it only chooses and configures the surface.
#pragma once

#include <string>
#include <vector>

#include "platform/output_files.h"

namespace torvek {

// The surface that reads a key script and writes the snapshots and the transcript.
inline constexpr char kHeadlessSurface[] = "headless";

struct Options {
  std::string surface;  // a name from the table of surfaces; empty: the first that opens here
  int scale = 2;        // window: times the native size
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

// The files the options name: the key script read, and every output, each one line here.
OutputPlan outputPlan(const Options& options);

}  // namespace torvek
