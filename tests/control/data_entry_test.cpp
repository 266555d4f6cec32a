// The data-entry dialogue: its lines and prompts, the display mode, yes/no answers, defaults.
#include "control/data_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "control/session_observer.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::trimmed;

using testing::rowBegins;
using testing::rowText;
using testing::ScriptedSurface;

// The dialogue's path as the driver takes it after "N" or at start-up.
void wholeDialogue(Program& program) {
  // The order matters: the coupler-curve answer must be stored before it is tested, and the pivots
  // must be in before enterMotionRange, which resets the plot extents from them.
  enterNewData(program);
  if (answerIsYes(program.linkage.couplerCurveAnswer)) enterCouplerPoint(program);
  enterMotionRange(program);
}

// The members are built in the order written and each needs those above it: the console takes the
// surface, the program takes the console and the observer. Keep that order.
struct Dialogue : ::testing::Test {
  ScriptedSurface surface;
  Console console{surface};
  SessionObserver observer;
  Program program{console, observer};
  std::string row(int r) { return trimmed(rowText(console.screen.frame(), r)); }
  // Runs the whole data set with these typed lines, and ends when the keys run out.
  void enter(const std::string& typed) {
    // Everything is queued before the dialogue starts. Once it wants a key that is not there,
    // ProgramExit leaves it with status 3, so a script may stop at any prompt; a script that
    // answers every prompt simply returns.
    surface.type(typed);
    try {
      wholeDialogue(program);
    } catch (const ProgramExit& exit) {
      ASSERT_EQ(exit.status, 3) << "the dialogue ended with status " << exit.status;
    }
  }
};

TEST_F(Dialogue, BannerAndTitleBlockAsTheUserSeesThem) {
  showOpeningBanner(console);
  EXPECT_EQ(row(1), "Program TORVEK ... Version 3.1 ... Jan 21, 1993");
  EXPECT_EQ(row(2), "");
  // With nothing typed, the first wait for a key ends the run, and the frame stays as it was at
  // the display-mode prompt.
  surface.type("");
  try {
    wholeDialogue(program);
  } catch (const ProgramExit&) {
  }
  EXPECT_EQ(console.screen.mode(), ScreenMode::Text);  // no answer yet
  EXPECT_EQ(row(3), "DISPLACEMENT ANALYSIS OF A COUPLER-DRIVEN FOUR BAR LINKAGE");
  EXPECT_TRUE(
      rowBegins(console.screen.frame(), 4, "    with calculation of instant center coordinates "));
  EXPECT_EQ(row(5), "    or coupler point path coordinates.");
  EXPECT_EQ(row(6), "");
  EXPECT_EQ(row(7), "Option 1 - EGA display - 640 X 350 resolution");
  EXPECT_EQ(row(8), "       2 - VGA display - 640 X 480 resolution");
  EXPECT_EQ(row(9), "");
  EXPECT_TRUE(rowBegins(console.screen.frame(), 10, "Enter 1 or 2 [Default=2] ? "));
}

struct ModeCase {
  std::string answer;
  ScreenMode mode;
};

