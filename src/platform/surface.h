// A surface shows frames and hands over keys; it holds no program logic.
#pragma once

#include <optional>
#include <string_view>

#include "platform/frame.h"
#include "platform/key.h"

namespace torvek {

// Unwinds the run to main, which restores the surface and returns the status.
struct ProgramExit {
  int status;
};

namespace exitstatus {
inline constexpr int kNormal = 0;         // quit from the menu, or the window was closed
inline constexpr int kFatal = 1;          // fatal stop
inline constexpr int kBreak = 2;          // Ctrl+C while a line is typed
inline constexpr int kScriptEnded = 3;    // headless: the key script ran out at a key wait
inline constexpr int kUsage = 64;         // a command-line option was wrong
inline constexpr int kCannotCreate = 73;  // an output file or directory cannot be written
}  // namespace exitstatus

class Surface {
 public:
  virtual ~Surface() = default;

  // Shows the current frame. Called before every keyboard wait.
  virtual void present(const Frame& frame) = 0;

  // The next key; with wait, blocks (without burning CPU) until there is one. May throw
  // ProgramExit (the window was closed, the key script ran out).
  virtual std::optional<Key> nextKey(bool wait) = 0;

  // Drops every key already typed but not yet read.
  virtual void discardTypeAhead() = 0;

  virtual void beep() = 0;

  // The short pause of the fatal stop before its key wait: shows the frame, then waits a
  // moment, so that keys typed in haste do not dismiss the message unseen.
  virtual void shortPause(const Frame& /*frame*/) {}

  // Puts the device back as the program found it; called once at the end of the run.
  virtual void restore() = 0;

  // The console's output as it is written (code page 437), and a line end; for transcripts.
  virtual void transcribe(std::string_view /*text*/) {}
  virtual void transcribeLineEnd() {}
};

}  // namespace torvek
