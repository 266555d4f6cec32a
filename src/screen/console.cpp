// The console text services: the grid, the cursor, line ends, items and the ends of the run.
#include "screen/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/fatal_error.h"
#include "screen/number_format.h"

namespace torvek {

namespace {

// Writes characters at a one-based cursor on the grid and sends the same characters and line ends
// to the surface's transcript unless echoing is set. Plain items pass fitItem before writeText;
// numbers under an active format go straight to writeText. That format is set by
// beginFormattedPrint and holds until a printNumber call ends the line. The blocking key reads and
// the poll present the frame before asking the surface for a key. Refused arguments throw
// FatalError, while the ends of the run throw ProgramExit.
constexpr const char* kHitAnyKey = "Hit any key to return to system";

[[noreturn]] void illegalFunctionCall(std::uint16_t offset) {
  throw FatalError{fatalmessage::kIllegalFunctionCall, 0x1A4C, offset};
}

// The room left on the current line for an item.
int roomLeft(const ConsoleState& state) {
  // With 80 columns this gives 80 at column 1 and 0 at column 81, where a wrap is pending.
  return state.columns + 1 - state.cursorColumn;
}

// Moves an item to a fresh line rather than splitting it: at column 75 of 80 there is room for 6,
// so 7 characters start on the next row. At column 1 a new line would gain nothing, so an item
// longer than a row stays and writeText wraps it.
void fitItem(Console& console, std::size_t length) {
  if (static_cast<int>(length) > roomLeft(console.state) && console.state.cursorColumn != 1) {
    endLine(console);
  }
}

// The format's single numeric field: where it starts and how long it is.
struct FormatField {
  std::size_t start = 0;
  std::size_t length = 0;
};

// Takes the first run of '#' and '.' and accepts it only if it is exactly ###.###; "X=###.### mm"
// gives start 2 and length 7. Whatever follows that run counts as literal text.
FormatField findField(std::string_view format) {
  FormatField field;
  field.start = format.find('#');
  if (field.start == std::string_view::npos) illegalFunctionCall(0x0310);
  std::size_t end = field.start;
  while (end < format.size() && (format[end] == '#' || format[end] == '.')) ++end;
  field.length = end - field.start;
  if (format.substr(field.start, field.length) != "###.###") illegalFunctionCall(0x0314);
  return field;
}

// The field with its literals, for any value and format.
void writeFormatted(Console& console, std::string_view before, float value,
                    std::string_view after) {
  // The assign overwrites this buffer first, so before and after must not point into it;
  // printNumber passes views of activeFormat.
  std::string& text = console.formatted;
  text.assign(before);
  appendTableFieldText(value, text);
  text.append(after);
  writeText(console, text);
}

}  // namespace

void setScreenMode(Console& console, int mode) {
  if (mode != static_cast<int>(ScreenMode::Ega) && mode != static_cast<int>(ScreenMode::Vga)) {
    illegalFunctionCall(0x0102);
  }
  console.screen.setMode(static_cast<ScreenMode>(mode));
  // Read back only after the switch, because the grid's size depends on the mode.
  console.state.rows = console.screen.rows();
  console.state.columns = console.screen.columns();
  console.state.cursorRow = 1;
  console.state.cursorColumn = 1;
}

void clearScreen(Console& console) {
  console.screen.clear();
  console.state.cursorRow = 1;
  console.state.cursorColumn = 1;
}

void moveCursor(Console& console, int row, int column) {
  if (row < 1 || row > console.state.rows || column < 1 || column > console.state.columns) {
    illegalFunctionCall(0x0120);
  }
  console.state.cursorRow = row;
  console.state.cursorColumn = column;
}

void writeCharacter(Console& console, std::uint8_t code) {
  ConsoleState& state = console.state;
  // The wrap is put off until another character comes, so filling the last column does not by
  // itself end the line or scroll.
  if (state.cursorColumn > state.columns) endLine(console);
  console.screen.putCharacter(state.cursorRow, state.cursorColumn, code);
  ++state.cursorColumn;
  if (!console.echoing) {
    const char ch = static_cast<char>(code);
    console.surface.transcribe(std::string_view(&ch, 1));
  }
}

void writeText(Console& console, std::string_view text) {
  ConsoleState& state = console.state;
  while (!text.empty()) {
    // Without this a pending wrap would leave a piece of length zero, and the loop would never
    // finish.
    if (state.cursorColumn > state.columns) endLine(console);
    // What fits on this line is drawn and then transcribed in one piece: the same characters
    // and line ends, in the same order, as writing them one by one.
    const std::string_view piece =
        text.substr(0, static_cast<std::size_t>(state.columns + 1 - state.cursorColumn));
    console.screen.putCharacters(state.cursorRow, state.cursorColumn, piece);
    state.cursorColumn += static_cast<int>(piece.size());
    if (!console.echoing) console.surface.transcribe(piece);
    text.remove_prefix(piece.size());
  }
}

void endLine(Console& console) {
  ConsoleState& state = console.state;
  // The bottom row lies outside the text view: with 25 rows, a line end on row 24 or 25 scrolls
  // rows up to 24 and leaves the cursor on 24.
  const int lastViewRow = state.rows - 1;
  if (state.cursorRow >= lastViewRow) {
    console.screen.scrollUp(lastViewRow);
    state.cursorRow = lastViewRow;
  } else {
    ++state.cursorRow;
  }
  state.cursorColumn = 1;
  if (!console.echoing) console.surface.transcribeLineEnd();
}

void printText(Console& console, std::string_view text, bool endsLine) {
  fitItem(console, text.size());
  writeText(console, text);
  if (endsLine) endLine(console);
}

void printNumber(Console& console, float value, bool endsLine) {
  ConsoleState& state = console.state;
  if (state.activeFormat.empty()) {
    // The trailing space is part of the item, so it counts in the fit test.
    const std::string text = standardNumberText(value) + ' ';
    printText(console, text, endsLine);
    return;
  }
  // The literals and the field go out as one text: the same cells, line ends and transcript
  // as writing them one after the other.
  const std::string_view format = state.activeFormat;
  const std::string_view before = format.substr(0, state.fieldStart);
  const std::string_view after = format.substr(state.fieldStart + state.fieldLength);
  PreparedFormat& prepared = console.preparedFormats[console.activePrepared];
  // The field is written right behind the leading literal already laid out in the buffer. A length
  // of 0 selects the slower writeFormatted.
  const std::size_t length =
      prepared.fits ? fixedTableField(value, prepared.text.data() + before.size()) : 0;
  if (length != 0) {
    char* const text = prepared.text.data();
    // Fixed 16-byte copies may run past the literal: 5 characters still copy 16 bytes. The view's
    // length cuts off the excess, and the fits test made sure both arrays have room.
    for (std::size_t i = 0; i < after.size(); i += 16) {
      std::memcpy(text + before.size() + length + i, prepared.after.data() + i, 16);
    }
    writeText(console, std::string_view(text, before.size() + length + after.size()));
  } else {
    writeFormatted(console, before, value, after);
  }
  if (endsLine) {
    endLine(console);
    // Later numbers print in the standard form until a format is begun again; the prepared slots
    // stay for reuse.
    state.activeFormat.clear();
  }
}

void beginFormattedPrint(Console& console, std::string_view format) {
  // A format is prepared only once it passed findField, so an empty slot matches nothing.
  std::size_t slot = 0;
  while (slot < console.preparedFormats.size() &&
         (console.preparedFormats[slot].format.empty() ||
          console.preparedFormats[slot].format != format)) {
    ++slot;
  }
  if (slot == console.preparedFormats.size()) {
    // This throws on a bad format before a slot is changed, so both prepared formats and the
    // active one survive.
    const FormatField field = findField(format);
    slot = console.activePrepared == 0 ? 1 : 0;  // the one not used last
    PreparedFormat& p = console.preparedFormats[slot];
    const std::size_t after = format.size() - field.start - field.length;
    // Rounded up to whole pieces: 0 stays 0, 5 becomes 16 and 17 becomes 32.
    const std::size_t afterPieces = (after + 15) / 16 * 16;
    p.format.assign(format);
    p.fieldStart = field.start;
    p.fieldLength = field.length;
    // Reserves the longest field, not the current one, so the test holds for every value printed
    // later.
    p.fits = field.start + kFixedFieldMax + afterPieces <= p.text.size();
    if (p.fits) {
      std::copy_n(format.data(), field.start, p.text.data());
      std::copy_n(format.data() + field.start + field.length, after, p.after.data());
    }
  }
  const PreparedFormat& p = console.preparedFormats[slot];
  console.activePrepared = slot;
  // activeFormat and activePrepared must change together, since printNumber takes the literals'
  // lengths from one and their characters from the other.
  console.state.activeFormat.assign(format);  // keeps its room from the last row
  console.state.fieldStart = p.fieldStart;
  console.state.fieldLength = p.fieldLength;
}

void presentScreen(Console& console, bool cursorShown) {
  console.screen.showCursor(console.state.cursorRow, console.state.cursorColumn, cursorShown);
  if (console.surface.showsFrames()) console.surface.present(console.screen.frame());
}

namespace {

Key waitForKey(Console& console, bool cursorShown) {
  presentScreen(console, cursorShown);
  // The observer is told once per wait, after the frame is presented, even if nextKey comes back
  // several times without a key.
  if (console.keyObserver) console.keyObserver->waitingForKey(console.screen);
  for (;;) {
    if (std::optional<Key> key = console.surface.nextKey(true)) {
      if (console.keyObserver) console.keyObserver->keyRead(*key);
      return *key;
    }
  }
}

}  // namespace

Key waitKey(Console& console) {
  return waitForKey(console, false);
}

Key waitLineKey(Console& console) {
  return waitForKey(console, true);
}

std::string keyText(Key key) {
  // The braces build a two-character string whose first character is a real zero; a C string would
  // end there and lose the scan code.
  if (key.extended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.code));
}