TEST_F(Dialogue, OnlyExactlyOneChoosesEga) {
  // The answer is compared as a number, not as text: 1.0 and the hexadecimal &H1 equal 1 and
  // choose EGA, while an empty line, 1.5 and values outside 1 and 2 fall to VGA without being
  // asked again.
  const ModeCase cases[] = {
      {"1", ScreenMode::Ega},   {"", ScreenMode::Vga},    {"2", ScreenMode::Vga},
      {"0", ScreenMode::Vga},   {"3", ScreenMode::Vga},   {"-1", ScreenMode::Vga},
      {"1.5", ScreenMode::Vga}, {"1.0", ScreenMode::Ega}, {"&H1", ScreenMode::Ega},
  };
  for (const ModeCase& c : cases) {
    // Each case gets its own surface, console and program instead of the fixture's, so that no
    // mode, text or stored answer of the case before can make this one pass.
    ScriptedSurface s;
    Console con{s};
    SessionObserver observer;
    Program p{con, observer};
    // The script ends after the mode answer, so the run stops at the first pivot prompt and the
    // frame still shows the new screen.
    s.type(c.answer + "\n");
    try {
      wholeDialogue(p);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(con.screen.mode(), c.mode) << c.answer;
    EXPECT_EQ(p.displayMode, c.mode == ScreenMode::Ega ? DisplayMode::EGA : DisplayMode::VGA);
    // The pivot prompts stand on the new screen, after its blank first line.
    EXPECT_EQ(trimmed(rowText(con.screen.frame(), 1)), "");
    EXPECT_TRUE(
        rowBegins(con.screen.frame(), 2, "Enter first fixed pivot coordinates .... A0x,A0y ? "));
  }
}

TEST_F(Dialogue, PivotsAndTheNoPathThroughTheCentrodeQuestion) {
  // In order: VGA, A0, A1, a lone ENTER that is refused, B0, B1, no coupler curve, yes to the
  // centrode, then the displacement and the increment. With N to the coupler curve, P1 is not
  // asked for.
  enter("2\n1,2\n3,4\n\n5,6\n7,8\nn\ny\n90\n-5\n");
  const LinkageData& l = program.linkage;
  EXPECT_EQ(l.A0x, 1);
  EXPECT_EQ(l.A0y, 2);
  EXPECT_EQ(l.A1x, 3);
  EXPECT_EQ(l.A1y, 4);
  EXPECT_EQ(l.B0x, 5);
  EXPECT_EQ(l.B0y, 6);
  EXPECT_EQ(l.B1x, 7);
  EXPECT_EQ(l.B1y, 8);
  EXPECT_EQ(l.couplerCurveAnswer, "N");
  EXPECT_EQ(l.centrodeAnswer, "Y");
  EXPECT_EQ(program.range.displacementAngle, 90);
  EXPECT_EQ(program.range.angleIncrement, -5);
  // The ENTER alone at the first B0 prompt was refused and asked again; the range is asked
  // on a cleared screen, after a blank line.
  EXPECT_NE(surface.transcript.find(
                "Enter first fixed pivot coordinates .... A0x,A0y ? 1,2\n"
                "Enter first moving pivot coordinates ... A1x,A1y ? 3,4\n"
                "\n"
                "Enter second  fixed pivot coordinates .. B0x,B0y ? \n"
                "\n"
                "Redo from start\n"
                "Enter second  fixed pivot coordinates .. B0x,B0y ? 5,6\n"
                "Enter second moving pivot coordinates .. B1x,B1y ? 7,8\n"
                "\n"
                "Do you wish to plot a coupler curve ?  [Default=N]   Y/N ? n\n"
                "Do you wish first position and fixed centrode ? [Default=N]  Y/N ? y\n"
                "\n"
                "Enter displacement angle for the coupler (deg) [Default=360] ? 90\n"),
            std::string::npos)
      << surface.transcript;
  // The transcript keeps everything printed, but the frame holds only what came after the
  // clearing, so the range prompt stands on row 2 here.
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "Enter displacement angle for the coupler (deg) [Default=360] ? 90");
}

struct AnswerCase {
  std::string typed;
  std::string coupler;
  bool asksP1;
};

