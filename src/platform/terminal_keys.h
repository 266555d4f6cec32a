// Turns the bytes that a terminal sends for key presses into the PC keys the program knows:
// escape sequences into extended keys, UTF-8 text into code page 437 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace torvek {

// A byte stream decoder. A terminal multiplexer may hand over several keys in one read, and a
// slow line may split one key's bytes over two reads, so the decoder keeps the unfinished tail
// of what it was fed. An ESC at the end of the input is held: it may be the Esc key or the
// start of a sequence, which only the time that passes without further bytes can tell; the
// caller then calls flush().
//
// Decoding rules:
// - DEL (127) and BS (8) are Backspace (code 8); CR and LF are Enter (code 13); other control
//   bytes are their own codes (Tab 9, Ctrl+C 3, Ctrl+U 21, ...); NUL is dropped.
// - CSI (ESC [) and SS3 (ESC O) sequences of the arrows, Home, End, PgUp, PgDn, Ins, Del and
//   F1-F12 give the keys' scan codes; with a Ctrl modifier the Ctrl variant. Shift and Alt are
//   not told apart from the plain key. Unknown or malformed sequences are swallowed whole.
// - ESC followed by any byte that does not start a sequence is the Esc key; the byte after it is
//   decoded on its own.
// - UTF-8 characters give their code page 437 code (128-255); characters the code page lacks,
//   and malformed bytes, are dropped.
class KeyDecoder {
 public:
  // Decodes the bytes, appending every key they complete.
  void feed(std::string_view bytes, std::vector<Key>& keys);

  // True while the input ends in an unfinished sequence or character.
  bool pending() const { return !unread_.empty(); }

  // Called when no byte followed within the time-out: a held ESC is the Esc key (and ESC [ or
  // ESC O are Esc and the character typed after it); an unfinished longer sequence or UTF-8
  // character is dropped.
  void flush(std::vector<Key>& keys);

  // Forgets the unfinished input.
  void reset() {
    unread_.clear();
    skipping_ = false;
  }

 private:
  void decode(bool final, std::vector<Key>& keys);

  std::string unread_;     // the bytes of an unfinished sequence or character
  bool skipping_ = false;  // inside a sequence too long to be a key
};

}  // namespace torvek
