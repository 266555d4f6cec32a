// A surface shows frames and hands over keys; it holds no program logic. What every surface
// must do is said at the class; the table of surfaces (surfaces.h) says which ones there are.
#pragma once

#include <optional>
#include <string>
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
inline constexpr int kUnavailable = 69;   // the surface asked for cannot be had here
inline constexpr int kOsError = 71;       // the system refused a resource (too many open files)
inline constexpr int kCannotCreate = 73;  // an output file or directory cannot be written
}  // namespace exitstatus

// Why a surface did not open: the exit status and one line for the user, naming the cause.
struct SurfaceFailure {
  int status = exitstatus::kUnavailable;
  std::string message;
};

// The program runs on one thread from start to end and calls a surface only from it. A surface:
// - shows every frame it is given before the wait that follows, and may redraw it at any time
//   (a resize, an expose) without being asked;
// - blocks in nextKey(true) until a key comes, without burning CPU, and ends the wait for a
//   stop signal (stop_signals.h) or the closing of its device by throwing ProgramExit. A host
//   that owns the event loop itself (a browser) must still let this call block: the program is
//   a plain loop that expects its key, so such a host suspends the program there and resumes
//   it from its own loop (the browser build does it with Asyncify);
// - never writes to standard output or standard error on its own behalf, except as the
//   terminal surface, whose device they are;
// - puts its device back in restore(), which is called once, also after a thrown exit.
class Surface {
 public:
  virtual ~Surface() = default;

  // Shows the current frame. Called before every keyboard wait, when the surface shows frames.
  virtual void present(const Frame& frame) = 0;

  // False for a surface that never looks at the frames it would be given (headless without
  // snapshots): the console then skips bringing the frame up to date before each wait.
  virtual bool showsFrames() const { return true; }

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

  // Whether a run ended by a stop signal ends the process by that same signal once main has put
  // everything back, rather than with the status 128 + its number: the terminal's, where the
  // shell that started the program must see how it ended.
  virtual bool endsByStopSignal() const { return false; }

  // The console's output as it is written (code page 437), and a line end; for transcripts.
  virtual void transcribe(std::string_view /*text*/) {}
  virtual void transcribeLineEnd() {}
};

}  // namespace torvek
