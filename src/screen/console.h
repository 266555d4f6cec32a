// The console text services: the character grid with its cursor, line ends and scrolling,
// printing texts and numbers, key reads, and the two ways the program ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "platform/key.h"
#include "platform/surface.h"
#include "screen/screen.h"

namespace torvek {

struct ConsoleState {
  int cursorRow = 1;
  int cursorColumn = 1;  // 81 while a wrap is pending
  int columns = 80;
  int rows = 25;  // the text view is rows 1 .. rows - 1
  // Of a formatted print; empty when none is active. Its one numeric field is written with
  // the literals around it for every value.
  std::string activeFormat;
  std::size_t fieldStart = 0;  // where that field starts in it, and its length
  std::size_t fieldLength = 0;
};

// Told of every key wait, with the screen as it stands there, and of every key read. The
// waits are where outputs are brought up to date: whatever the user can see is on disk.
class KeyObserver {
 public:
  virtual ~KeyObserver() = default;
  virtual void waitingForKey(const Screen& /*screen*/) {}
  virtual void keyRead(Key /*key*/) {}
};

// A format laid out for its numbers: the text before the field at the start of text, the text
// after it in after, padded to whole 16-byte pieces; fits is false for a format too long for
// them (its numbers are then formatted the slow way).
struct PreparedFormat {
  std::string format;
  std::size_t fieldStart = 0;
  std::size_t fieldLength = 0;
  bool fits = false;
  std::array<char, 128> text{};
  std::array<char, 128> after{};
};

// Everything the services work on: the screen, the surface that shows it, the console state.
struct Console {
  explicit Console(Surface& s) : surface(s) {}
  Surface& surface;
  Screen screen;
  ConsoleState state;
  // While true (the line editor's echo), writes are not transcribed.
  bool echoing = false;
  KeyObserver* keyObserver = nullptr;
  // The text of a formatted number, kept so that a table row is formatted without allocating.
  std::string formatted;
  // The last two formats begun, their literals laid out for their numbers (a table row takes
  // turns between two), and which of them is active.
  std::array<PreparedFormat, 2> preparedFormats;
  std::size_t activePrepared = 0;
};

// Screen modes and the grid.
void setScreenMode(Console& console, int mode);  // 9 or 12; anything else is a fatal stop
void clearScreen(Console& console);
void moveCursor(Console& console, int row, int column);

// Writes one character at the cursor (ending the line first when a wrap is pending).
void writeCharacter(Console& console, std::uint8_t code);
// Writes the characters of text, one by one, without the fit test of an item.
void writeText(Console& console, std::string_view text);
// Ends the line: the next row, or a scroll of the text view on its last row or below it.
void endLine(Console& console);

// Items.
void printText(Console& console, std::string_view text, bool endLine);
void printNumber(Console& console, float value, bool endLine);
void beginFormattedPrint(Console& console, std::string_view format);

// Keys.
// Shows the frame on the surface, with the cursor or without it; done before every keyboard
// wait.
void presentScreen(Console& console, bool cursorShown);
// Blocks until a key comes; the frame is presented first, without the cursor: a wait for a
// single key shows none.
Key waitKey(Console& console);
// The same wait for a key of a line being typed: the cursor shows where the next character goes.
Key waitLineKey(Console& console);
// The key as the key poll gives it: one character for a key with a code, the character of
// code 0 and the scan code for an extended key.
std::string keyText(Key key);
// The empty text when no key is waiting, else the key's text. Never waits.
std::string pollKey(Console& console);

std::size_t textLength(std::string_view text);
bool textEqual(std::string_view a, std::string_view b);

// The ends of the run; both unwind to main by throwing ProgramExit.
[[noreturn]] void endProgram(Console& console);
// The fatal stop: message line, "Hit any key to return to system", the key, the restore.
[[noreturn]] void stopWithError(Console& console, const FatalError& error);
// The common tail of the fatal stop and the break: "Hit any key to return to system", the
// pause, the discarded type-ahead, the key, the line end, the text screen, then the status.
[[noreturn]] void hitAnyKeyAndStop(Console& console, int status);

}  // namespace torvek
