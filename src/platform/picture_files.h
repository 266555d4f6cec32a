// Pictures written as whole files: under a temporary name first and renamed into place once
// complete, so that a file of that name is never half written; and the dated names of the
// pictures that PrintScreen saves.
#pragma once

#include <string>
#include <string_view>

#include "platform/frame.h"

namespace torvek {

// Return false and set error (one line naming the path) when the file cannot be written.
bool writeWholeFile(const std::string& path, std::string_view contents, std::string& error);
bool writeWholePng(const std::string& path, const Frame& frame, std::string& error);

// A free name for a PrintScreen picture in the folder: torvek-YYYYMMDD-HHMMSS.png in local
// time, with -2, -3, ... added when a picture of that second is already there.
std::string printScreenPath(const std::string& folder);

// Saves the frame as such a picture; returns its path, or an empty path and the error.
std::string savePrintScreen(const std::string& folder, const Frame& frame, std::string& error);

// The same for the window's PrintScreen, which shows nothing: a failure is one line on stderr.
// With tables (the session's position tables so far as CSV), they are saved beside the
// picture, under its name with .csv.
void printScreenTellingFailures(const std::string& folder, const Frame& frame,
                                const std::string& tables = {});

}  // namespace torvek
