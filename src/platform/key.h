// One key as the PC keyboard reports it: a character code, or code 0 and a scan code.
#pragma once

#include <cstdint>

namespace torvek {

struct Key {
  std::uint8_t code = 0;  // code page 437 character; 0 for a key without a character code
  std::uint8_t scan = 0;  // the PC scan code of an extended key (code 0)

  bool extended() const { return code == 0; }
  friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key characterKey(std::uint8_t code) {
  return Key{code, 0};
}
constexpr Key extendedKey(std::uint8_t scan) {
  return Key{0, scan};
}

// Character codes of the control keys the line editor knows.
namespace keycode {
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlU = 21;
inline constexpr std::uint8_t kEscape = 27;
}  // namespace keycode

// PC scan codes of the extended keys.
namespace scancode {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kCtrlF1 = 94;  // Ctrl+F1..Ctrl+F10 are 94..103
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
}  // namespace scancode

// True for F1..F12 and their Ctrl variants, which the line editor ignores.
constexpr bool isFunctionKey(std::uint8_t scan) {
  return (scan >= scancode::kF1 && scan <= scancode::kF1 + 9) || scan == scancode::kF11 ||
         scan == scancode::kF12 || (scan >= scancode::kCtrlF1 && scan <= scancode::kCtrlF1 + 9) ||
         scan == scancode::kCtrlF11 || scan == scancode::kCtrlF12;
}

}  // namespace torvek
