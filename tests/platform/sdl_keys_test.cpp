// SDL key and text events as PC keys: character codes, scan codes, and what is left to text.
#include "platform/sdl_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace torvek {
namespace {

// Tables of SDL key codes and modifier masks are run through keyFromSdl, togglesFullScreen and
// keysFromText. The three share the work of input: keyFromSdl gives a key for control, navigation
// and function keys and nullopt for the rest, printable characters come in through keysFromText,
// and Alt+Enter is left to togglesFullScreen. A key press must come out of one path, so a change
// to one table often needs a matching look at the others. In the first four tests a failure names
// the SDL key and the modifier mask.
struct KeyCase {
  SDL_Keycode key;
  Uint16 mod;
  std::optional<Key> expected;
};

constexpr Uint16 kNone = KMOD_NONE;
// Stands for Ctrl in most rows; the right Ctrl key has rows of its own, so a check of the left bit
// alone would fail.
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kNum = KMOD_NUM;

TEST(SdlKeys, ControlKeysGiveTheirCharacterCodes) {
  // Ctrl with a letter gives its place in the alphabet: a is 1, c is 3, u is 21, z is 26. Ctrl+M
  // therefore equals Enter, 13. Shift and Caps Lock change nothing here, and the keypad's Enter
  // ignores Num Lock, unlike the keypad digits tested further down.
  const KeyCase cases[] = {
      {SDLK_RETURN, kNone, characterKey(13)},
      {SDLK_KP_ENTER, kNone, characterKey(13)},
      {SDLK_KP_ENTER, kNum, characterKey(13)},
      {SDLK_RETURN, KMOD_LSHIFT, characterKey(13)},
      {SDLK_BACKSPACE, kNone, characterKey(8)},
      {SDLK_TAB, kNone, characterKey(9)},
      {SDLK_ESCAPE, kNone, characterKey(27)},
      {SDLK_a, kCtrl, characterKey(1)},
      {SDLK_c, kCtrl, characterKey(3)},
      {SDLK_c, KMOD_RCTRL, characterKey(3)},
      {SDLK_u, kCtrl, characterKey(21)},
      {SDLK_z, kCtrl | KMOD_LSHIFT, characterKey(26)},
      {SDLK_m, kCtrl | KMOD_CAPS, characterKey(13)},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyFromSdl(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

TEST(SdlKeys, NavigationAndFunctionKeysAreExtendedWithPcScanCodes) {
  // F1 to F10 run without gaps, from 59 plain and from 94 with Ctrl, so F5 is 59 + 4 = 63 or 94 +
  // 4 = 98. F11 and F12 lie outside that run and need their own codes, 133 and 134, or 137 and 138
  // with Ctrl. Shift and Alt leave an arrow as it is, but Shift turns Tab from character 9 into
  // extended code 15. Num Lock has no effect on the separate Delete key.
  const KeyCase cases[] = {
      {SDLK_UP, kNone, extendedKey(72)},         {SDLK_UP, kCtrl, extendedKey(141)},
      {SDLK_DOWN, kNone, extendedKey(80)},       {SDLK_DOWN, kCtrl, extendedKey(145)},
      {SDLK_LEFT, kNone, extendedKey(75)},       {SDLK_LEFT, kCtrl, extendedKey(115)},
      {SDLK_RIGHT, kNone, extendedKey(77)},      {SDLK_RIGHT, kCtrl, extendedKey(116)},
      {SDLK_HOME, kNone, extendedKey(71)},       {SDLK_HOME, kCtrl, extendedKey(119)},
      {SDLK_END, kNone, extendedKey(79)},        {SDLK_END, kCtrl, extendedKey(117)},
      {SDLK_PAGEUP, kNone, extendedKey(73)},     {SDLK_PAGEUP, kCtrl, extendedKey(132)},
      {SDLK_PAGEDOWN, kNone, extendedKey(81)},   {SDLK_PAGEDOWN, kCtrl, extendedKey(118)},
      {SDLK_INSERT, kNone, extendedKey(82)},     {SDLK_INSERT, kCtrl, extendedKey(146)},
      {SDLK_DELETE, kNone, extendedKey(83)},     {SDLK_DELETE, kCtrl, extendedKey(147)},
      {SDLK_F1, kNone, extendedKey(59)},         {SDLK_F1, kCtrl, extendedKey(94)},
      {SDLK_F5, kNone, extendedKey(63)},         {SDLK_F5, kCtrl, extendedKey(98)},
      {SDLK_F10, kNone, extendedKey(68)},        {SDLK_F10, kCtrl, extendedKey(103)},
      {SDLK_F11, kNone, extendedKey(133)},       {SDLK_F11, kCtrl, extendedKey(137)},
      {SDLK_F12, kNone, extendedKey(134)},       {SDLK_F12, KMOD_RCTRL, extendedKey(138)},
      {SDLK_LEFT, KMOD_LSHIFT, extendedKey(75)}, {SDLK_LEFT, KMOD_LALT, extendedKey(75)},
      {SDLK_DELETE, kNum, extendedKey(83)},      {SDLK_TAB, KMOD_LSHIFT, extendedKey(15)},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyFromSdl(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

TEST(SdlKeys, TheKeypadNavigatesOnlyWithNumLockOff) {
  // With Num Lock off a keypad key gives the same code as its twin in the navigation block, also
  // with Ctrl: keypad 4 is 75, or 115 with Ctrl, like Left. The 5 has no twin and gives nothing.
  // With Num Lock on the digits are left to text input, even while Ctrl is held.
  const KeyCase cases[] = {
      {SDLK_KP_8, kNone, extendedKey(72)},  {SDLK_KP_2, kNone, extendedKey(80)},
      {SDLK_KP_4, kNone, extendedKey(75)},  {SDLK_KP_6, kNone, extendedKey(77)},
      {SDLK_KP_7, kNone, extendedKey(71)},  {SDLK_KP_1, kNone, extendedKey(79)},
      {SDLK_KP_9, kNone, extendedKey(73)},  {SDLK_KP_3, kNone, extendedKey(81)},
      {SDLK_KP_0, kNone, extendedKey(82)},  {SDLK_KP_PERIOD, kNone, extendedKey(83)},
      {SDLK_KP_4, kCtrl, extendedKey(115)}, {SDLK_KP_PERIOD, kCtrl, extendedKey(147)},
      {SDLK_KP_5, kNone, std::nullopt},     {SDLK_KP_8, kNum, std::nullopt},
      {SDLK_KP_PERIOD, kNum, std::nullopt}, {SDLK_KP_0, kNum | kCtrl, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyFromSdl(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

// These arrive as text input (or are no key at all); a key event for them would type twice.
TEST(SdlKeys, PrintableKeysAndModifiersAloneGiveNoKey) {
  // Ctrl alone turns a letter into a control code, but Ctrl together with the right Alt must not,
  // or characters typed with AltGr would be lost. Ctrl with a digit has no code either.
  const KeyCase cases[] = {
      {SDLK_a, kNone, std::nullopt},
      {SDLK_a, KMOD_LSHIFT, std::nullopt},
      {SDLK_a, KMOD_LALT, std::nullopt},
      {SDLK_q, KMOD_RALT | kCtrl, std::nullopt},  // AltGr on some systems
      {SDLK_1, kNone, std::nullopt},
      {SDLK_1, kCtrl, std::nullopt},
      {SDLK_SPACE, kNone, std::nullopt},
      {SDLK_COMMA, kNone, std::nullopt},
      {SDLK_KP_PLUS, kNone, std::nullopt},
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
      {SDLK_LCTRL, kCtrl, std::nullopt},
      {SDLK_CAPSLOCK, kNone, std::nullopt},
      {SDLK_RETURN, KMOD_LALT, std::nullopt},  // Alt+Enter is the full-screen switch
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyFromSdl(c.key, c.mod), c.expected) << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

TEST(SdlKeys, AltEnterTogglesFullScreen) {
  struct ToggleCase {
    SDL_Keycode key;
    Uint16 mod;
    bool toggles;
  };
  // Either Alt key works with either Enter key. The rows for Alt+F and a bare F11 make sure that
  // neither half of the combination, nor another common full-screen key, is enough.
  const ToggleCase cases[] = {
      {SDLK_RETURN, KMOD_LALT, true},  {SDLK_KP_ENTER, KMOD_RALT, true},
      {SDLK_RETURN, KMOD_NONE, false}, {SDLK_RETURN, kCtrl, false},
      {SDLK_f, KMOD_LALT, false},      {SDLK_F11, KMOD_NONE, false},
  };
  for (const ToggleCase& c : cases) {
    EXPECT_EQ(togglesFullScreen(c.key, c.mod), c.toggles)
        << SDL_GetKeyName(c.key) << " mod " << c.mod;
  }
}

// One text event can carry several characters, so the expected result is a list; it is empty when
// no character has a code to give.
struct TextCase {
  std::string utf8;
  std::vector<Key> expected;
};

TEST(SdlKeys, TextBecomesCodePage437Characters) {
  // Keys are counted in characters, not bytes: the four bytes of one half and sharp s give two
  // keys. The literal with the malformed byte is split in two because \xFFb would be read as a
  // single hex escape.
  const TextCase cases[] = {
      {"a", {characterKey('a')}},
      {"A1,", {characterKey('A'), characterKey('1'), characterKey(',')}},
      {" ", {characterKey(32)}},
      {"\xC3\xA9", {characterKey(130)}},                             // e with acute
      {"\xC2\xBD\xC3\x9F", {characterKey(171), characterKey(225)}},  // one half, sharp s
      {"\xE2\x8C\x82", {characterKey(127)}},                         // the house sign
      {"\xE2\x82\xAC", {}},                                          // the euro sign is not there
      {"\xE2\x98\xBA\xE2\x86\x90", {}},  // smiley and left arrow: pictures of codes 1 and 27
      {"a\xFF"
       "b",
       {characterKey('a'), characterKey('b')}},  // a malformed byte is dropped
      {"", {}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(keysFromText(c.utf8.c_str()), c.expected) << c.utf8;
  }
}

}  // namespace
}  // namespace torvek
