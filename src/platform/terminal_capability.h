// Whether the terminal the program runs in can address the cursor: the terminal surface draws
// by moving the cursor, and a terminal that cannot would show a stream of escape sequences.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvek {

// The cursor-addressing entry ("cup") of a compiled terminfo entry: true when present, false
// when absent or cancelled, nothing when the bytes are not a terminfo entry.
std::optional<bool> terminfoHasCursorAddressing(std::string_view entry);

// The folders searched for terminfo entries, in the system's order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, then the usual places.
std::vector<std::string> terminfoDirectories();

// Whether the terminal named `term` can address the cursor. "dumb" cannot; an unset TERM and a
// name without an entry are taken as the ANSI terminal nearly every emulator is.
bool terminalAddressesCursor(std::string_view term, const std::vector<std::string>& directories);

}  // namespace torvek
