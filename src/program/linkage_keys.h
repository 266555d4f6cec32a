// A linkage file typed into the interactive program's dialogue: the answers it gives (the
// screen mode as the dialogue's default, the four pivots, the coupler point, the range) as a
// key script, typed before the keyboard or the --keys script takes over.
#pragma once

#include <string>

#include "reports/linkage_file.h"

namespace torvek::program {

struct LinkageKeysError {
  int status;           // 64: a number beyond the dialogue's range; 65: lengths that cannot close
  std::string message;  // one line, starting with the file's name
};

struct DialogueAnswers {
  std::string keys;  // the key script
  // Empty, or one line starting with the file's name: how many of the file's numbers were
  // rounded to the dialogue's and the largest change among them.
  std::string notice;
};

// The key script of the dialogue's answers. Every number is typed as the nearest 32-bit float,
// the dialogue's own numbers: a number of the file with more digits than that is rounded (and
// told in the notice), one beyond the float range is refused; the points that lengths or a
// coupler frame give are typed as the dialogue would store them, without a notice. The range
// is typed only for a coupler-driven motion (the dialogue's), else the keyboard answers it.
// Throws LinkageKeysError.
DialogueAnswers dialogueAnswers(const reports::LinkageDocument& document, const std::string& file);

}  // namespace torvek::program
