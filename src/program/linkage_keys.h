// A linkage file typed into the interactive program's dialogue: the answers it gives (the
// screen mode as the dialogue's default, the four pivots, the coupler point, the range) as a
// key script, typed before the keyboard or the --keys script takes over.
#pragma once

#include <string>

#include "reports/linkage_file.h"

namespace torvek::program {

struct LinkageKeysError {
  int status;           // 64: a point the dialogue cannot hold; 65: lengths that cannot close
  std::string message;  // one line, starting with the file's name
};

// The key script of the dialogue's answers. A number given in the file must be one that the
// dialogue's 32-bit fields hold as written (at most their digits); the points that lengths or a
// coupler frame give are typed as the dialogue would store them. The range is typed only for
// a coupler-driven motion (the dialogue's), else the keyboard answers it. Throws
// LinkageKeysError.
std::string dialogueAnswers(const reports::LinkageDocument& document, const std::string& file);

}  // namespace torvek::program
