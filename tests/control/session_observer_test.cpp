// The session's events as an attached observer sees them: each sweep bracketed by its start and
// end with every step in between, each display, every key wait and every key read, in order.
#include "control/session_observer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/driver.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::ScriptedSurface;

// Writes each event as one short line.
class EventLog : public SessionObserver {
 public:
  void sweepStarted(const SweepStart& s) override {
    lines.push_back("sweep " + std::to_string(s.sweep) + " from " + number(s.linkage.A1x) + "," +
                    number(s.linkage.A1y) + " by " + number(s.range.angleIncrement) +
                    (s.displayMode == DisplayMode::EGA ? " EGA" : " VGA"));
  }
  void positionSolved(const SweepStep& step) override {
    lines.push_back("step " + std::to_string(step.step) + " " + number(step.position.THETA) +
                    (step.assembled ? "" : " cannot be assembled") +
                    (step.position.hasCouplerPoint ? " P" : ""));
  }
  void sweepEnded(const SweepEnd& e) override {
    lines.push_back("end " + std::to_string(e.sweep) +
                    (e.result == SweepResult::Completed ? " completed " : " stopped ") +
                    std::to_string(e.positionCount));
  }
  void displayFinished(const DisplayEnd& d) override {
    static const char* const kinds[] = {"positions", "centrode", "coupler-path"};
    lines.push_back("display " + std::to_string(d.display) + " " + kinds[static_cast<int>(d.kind)] +
                    " " + std::to_string(d.store.positionCount));
  }
  void waitingForKey(const Screen&) override { ++waits; }
  void keyRead(Key key) override {
    keys += key.extended() ? '~' : key.code == keycode::kEnter ? '\n' : static_cast<char>(key.code);
  }

  static std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }

  std::vector<std::string> lines;
  int waits = 0;
  std::string keys;
};

TEST(SessionObserver, SeesEverySweepDisplayAndKeyOfASession) {
  // EGA, a coupler that turns fully, with a coupler point, over 30 degrees; then N and a
  // coupler that only rocks (it locks after about 5.94 degrees), without one; then Q.
  const std::string typed =
      "1\n0,0\n0,3\n4,0\n1,3\ny\n0.5,5\n30\n10\n\n \nN"
      "2\n0,0\n1,0\n4,0\n1,3\nn\nn\n10\n3\n\n \nQ";
  ScriptedSurface surface;
  surface.type(typed);
  EventLog log;
  SessionObserver* observers[] = {&log};
  EXPECT_EQ(runProgram(surface, observers), exitstatus::kNormal);

  const std::vector<std::string> expected = {
      "sweep 1 from 0,3 by 10 EGA",
      "step 1 0 P",
      "step 2 10 P",
      "step 3 20 P",
      "step 4 30 P",
      "end 1 completed 4",
      "display 1 coupler-path 4",
      "sweep 2 from 1,0 by 3 VGA",
      "step 1 0",
      "step 2 3",
      "step 3 6 cannot be assembled",
      "end 2 stopped 2",
      "display 2 positions 2",
  };
  EXPECT_EQ(log.lines, expected);
  // Every key typed was read, in order, each after a wait of its own.
  EXPECT_EQ(log.keys, typed);
  EXPECT_EQ(log.waits, static_cast<int>(typed.size()));
}

}  // namespace
}  // namespace torvek
