// The keys of a session as a key script: every key the program reads, in the syntax that
// --keys reads, so that the session can be typed again.
#pragma once

#include "control/session_observer.h"
#include "output/output_sink.h"

namespace torvek {

inline constexpr const char* kRecordedScriptHeading =
    "# TORVEK key script (torvek --keys FILE types it again)\n";

class KeyRecorder final : public SessionObserver {
 public:
  explicit KeyRecorder(OutputSink& sink);

  void keyRead(Key key) override;
  void waitingForKey(const Screen& screen) override;

 private:
  OutputSink& sink_;
  bool atLineStart_ = true;
};

}  // namespace torvek
