// SDL key and text events as PC keys: character codes, and scan codes for the extended keys.
// Pure functions, so that the mapping is tested without a display.
#pragma once

#include <SDL_keycode.h>
#include <SDL_stdinc.h>

#include <optional>
#include <vector>

#include "platform/key.h"

namespace torvek {

// The key of an SDL_KEYDOWN: Enter (keypad Enter too), Backspace, Tab, Esc and Ctrl+letter as
// their character codes (Shift+Tab is extended, as on the PC); arrows, Home, End, PgUp, PgDn,
// Ins, Del and F1..F12, alone or with Ctrl, as extended keys; the keypad's navigation keys when
// NumLock is off. Nothing for a key
// whose character arrives as text input, so that no key is delivered twice.
std::optional<Key> keyFromSdl(SDL_Keycode key, Uint16 mod);

// Alt+Enter switches between the window and full screen; it is not a key for the program.
bool togglesFullScreen(SDL_Keycode key, Uint16 mod);

// The characters of an SDL_TEXTINPUT (UTF-8) that code page 437 has, as character keys.
// Control characters are dropped: control keys come from the key events.
std::vector<Key> keysFromText(const char* utf8);

}  // namespace torvek