std::string pollKey(Console& console) {
  presentScreen(console, false);
  const std::optional<Key> key = console.surface.nextKey(false);
  if (!key) return {};
  // A poll reports only a key it got; it does not announce a wait to the observer.
  if (console.keyObserver) console.keyObserver->keyRead(*key);
  return keyText(*key);
}

std::size_t textLength(std::string_view text) {
  return text.size();
}

bool textEqual(std::string_view a, std::string_view b) {
  return a == b;
}

void endProgram(Console& console) {
  console.screen.setMode(ScreenMode::Text);
  throw ProgramExit{exitstatus::kNormal};
}

void stopWithError(Console& console, const FatalError& error) {
  // The error may have struck during an echo, and the message must still reach the transcript.
  console.echoing = false;
  console.state.activeFormat.clear();
  endLine(console);
  char address[16];
  // Four hexadecimal digits each, so 0x1A4C and 0x0120 give 1A4C:0120.
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.segment),
                static_cast<unsigned>(error.offset));
  writeText(console, error.message);
  writeText(console, " in module TORVEK   at address ");
  writeText(console, address);
  endLine(console);
  endLine(console);
  hitAnyKeyAndStop(console, exitstatus::kFatal);
}

void hitAnyKeyAndStop(Console& console, int status) {
  writeText(console, kHitAnyKey);
  console.screen.showCursor(console.state.cursorRow, console.state.cursorColumn, false);
  console.surface.shortPause(console.screen.frame());
  // Comes after the pause so that keys typed before or during it cannot answer the prompt.
  console.surface.discardTypeAhead();
  try {
    waitKey(console);
  } catch (const ProgramExit& exit) {
    // A window closed at this wait ends the run as a close does; a key script that ran out
    // here still ends with the status of the stop itself.
    if (exit.status != exitstatus::kScriptEnded) throw;
  }
  endLine(console);
  console.screen.setMode(ScreenMode::Text);
  throw ProgramExit{status};
}

}  // namespace torvek
