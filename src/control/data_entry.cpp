// The data-entry dialogue, line by line as the user sees it.
#include "control/data_entry.h"

#include <array>

#include "kinematics/plot_extents.h"
#include "screen/line_input.h"

namespace torvek {

namespace {

// The kinds of field a prompt expects, in the order they are typed. The helpers below read the
// returned values by the same positions, so a list and its reader have to change together.
constexpr std::array<FieldKind, 1> kOneNumber{FieldKind::Number};
constexpr std::array<FieldKind, 2> kTwoNumbers{FieldKind::Number, FieldKind::Number};
constexpr std::array<FieldKind, 1> kOneText{FieldKind::Text};

void printLine(Console& console, std::string_view text) {
  printText(console, text, true);
}

// Reads element 0 directly, so promptedInput has to hand back one value for each kind in the list.
float askNumber(Console& console, std::string_view prompt) {
  return promptedInput(console, prompt, false, kOneNumber)[0].number;
}

// Both values are in hand before x or y is written, so an exception out of the prompt leaves the
// old point whole.
void askPoint(Console& console, std::string_view prompt, float& x, float& y) {
  const std::vector<FieldValue> values = promptedInput(console, prompt, false, kTwoNumbers);
  x = values[0].number;
  y = values[1].number;
}

std::string askText(Console& console, std::string_view prompt) {
  return promptedInput(console, prompt, false, kOneText)[0].text;
}

// Step 9: exactly 1 is EGA; every other answer, ENTER alone included, is VGA.
void chooseDisplayMode(Program& program, float answer) {
  program.displayMode = answer == 1.0f ? DisplayMode::EGA : DisplayMode::VGA;
  // 9 goes with the menu's 640 x 350 choice, 12 with its 640 x 480 one.
  setScreenMode(program.console, program.displayMode == DisplayMode::EGA ? 9 : 12);
}

}  // namespace

void showOpeningBanner(Console& console) {
  clearScreen(console);
  printLine(console, "Program TORVEK ... Version 3.1 ... Jan 21, 1993");
  printLine(console, "");
}

// Each answer goes straight into program.linkage, so leaving midway keeps the new values entered
// so far beside the old ones. The display is chosen first, so that the later questions appear in
// the new mode.
void enterNewData(Program& program) {
  Console& console = program.console;
  LinkageData& linkage = program.linkage;
  printLine(console, "DISPLACEMENT ANALYSIS OF A COUPLER-DRIVEN FOUR BAR LINKAGE");
  printLine(console, "    with calculation of instant center coordinates ");
  printLine(console, "    or coupler point path coordinates.");
  printLine(console, "");
  printLine(console, "Option 1 - EGA display - 640 X 350 resolution");
  printLine(console, "       2 - VGA display - 640 X 480 resolution");
  printLine(console, "");
  chooseDisplayMode(program, askNumber(console, "Enter 1 or 2 [Default=2] "));
  printLine(console, "");
  askPoint(console, "Enter first fixed pivot coordinates .... A0x,A0y ", linkage.A0x, linkage.A0y);
  askPoint(console, "Enter first moving pivot coordinates ... A1x,A1y ", linkage.A1x, linkage.A1y);
  printLine(console, "");
  askPoint(console, "Enter second  fixed pivot coordinates .. B0x,B0y ", linkage.B0x, linkage.B0y);
  askPoint(console, "Enter second moving pivot coordinates .. B1x,B1y ", linkage.B1x, linkage.B1y);
  printLine(console, "");

  linkage.couplerCurveAnswer =
      askText(console, "Do you wish to plot a coupler curve ?  [Default=N]   Y/N ");
  if (linkage.couplerCurveAnswer == "y") linkage.couplerCurveAnswer = "Y";
  // After this the answer is exactly "Y" or "N": "y" was raised above, and an empty answer or
  // "yes" becomes "N".
  if (linkage.couplerCurveAnswer != "Y") linkage.couplerCurveAnswer = "N";

  // With a coupler point the centrode is not asked for; the point is asked next.
  if (!answerIsYes(linkage.couplerCurveAnswer)) {
    // With a coupler curve this is skipped, and centrodeAnswer keeps what it held before.
    linkage.centrodeAnswer =
        askText(console, "Do you wish first position and fixed centrode ? [Default=N]  Y/N ");
    // Other text stays as typed, an empty answer included, so test this field for "Y", not for
    // "N".
    if (linkage.centrodeAnswer == "y") linkage.centrodeAnswer = "Y";
  }
}

// Asks unconditionally; whether a coupler point is wanted is for the caller to decide.
void enterCouplerPoint(Program& program) {
  Console& console = program.console;
  printLine(console, "");
  askPoint(console,
           "Enter coupler point coordinates in fixed system .. P1x,P1y: ", program.linkage.P1x,
           program.linkage.P1y);
  printLine(console, "");
}

void enterMotionRange(Program& program) {
  Console& console = program.console;
  MotionRange& range = program.range;
  clearScreen(console);
  printLine(console, "");
  // Works from the linkage, so the pivots must be entered before this step.
  resetPlotExtents(program.extents, program.linkage);
  range.displacementAngle =
      askNumber(console, "Enter displacement angle for the coupler (deg) [Default=360] ");
  // Zero stands for the default: 0 becomes 360, while -90 is kept.
  if (range.displacementAngle == 0.0f) range.displacementAngle = 360;
  range.angleIncrement =
      askNumber(console, "Enter the increment for the coupler angle (deg) [Default=10] ");
  // The same rule keeps a zero step out of the range; both defaults together give 360 / 10 = 36
  // increments.
  if (range.angleIncrement == 0.0f) range.angleIncrement = 10;
}

}  // namespace torvek
