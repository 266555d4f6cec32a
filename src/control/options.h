// The command line: it chooses and configures the surface and the outputs of the session.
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
  std::string keysPath;     // "-" is standard input
  std::string linkagePath;  // a linkage file whose answers are typed before the keys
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
// The version and where the program comes from.
std::string versionText();

// The files the options name: the key script read, and every output, each one line here.
OutputPlan outputPlan(const Options& options);

}  // namespace torvek
