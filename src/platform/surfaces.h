// The table of surfaces: every place that names, probes or opens a surface reads it, so a new
// surface is one entry here (and, when it needs a library of its own, one module in CMake).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_files.h"
#include "platform/surface.h"

namespace torvek {

// What the command line says about the surface; each surface takes what concerns it.
struct SurfaceRequest {
  int scale = 2;  // window: times the native size
  bool fullscreen = false;
  std::vector<Key> keys;              // headless: the key script, read already
  OutputFolder* snapshots = nullptr;  // headless: the opened outputs (output_files.h)
  OutputFile* transcript = nullptr;
  std::string printScreenFolder;  // window: where PrintScreen saves; empty is the current folder
  // window: the session's position tables so far as CSV, saved beside PrintScreen's picture
  // (empty while there is no table)
  std::function<std::string()> printScreenTables;
};

struct SurfaceEntry {
  std::string_view name;         // for --surface NAME
  std::string_view description;  // the name as --help explains it
  // Whether this build has the surface at all.
  bool built = false;
  // Whether, unasked, it is worth trying here (a display named, a terminal on both ends); a
  // surface that must be asked for by name says false.
  bool (*likelyHere)() = nullptr;
  // Opens the surface, or returns null and fills in the failure.
  std::unique_ptr<Surface> (*open)(const SurfaceRequest& request,
                                   SurfaceFailure& failure) = nullptr;
};

// Every surface, built or not, in the order an unasked run tries them.
std::span<const SurfaceEntry> surfaceTable();

// The entry of that name, or null.
const SurfaceEntry* findSurface(std::string_view name);

// The names for a message: "window, terminal or headless".
std::string surfaceNameList(std::string_view separator, std::string_view lastSeparator);

// The named surface, or the first entry likely here that opens when name is empty.
std::unique_ptr<Surface> openChosenSurface(std::string_view name, const SurfaceRequest& request,
                                           SurfaceFailure& failure);

}  // namespace torvek
