// Recording the keys read as a key script.
#include "output/key_recorder.h"

#include "platform/key_script.h"

namespace torvek {

KeyRecorder::KeyRecorder(OutputSink& sink) : sink_(sink) {
  sink_.write(kRecordedScriptHeading);
}

void KeyRecorder::keyRead(Key key) {
  const std::string text = keyScriptText(key, atLineStart_);
  sink_.write(text);
  atLineStart_ = text == "\n";
  if (atLineStart_) sink_.flush();
}

void KeyRecorder::waitingForKey(const Screen& /*screen*/) {
  // The keys of a menu choice end no line; they are kept by the wait that follows them.
  sink_.flush();
}

}  // namespace torvek
