// Reading a linkage file from disk for a command: the file's own checks (a directory, too
// large, unreadable) and then the format's (reports/linkage_file.h), as one line naming the
// file, the line and the field.
#pragma once

#include <string>

#include "reports/linkage_file.h"

namespace torvek::reports {

struct LinkageInputError {
  std::string message;  // one line, starting with the file's name; the status is 64
};

// Reads and parses the whole file before anything is done with it. Throws LinkageInputError.
LinkageDocument readLinkageFile(const std::string& path,
                                MechanismFiles mechanisms = MechanismFiles::Refused);

}  // namespace torvek::reports
