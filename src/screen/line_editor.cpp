// The line editor's keys.
#include "screen/line_editor.h"

#include <cstdint>

namespace torvek {

namespace {

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A typed character: overwrites, or is inserted (or appended at the end). False when the line
// is full and the character would lengthen it.
bool typeCharacter(InputLine& line, char c) {
  if (!line.insert && line.position < line.text.size()) {
    line.text[line.position++] = c;
    return true;
  }
  if (line.text.size() >= kMaxLineLength) return false;
  line.text.insert(line.position++, 1, c);
  return true;
}

// The start of the word before the position; the position stays when there is none.
void moveToPreviousWord(InputLine& line) {
  std::size_t at = line.position;
  while (at > 0 && !isWordCharacter(line.text[at - 1])) --at;
  if (at == 0) return;
  while (at > 0 && isWordCharacter(line.text[at - 1])) --at;
  line.position = at;
}

// The start of the word after the one at the position; the position stays when there is none.
void moveToNextWord(InputLine& line) {
  std::size_t at = line.position;
  const std::size_t size = line.text.size();
  while (at < size && isWordCharacter(line.text[at])) ++at;
  while (at < size && !isWordCharacter(line.text[at])) ++at;
  if (at < size) line.position = at;
}

EditResult applyExtendedKey(InputLine& line, std::uint8_t scan) {
  EditResult result;
  switch (scan) {
    case scancode::kLeft:
      if (line.position > 0) --line.position;
      break;
    case scancode::kRight:
      if (line.position < line.text.size()) {
        ++line.position;
      } else if (line.text.size() < kMaxLineLength) {
        line.text += ' ';
        ++line.position;
      } else {
        result.beep = true;
      }
      break;
    case scancode::kHome:
      line.position = 0;
      break;
    case scancode::kEnd:
      line.position = line.text.size();
      break;
    case scancode::kCtrlLeft:
      moveToPreviousWord(line);
      break;
    case scancode::kCtrlRight:
      moveToNextWord(line);
      break;
    case scancode::kCtrlEnd:
      line.text.erase(line.position);
      break;
    case scancode::kInsert:
      line.insert = !line.insert;
      break;
    case scancode::kDelete:
      if (line.position < line.text.size()) line.text.erase(line.position, 1);
      break;
    default:
      // The arrows up and down and every other key without a character code are refused;
      // the function keys are passed over in silence.
      result.beep = !isFunctionKey(scan);
      break;
  }
  return result;
}

}  // namespace

EditResult applyKey(InputLine& line, Key key) {
  if (key.extended()) return applyExtendedKey(line, key.scan);

  EditResult result;
  switch (key.code) {
    case keycode::kEnter:
      result.outcome = EditOutcome::Accept;
      break;
    case keycode::kCtrlC:
      result.outcome = EditOutcome::Break;
      break;
    case keycode::kBackspace:
      if (line.position > 0) {
        line.text.erase(--line.position, 1);
      } else if (!line.text.empty()) {
        line.text.erase(0, 1);
      }
      break;
    case keycode::kEscape:
    case keycode::kCtrlU:
      line.text.clear();
      line.position = 0;
      break;
    case keycode::kTab:
      do {
        if (!typeCharacter(line, ' ')) {
          result.beep = true;
          break;
        }
      } while (line.position % 8 != 0);
      break;
    default:
      if (key.code < 32 || key.code == 127) {
        result.beep = true;  // a control key the editor does not know
      } else if (!typeCharacter(line, static_cast<char>(key.code))) {
        result.beep = true;
      }
      break;
  }
  return result;
}

}  // namespace torvek
