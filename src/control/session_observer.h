// The session's events, for the outputs that the options attach (tables, pictures, recorded
// keys): a sweep started, a position solved, a sweep ended, a display finished, a key wait and
// a key read. Observers only watch: they never change what the program shows or asks.
#pragma once

#include <cstdint>
#include <vector>

#include "control/program.h"
#include "graphics/display_sequence.h"
#include "kinematics/motion_sweep.h"
#include "screen/console.h"

namespace torvek {

struct SweepStart {
  int sweep = 0;  // the sweeps of the run, counted from 1
  const LinkageData& linkage;
  const MotionRange& range;
  DisplayMode displayMode;
};

struct SweepEnd {
  int sweep = 0;
  SweepResult result = SweepResult::Completed;
  std::int64_t positionCount = 0;  // the positions the graphics will show
};

// Told when every position of a display is drawn; the continue prompt and its key wait come
// next, with the screen as the user then sees it.
struct DisplayEnd {
  int display = 0;  // the displays of the run, counted from 1
  DisplayKind kind = DisplayKind::AllPositions;
  DisplayMode displayMode;
  const LinkageData& linkage;
  const PositionStore& store;
  const PlotFrame& plotFrame;
};

class SessionObserver : public KeyObserver, public SweepObserver {
 public:
  virtual void sweepStarted(const SweepStart& /*start*/) {}
  void positionSolved(const SweepStep& /*step*/) override {}
  virtual void sweepEnded(const SweepEnd& /*end*/) {}
  virtual void displayFinished(const DisplayEnd& /*end*/) {}
  // An observer that keeps the drawing as vectors gives its recorder here; the screen then
  // reports every point, line and circle to it.
  virtual DrawingRecorder* drawingRecorder() { return nullptr; }
};

// Hands every event to each attached observer, in the order they were attached.
class SessionObservers final : public SessionObserver {
 public:
  void attach(SessionObserver& observer) { observers_.push_back(&observer); }

  void sweepStarted(const SweepStart& start) override {
    for (SessionObserver* o : observers_) o->sweepStarted(start);
  }
  void positionSolved(const SweepStep& step) override {
    for (SessionObserver* o : observers_) o->positionSolved(step);
  }
  void sweepEnded(const SweepEnd& end) override {
    for (SessionObserver* o : observers_) o->sweepEnded(end);
  }
  void displayFinished(const DisplayEnd& end) override {
    for (SessionObserver* o : observers_) o->displayFinished(end);
  }
  void waitingForKey(const Screen& screen) override {
    for (SessionObserver* o : observers_) o->waitingForKey(screen);
  }
  void keyRead(Key key) override {
    for (SessionObserver* o : observers_) o->keyRead(key);
  }
  DrawingRecorder* drawingRecorder() override {  // one screen reports to one recorder
    for (SessionObserver* o : observers_) {
      if (DrawingRecorder* recorder = o->drawingRecorder()) return recorder;
    }
    return nullptr;
  }

 private:
  std::vector<SessionObserver*> observers_;
};

}  // namespace torvek
