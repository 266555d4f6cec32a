// Prompted line input: the prompt and "? ", the line read with the line editor and echoed,
// its fields checked, and the refusal "Redo from start" until the line is accepted.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/field_parser.h"
#include "screen/line_editor.h"

namespace torvek {

// Shows prompt and "? ", reads a line, checks it against kinds, and asks again until it is
// accepted. stayOnLine keeps the cursor on the entry line after ENTER.
std::vector<FieldValue> promptedInput(Console& console, std::string_view prompt, bool stayOnLine,
                                      std::span<const FieldKind> kinds);

// The "Press ENTER" lines, answered with a number that is not used. The table's pauses and the
// graphics prompt print their text once, so a refused line asks again with "? " alone; the
// menu's first line is the prompt itself, asked again whole, and the cursor stays on its line.
enum class PressEnter { TextOnce, PromptOnLine };
void pressEnterPrompt(Console& console, std::string_view text, PressEnter kind);

}  // namespace torvek
