// SDL key and text events as PC keys.
#include "platform/sdl_keys.h"

#include <string_view>

#include "platform/cp437.h"

namespace torvek {

namespace {

constexpr std::uint8_t kShiftTab = 15;  // the PC scan code of Shift+Tab, an extended key

struct ExtendedKey {
  SDL_Keycode key;
  std::uint8_t scan;
  std::uint8_t ctrlScan;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDLK_UP, scancode::kUp, scancode::kCtrlUp},
    {SDLK_DOWN, scancode::kDown, scancode::kCtrlDown},
    {SDLK_LEFT, scancode::kLeft, scancode::kCtrlLeft},
    {SDLK_RIGHT, scancode::kRight, scancode::kCtrlRight},
    {SDLK_HOME, scancode::kHome, scancode::kCtrlHome},
    {SDLK_END, scancode::kEnd, scancode::kCtrlEnd},
    {SDLK_PAGEUP, scancode::kPageUp, scancode::kCtrlPageUp},
    {SDLK_PAGEDOWN, scancode::kPageDown, scancode::kCtrlPageDown},
    {SDLK_INSERT, scancode::kInsert, scancode::kCtrlInsert},
    {SDLK_DELETE, scancode::kDelete, scancode::kCtrlDelete},
    {SDLK_F1, scancode::kF1, scancode::kCtrlF1},
    {SDLK_F2, scancode::kF1 + 1, scancode::kCtrlF1 + 1},
    {SDLK_F3, scancode::kF1 + 2, scancode::kCtrlF1 + 2},
    {SDLK_F4, scancode::kF1 + 3, scancode::kCtrlF1 + 3},
    {SDLK_F5, scancode::kF1 + 4, scancode::kCtrlF1 + 4},
    {SDLK_F6, scancode::kF1 + 5, scancode::kCtrlF1 + 5},
    {SDLK_F7, scancode::kF1 + 6, scancode::kCtrlF1 + 6},
    {SDLK_F8, scancode::kF1 + 7, scancode::kCtrlF1 + 7},
    {SDLK_F9, scancode::kF1 + 8, scancode::kCtrlF1 + 8},
    {SDLK_F10, scancode::kF1 + 9, scancode::kCtrlF1 + 9},
    {SDLK_F11, scancode::kF11, scancode::kCtrlF11},
    {SDLK_F12, scancode::kF12, scancode::kCtrlF12},
};

// With NumLock off the keypad is a second set of navigation keys; with NumLock on its digits
// and point arrive as text input.
struct KeypadKey {
  SDL_Keycode key;
  SDL_Keycode navigation;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},     {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_7, SDLK_HOME},     {SDLK_KP_1, SDLK_END},
    {SDLK_KP_9, SDLK_PAGEUP},      {SDLK_KP_3, SDLK_PAGEDOWN}, {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

bool isEnter(SDL_Keycode key) {
  return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

}  // namespace

bool togglesFullScreen(SDL_Keycode key, Uint16 mod) {
  return isEnter(key) && (mod & KMOD_ALT) != 0;
}

std::optional<Key> keyFromSdl(SDL_Keycode key, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  if (isEnter(key)) {
    if (alt) return std::nullopt;
    return characterKey(keycode::kEnter);
  }
  switch (key) {
    case SDLK_BACKSPACE:
      return characterKey(keycode::kBackspace);
    case SDLK_TAB:
      if ((mod & KMOD_SHIFT) != 0) return extendedKey(kShiftTab);
      return characterKey(keycode::kTab);
    case SDLK_ESCAPE:
      return characterKey(keycode::kEscape);
    default:
      break;
  }
  // Ctrl+Alt is how some systems report AltGr, whose letters are text, not control keys.
  if (key >= SDLK_a && key <= SDLK_z && ctrl && !alt) {
    return characterKey(static_cast<std::uint8_t>(key - SDLK_a + 1));
  }
  if ((mod & KMOD_NUM) == 0) {
    for (const KeypadKey& keypad : kKeypadKeys) {
      if (keypad.key == key) key = keypad.navigation;
    }
  }
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.key == key) return extendedKey(ctrl ? extended.ctrlScan : extended.scan);
  }
  return std::nullopt;
}

std::vector<Key> keysFromText(const char* utf8) {
  std::vector<Key> keys;
  std::string_view text = utf8 == nullptr ? std::string_view() : std::string_view(utf8);
  while (!text.empty()) {
    char32_t character = 0;
    text.remove_prefix(decodeUtf8(text, character));
    const std::optional<std::uint8_t> code = unicodeToCp437(character);
    // Codes 1..31 are the control keys; their pictures (such as the arrows) are not typed.
    if (code && *code >= 32) keys.push_back(characterKey(*code));
  }
  return keys;
}

}  // namespace torvek
