// The line editor: one key at a time applied to the line being typed (overwrite or insert,
// Home, End, word moves, Esc, Backspace, Del), with no echo of its own.
#pragma once

#include <cstddef>
#include <string>

#include "platform/key.h"

namespace torvek {

inline constexpr std::size_t kMaxLineLength = 255;
struct InputLine {
  std::string text;
  std::size_t position = 0;  // edit position, 0 .. text.size()
  bool insert = false;
};

enum class EditOutcome { Continue, Accept, Break };
struct EditResult {
  EditOutcome outcome = EditOutcome::Continue;
  bool beep = false;
};
// Applies one key to the line (pure: the echo is the caller's).
EditResult applyKey(InputLine& line, Key key);

}  // namespace torvek
