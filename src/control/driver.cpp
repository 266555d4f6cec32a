// The program driver: one strictly sequential cycle of phases until the user quits.
#include "control/driver.h"

#include <new>

#include "control/data_entry.h"
#include "control/program.h"
#include "control/session_observer.h"
#include "graphics/display_sequence.h"
#include "kinematics/motion_sweep.h"
#include "screen/line_input.h"

namespace torvek {

namespace {

// Runs the session as a state machine: each phase does its work and names the next, and the
// linkage, range, position store and plot extents in Program carry the data between them. New data
// leads through the range and a sweep to the display and then the menu. From the menu, D and C go
// straight back to the display and redraw the stored positions, while P, R and N re-enter the
// dialogue and so sweep again. The loop has no end of its own; runProgram turns the exception that
// stops it into an exit status.
enum class Phase {
  Banner,
  NewData,
  CouplerPointEntry,
  RangeEntry,
  Sweep,
  GraphicsPrompt,
  GraphicDisplay,
  Menu,
  Quit,
};

// After the sweep: "Press ENTER for graphic display " and a discarded number.
void graphicsPrompt(Console& console, bool sweepCompleted) {
  if (sweepCompleted) {
    printText(console, "", true);
    printText(console, "", true);
  }
  pressEnterPrompt(console, "Press ENTER for graphic display ", PressEnter::TextOnce);
}

bool isMenuKey(std::string_view key, char letter) {
  // The shift holds only for capital letters: 'D' lies 3 after 'A', which gives 'd'.
  const char lower = static_cast<char>(letter - 'A' + 'a');
  return textEqual(key, std::string_view(&letter, 1)) ||
         textEqual(key, std::string_view(&lower, 1));
}

Phase mainMenu(Program& program) {
  Console& console = program.console;
  LinkageData& linkage = program.linkage;
  moveCursor(console, 1, 1);
  // The trailing blanks cover the rest of the longer key prompt that the display printed on this
  // same row.
  pressEnterPrompt(console, " Press ENTER to continue ...                  ",
                   PressEnter::PromptOnLine);
  endLine(console);
  printText(console, "Enter D to display all positions superimposed", true);
  printText(console, "      C to plot the fixed centrode (locus of instant centers)", true);
  printText(console, "      P to plot a coupler curve for a specified point", true);
  printText(console, "      R to define a new range of motion for the COUPLER", true);
  printText(console, "      N to enter new data", true);
  printText(console, "      Q to quit and return to DOS", true);

  // The first key decides; it is not echoed.
  const std::string key = keyText(waitKey(console));
  // Both answers go back to "N" before the key is tested, or an earlier P or C would still decide
  // the next display. D and R rely on this: with two "N" answers displayKindOf picks AllPositions.
  linkage.couplerCurveAnswer = "N";
  linkage.centrodeAnswer = "N";
  if (isMenuKey(key, 'D')) {
    printText(console, "D", true);
    return Phase::GraphicDisplay;
  }
  if (isMenuKey(key, 'C')) {
    printText(console, "C", true);
    linkage.centrodeAnswer = "Y";
    return Phase::GraphicDisplay;
  }
  if (isMenuKey(key, 'P')) {
    printText(console, "P", true);
    linkage.couplerCurveAnswer = "Y";
    // The new point is followed by a new range and a new sweep, since CouplerPointEntry leads to
    // RangeEntry.
    return Phase::CouplerPointEntry;
  }
  if (isMenuKey(key, 'R')) {
    printText(console, "R", true);
    return Phase::RangeEntry;
  }
  if (isMenuKey(key, 'N')) {
    printText(console, "N", true);
    clearScreen(console);
    return Phase::NewData;
  }
  return Phase::Quit;  // Q, and every other key
}

bool sweep(Program& program, int number) {
  program.observer.sweepStarted(
      SweepStart{number, program.linkage, program.range, program.displayMode});
  const SweepResult result = runMotionSweep(program.console, program.linkage, program.range,
                                            program.store, program.extents, &program.observer);
  // The position count is read from the store after the sweep, so observers get the number that
  // the display will draw.
  program.observer.sweepEnded(SweepEnd{number, result, program.store.positionCount});
  return result == SweepResult::Completed;
}

void display(Program& program, int number) {
  showGraphicDisplay(program.console, program.linkage, program.store, program.extents,
                     program.plotFrame);
  program.observer.displayFinished(DisplayEnd{number, displayKindOf(program.linkage),
                                              program.displayMode, program.linkage, program.store,
                                              program.plotFrame});
}

void runPhases(Program& program) {
  Phase phase = Phase::Banner;
  bool sweepCompleted = false;
  int sweeps = 0;
  int displays = 0;
  for (;;) {
    switch (phase) {
      case Phase::Banner:
        showOpeningBanner(program.console);
        phase = Phase::NewData;
        break;
      case Phase::NewData:
        enterNewData(program);
        // Only a coupler curve needs a point, so a centrode or plain display goes on to the range
        // at once.
        phase = answerIsYes(program.linkage.couplerCurveAnswer) ? Phase::CouplerPointEntry
                                                                : Phase::RangeEntry;
        break;
      case Phase::CouplerPointEntry:
        enterCouplerPoint(program);
        phase = Phase::RangeEntry;
        break;
      case Phase::RangeEntry:
        enterMotionRange(program);
        phase = Phase::Sweep;
        break;
      case Phase::Sweep:
        sweepCompleted = sweep(program, ++sweeps);
        phase = Phase::GraphicsPrompt;
        break;
      case Phase::GraphicsPrompt:
        // An incomplete sweep does not end the cycle: the flag changes only what is printed before
        // the prompt, and the display follows either way.
        graphicsPrompt(program.console, sweepCompleted);
        phase = Phase::GraphicDisplay;
        break;
      case Phase::GraphicDisplay:
        display(program, ++displays);
        phase = Phase::Menu;
        break;
      case Phase::Menu:
        phase = mainMenu(program);
        break;
      case Phase::Quit:
        // Each break above leaves only the switch and no case returns, so the loop is left by an
        // exception.
        endProgram(program.console);
    }
  }
}

}  // namespace

int runProgram(Surface& surface, std::span<SessionObserver* const> observers) {
  // Declared before the console and the program, which refer to it, so it is destroyed after them.
  // It keeps plain pointers, so the caller's observers must outlive the run.
  SessionObservers all;
  for (SessionObserver* observer : observers) all.attach(*observer);
  Console console(surface);
  console.keyObserver = &all;
  // Asked for after the attaching, because the first attached observer that offers a recorder
  // supplies it.
  console.screen.recorder = all.drawingRecorder();
  Program program(console, all);
  try {
    // Two levels are needed because an exception thrown inside a handler skips the handlers beside
    // it. A ProgramExit raised while a fatal error is being reported thus still reaches the outer
    // catch.
    try {
      runPhases(program);
    } catch (const FatalError& error) {
      stopWithError(console, error);
    } catch (const std::bad_alloc&) {
      // Memory running out anywhere is a fatal stop too. The positions of the sweep are what
      // fills it; giving them back leaves room to show the message.
      program.store = PositionStore{};
      stopWithError(console, FatalError{fatalmessage::kOutOfMemory});
    }
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return exitstatus::kNormal;
}

}  // namespace torvek
