// The program driver: one strictly sequential cycle of phases until the user quits.
#include "control/driver.h"

#include <array>

#include "control/data_entry.h"
#include "control/program.h"
#include "graphics/display_sequence.h"
#include "kinematics/motion_sweep.h"
#include "screen/line_input.h"

namespace torvek {

namespace {

constexpr std::array<FieldKind, 1> kOneNumber{FieldKind::Number};

// After the sweep: "Press ENTER for graphic display " and a discarded number.
void graphicsPrompt(Console& console, bool sweepCompleted) {
  if (sweepCompleted) {
    printText(console, "", true);
    printText(console, "", true);
  }
  printText(console, "Press ENTER for graphic display ", false);
  promptedInput(console, "", false, kOneNumber);
}

// The key text as the key poll gives it: one character, or code 0 and the scan code.
std::string keyText(Key key) {
  if (key.extended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.code));
}

bool isMenuKey(std::string_view key, char letter) {
  const char lower = static_cast<char>(letter - 'A' + 'a');
  return textEqual(key, std::string_view(&letter, 1)) ||
         textEqual(key, std::string_view(&lower, 1));
}

DriverPhase mainMenu(Program& program) {
  Console& console = program.console;
  LinkageData& linkage = program.linkage;
  moveCursor(console, 1, 1);
  promptedInput(console, " Press ENTER to continue ...                  ", true, kOneNumber);
  endLine(console);
  printText(console, "Enter D to display all positions superimposed", true);
  printText(console, "      C to plot the fixed centrode (locus of instant centers)", true);
  printText(console, "      P to plot a coupler curve for a specified point", true);
  printText(console, "      R to define a new range of motion for the COUPLER", true);
  printText(console, "      N to enter new data", true);
  printText(console, "      Q to quit and return to DOS", true);

  // The first key decides; it is not echoed.
  const std::string key = keyText(waitKey(console));
  linkage.couplerCurveAnswer = "N";
  linkage.centrodeAnswer = "N";
  if (isMenuKey(key, 'D')) {
    printText(console, "D", true);
    return DriverPhase::GraphicDisplay;
  }
  if (isMenuKey(key, 'C')) {
    printText(console, "C", true);
    linkage.centrodeAnswer = "Y";
    return DriverPhase::GraphicDisplay;
  }
  if (isMenuKey(key, 'P')) {
    printText(console, "P", true);
    linkage.couplerCurveAnswer = "Y";
    return DriverPhase::CouplerPointEntry;
  }
  if (isMenuKey(key, 'R')) {
    printText(console, "R", true);
    return DriverPhase::RangeEntry;
  }
  if (isMenuKey(key, 'N')) {
    printText(console, "N", true);
    clearScreen(console);
    return DriverPhase::NewData;
  }
  return DriverPhase::Quit;  // Q, and every other key
}

void runPhases(Program& program) {
  Console& console = program.console;
  DriverPhase phase = DriverPhase::Banner;
  bool sweepCompleted = false;
  for (;;) {
    switch (phase) {
      case DriverPhase::Banner:
        showOpeningBanner(console);
        phase = DriverPhase::NewData;
        break;
      case DriverPhase::NewData:
      case DriverPhase::CentrodeQuestion:
        enterNewData(program);
        phase = DriverPhase::Sweep;
        break;
      case DriverPhase::CouplerPointEntry:
        enterCouplerPoint(program);
        phase = DriverPhase::Sweep;
        break;
      case DriverPhase::RangeEntry:
        enterMotionRange(program);
        phase = DriverPhase::Sweep;
        break;
      case DriverPhase::Sweep:
        sweepCompleted = runMotionSweep(console, program.linkage, program.range, program.store,
                                        program.extents) == SweepResult::Completed;
        phase = DriverPhase::GraphicsPrompt;
        break;
      case DriverPhase::GraphicsPrompt:
        graphicsPrompt(console, sweepCompleted);
        phase = DriverPhase::GraphicDisplay;
        break;
      case DriverPhase::GraphicDisplay:
        showGraphicDisplay(console, program.linkage, program.store, program.extents,
                           program.plotFrame);
        phase = DriverPhase::Menu;
        break;
      case DriverPhase::Menu:
        phase = mainMenu(program);
        break;
      case DriverPhase::Quit:
        endProgram(console);
    }
  }
}

}  // namespace

int runProgram(Surface& surface) {
  Console console(surface);
  Program program(console);
  try {
    try {
      runPhases(program);
    } catch (const FatalError& error) {
      stopWithError(console, error);
    }
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return exitstatus::kNormal;
}

}  // namespace torvek