TEST_F(Dialogue, CouplerCurveAnswerIsNormalisedToYOrN) {
  // Only a lone y in either case counts as yes; "yes" is not cut to its first letter and becomes
  // N. Blanks around the answer and quotes about it are dropped before the comparison.
  const AnswerCase cases[] = {
      {"y", "Y", true},    {"Y", "Y", true}, {"n", "N", false},    {"N", "N", false},
      {"yes", "N", false}, {"", "N", false}, {"  y  ", "Y", true}, {"\"Y\"", "Y", true},
  };
  for (const AnswerCase& c : cases) {
    ScriptedSurface s;
    Console con{s};
    SessionObserver observer;
    Program p{con, observer};
    // The pivots are the same each time, and the script ends right after the answer, so the last
    // prompt on the screen shows which way the dialogue went.
    s.type("2\n0,0\n1,1\n4,0\n3,2\n" + c.typed + "\n");
    try {
      wholeDialogue(p);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(p.linkage.couplerCurveAnswer, c.coupler) << c.typed;
    // The coupler question stands on row 8. After Y comes a blank row and the P1 prompt on row 10;
    // after N the centrode question follows at once on row 9.
    if (c.asksP1) {
      EXPECT_EQ(trimmed(rowText(con.screen.frame(), 9)), "") << c.typed;
      EXPECT_TRUE(rowBegins(con.screen.frame(), 10,
                            "Enter coupler point coordinates in fixed system .. P1x,P1y: ? "))
          << c.typed;
    } else {
      EXPECT_TRUE(rowBegins(con.screen.frame(), 9,
                            "Do you wish first position and fixed centrode ? [Default=N]  Y/N ? "))
          << c.typed;
    }
  }
}

TEST_F(Dialogue, CentrodeAnswerOnlyTurnsLowerYIntoY) {
  // Unlike the coupler-curve answer, which ends as Y or N, this one keeps what was typed: n stays
  // n and an empty answer stays empty. Code that uses it must test for Y, never for N.
  const std::pair<std::string, std::string> cases[] = {
      {"y", "Y"}, {"Y", "Y"}, {"n", "n"}, {"", ""}, {"yes", "yes"}};
  for (const auto& [typed, stored] : cases) {
    ScriptedSurface s;
    Console con{s};
    SessionObserver observer;
    Program p{con, observer};
    // The n before the tested answer is needed, because after Y the dialogue asks for P1 instead
    // of the centrode.
    s.type("2\n0,0\n1,1\n4,0\n3,2\nn\n" + typed + "\n");
    try {
      wholeDialogue(p);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(p.linkage.centrodeAnswer, stored) << typed;
  }
}

struct RangeCase {
  std::string typed;
  float displacement;
  float increment;
};

TEST_F(Dialogue, RangeDefaultsAfterAnExactComparisonWithZero) {
  // An empty line counts as zero, and zero means the default, 360 or 10. There is no tolerance:
  // 1E-30 is kept as typed, while -0 compares equal to zero and gives 10. Negative angles and
  // those above 360 are kept too.
  const RangeCase cases[] = {
      {"\n\n", 360, 10},           {"0\n0\n", 360, 10},       {"-90\n5\n", -90, 5},
      {"1E-30\n-0\n", 1e-30f, 10}, {"720\n0.5\n", 720, 0.5f},
  };
  for (const RangeCase& c : cases) {
    ScriptedSurface s;
    Console con{s};
    SessionObserver observer;
    Program p{con, observer};
    // Both prompts get an answer, so the keys do not run out and no ProgramExit has to be caught.
    s.type(c.typed);
    enterMotionRange(p);
    EXPECT_EQ(p.range.displacementAngle, c.displacement) << c.typed;
    EXPECT_EQ(p.range.angleIncrement, c.increment) << c.typed;
  }
}

TEST_F(Dialogue, RangeEntryClearsTheScreenAndResetsTheExtents) {
  // The leftover text makes the clearing visible: row 1 must be blank afterwards.
  setScreenMode(console, 12);
  printText(console, "old text", true);
  // The box must come from both pivots: A0 gives xMin -5 and yMax -2, B0 gives xMax -1 and yMin
  // -4.
  program.linkage.A0x = -5, program.linkage.A0y = -2;
  program.linkage.B0x = -1, program.linkage.B0y = -4;
  // Old extents far from the pivots show that the box is replaced, not widened: widening it would
  // leave both maxima at 200. As the pivots are all negative, a box begun at zero would show as
  // well.
  program.extents = {100, 200, 100, 200};
  surface.type("\n\n");
  enterMotionRange(program);
  EXPECT_EQ(row(1), "");
  EXPECT_TRUE(rowBegins(console.screen.frame(), 2,
                        "Enter displacement angle for the coupler (deg) [Default=360] ? "));
  EXPECT_TRUE(rowBegins(console.screen.frame(), 3,
                        "Enter the increment for the coupler angle (deg) [Default=10] ? "));
  EXPECT_EQ(program.extents.xMin, -5);
  EXPECT_EQ(program.extents.xMax, -1);
  EXPECT_EQ(program.extents.yMin, -4);
  EXPECT_EQ(program.extents.yMax, -2);
}

TEST_F(Dialogue, CouplerPointEntryAsksOnlyP1) {
  setScreenMode(console, 12);
  program.linkage.couplerCurveAnswer = "Y";
  // Old coordinates that differ from the typed ones, so that the checks below prove that they were
  // overwritten.
  program.linkage.P1x = 9, program.linkage.P1y = 9;
  // Neither value is a default, so a range entry run by mistake would change them.
  program.range = {-90, 5};
  surface.type("1.5,-2\n");
  enterCouplerPoint(program);
  EXPECT_EQ(program.linkage.P1x, 1.5f);
  EXPECT_EQ(program.linkage.P1y, -2.0f);
  EXPECT_EQ(program.linkage.couplerCurveAnswer, "Y");
  EXPECT_EQ(row(1), "");
  EXPECT_TRUE(rowBegins(console.screen.frame(), 2,
                        "Enter coupler point coordinates in fixed system .. P1x,P1y: ? 1.5,-2"));
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(program.range.displacementAngle, -90);  // the range is the driver's next step
}

}  // namespace
}  // namespace torvek
