// The graphic display: the kind from the answers, the key wait after position 1 (and none
// without positions), the construction lines, marks and titles of the traced displays, and
// what the screen shows at the wait.
#include "graphics/display_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/linkage_figure.h"
#include "screen/graphics_screen.h"
#include "support/test_support.h"

namespace torvek {
namespace {

using testing::rowText;

// Keeps the frame that was on show each time the program waited for a key.
class WaitRecordingSurface : public testing::ScriptedSurface {
 public:
  void present(const Frame& frame) override {
    ScriptedSurface::present(frame);
    shown = frame;
  }
  std::optional<Key> nextKey(bool wait) override {
    if (wait) atWait.push_back(shown);
    return ScriptedSurface::nextKey(wait);
  }
  Frame shown;
  std::vector<Frame> atWait;
};

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

using Region = std::function<bool(int x, int y)>;

// The pixels a few primitives set on their own, in the screen's window.
Screen drawnAlone(const Screen& like, const std::function<void(Screen&)>& draw) {
  Screen alone = like;
  alone.clear();
  draw(alone);
  return alone;
}

Screen lineAlone(const Screen& like, float x0, float y0, float x1, float y1) {
  return drawnAlone(like, [&](Screen& s) {
    plotPoint(s, x0, y0);
    drawLineTo(s, x1, y1);
  });
}

Screen circleAlone(const Screen& like, float x, float y, float r) {
  return drawnAlone(like, [&](Screen& s) { drawCircle(s, x, y, r); });
}

// How many pixels of `part` inside `region` are lit in `picture`, and how many there are.
struct Coverage {
  int lit = 0;
  int total = 0;
  bool all() const { return total > 0 && lit == total; }
  bool none() const { return total > 0 && lit == 0; }
};

Coverage coverage(const Frame& picture, const Screen& part, const Region& region) {
  Coverage c;
  for (int y = 0; y < part.height(); ++y) {
    for (int x = 0; x < part.width(); ++x) {
      if (part.pixel(x, y) != kGraphicsForeground || !region(x, y)) continue;
      ++c.total;
      c.lit += picture.pixel(x, y) == kGraphicsForeground;
    }
  }
  return c;
}

// Extents 0..10 by 0..10 (window x -11/3..41/3, y -1.5..11.5, r = 13/60). Position 1 has its
// instant centre C1 where the crank line x = 0 meets the rocker line through B0 and B1, and a
// coupler point P1 high enough that the lines to it reach the title rows.
struct DisplayFixture : ::testing::Test {
  WaitRecordingSurface surface;
  Console console{surface};
  LinkageData linkage;
  PositionStore store;
  PlotExtents extents{0, 10, 0, 10};
  PlotFrame frame;
  int cell = 0;        // pixel rows per character row
  int textBottom = 0;  // the first pixel row below the two title rows

  void SetUp() override {
    linkage.A0x = 0, linkage.A0y = 0;
    linkage.B0x = 10, linkage.B0y = 0;
    store.positions = {
        //             AX  AY  BX  BY   CX   CY   PX    PY
        LinkagePosition{0, 4, 6, 4, 0, 10, 3, 11.4f},
        LinkagePosition{1, 4, 7, 3, 2, 9, 4, 7},
        LinkagePosition{2, 4, 8, 2, 4, 8, 5, 6},
    };
    store.positionCount = 3;
    open(12);
  }

  void open(int mode) {
    setScreenMode(console, mode);
    cell = console.screen.cellHeight();
    textBottom = 2 * cell;
  }

  void show() { showGraphicDisplay(console, linkage, store, extents, frame); }

  // The pixels below the two text rows, and those under the 49 blanks and the 23 characters
  // of the coupler title.
  Region belowText() const {
    return [this](int, int y) { return y >= textBottom; };
  }
  Region underText() const {
    return [this](int x, int y) { return y < cell ? x < 8 * 49 : y < textBottom && x < 8 * 23; };
  }
  Region anywhere() const {
    return [](int, int) { return true; };
  }

  bool occupied(const Frame& f, int row, int column) const { return f.hasCharacter(row, column); }
};

TEST(DisplayKind, FromTheAnswersWithTheCouplerCurveFirst) {
  const struct {
    const char* coupler;
    const char* centrode;
    DisplayKind kind;
  } cases[] = {
      {"Y", "N", DisplayKind::CouplerPointPath}, {"Y", "Y", DisplayKind::CouplerPointPath},
      {"N", "Y", DisplayKind::FixedCentrode},    {"y", "Y", DisplayKind::FixedCentrode},
      {"N", "N", DisplayKind::AllPositions},     {"", "y", DisplayKind::AllPositions},
      {"Y ", "YES", DisplayKind::AllPositions},
  };
  for (const auto& c : cases) {
    LinkageData linkage;
    linkage.couplerCurveAnswer = c.coupler;
    linkage.centrodeAnswer = c.centrode;
    EXPECT_EQ(displayKindOf(linkage), c.kind) << '"' << c.coupler << "\" \"" << c.centrode << '"';
  }
}

TEST_F(DisplayFixture, OnePositionShowsThePromptAndWaitsForOneKey) {
  store.positionCount = 1;
  surface.type("Q");
  show();
  ASSERT_EQ(surface.atWait.size(), 1u);
  EXPECT_EQ(trimmed(rowText(surface.atWait[0], 1)), "Position 1 ... Press ANY-KEY to display ...");
  // The key was taken and not echoed.
  EXPECT_FALSE(surface.nextKey(false).has_value());
  for (int row = 1; row <= console.screen.rows(); ++row) {
    EXPECT_EQ(rowText(console.screen.frame(), row).find('Q'), std::string::npos) << row;
  }
  EXPECT_EQ(console.state.cursorRow, 2);
  EXPECT_EQ(console.state.cursorColumn, 1);
}

TEST_F(DisplayFixture, AnExtendedKeyEndsTheWaitToo) {
  surface.press(extendedKey(scancode::kF1));
  show();
  EXPECT_EQ(surface.atWait.size(), 1u);
  EXPECT_FALSE(surface.nextKey(false).has_value());
}

TEST_F(DisplayFixture, WithoutPositionsOnlyTheFixedPivotsAndNoWait) {
  Screen pivotsOnly = console.screen;
  {
    testing::ScriptedSurface quiet;
    Console reference{quiet};
    setScreenMode(reference, 12);
    PlotFrame f;
    setUpPlotFrame(reference, extents, f);
    drawFixedPivot(reference, f, 0.0f, 0.0f);
    drawFixedPivot(reference, f, 10.0f, 0.0f);
    pivotsOnly = reference.screen;
  }
  for (std::int64_t count : {0, -1}) {
    store.positionCount = count;
    surface.type("Q");
    show();
    SCOPED_TRACE(::testing::Message() << "positionCount " << count);
    EXPECT_TRUE(surface.atWait.empty());
    EXPECT_EQ(surface.nextKey(false), characterKey('Q'));  // still waiting to be read
    EXPECT_EQ(trimmed(rowText(console.screen.frame(), 1)), "");
    EXPECT_EQ(console.screen.frame().pixels, pivotsOnly.frame().pixels);
  }
}

TEST_F(DisplayFixture, FourEqualPivotsStillShowThePivots) {
  linkage.A0x = linkage.B0x = 2;
  linkage.A0y = linkage.B0y = 2;
  store.positionCount = -1;  // the sweep stopped at its first step
  PlotExtents point{2, 2, 2, 2};
  EXPECT_NO_THROW(showGraphicDisplay(console, linkage, store, point, frame));
  const Screen pivot = circleAlone(console.screen, 2.0f, 2.0f, frame.symbolRadius);
  EXPECT_TRUE(coverage(console.screen.frame(), pivot, anywhere()).all());
}

TEST_F(DisplayFixture, CouplerPointPathDrawsTheFirstFigureThenItsTitleThenWaits) {
  linkage.couplerCurveAnswer = "Y";
  surface.type(" ");
  show();
  ASSERT_EQ(surface.atWait.size(), 1u);
  const Frame& atWait = surface.atWait[0];
  const Screen& s = console.screen;

  // Row 1: the key prompt over the first 43 of the 49 blanks; row 2: the title.
  EXPECT_EQ(rowText(atWait, 1).substr(0, 49), "Position 1 ... Press ANY-KEY to display ...      ");
  for (int column = 44; column <= 49; ++column) EXPECT_TRUE(occupied(atWait, 1, column));
  EXPECT_FALSE(occupied(atWait, 1, 50));
  EXPECT_EQ(rowText(atWait, 2).substr(0, 24), "The COUPLER POINT PATH  ");
  EXPECT_TRUE(occupied(atWait, 2, 23));
  EXPECT_FALSE(occupied(atWait, 2, 24));

  // The coupler triangle closes at P1, which stands in the title rows: the lines to it, and
  // its mark, show below the text and were wiped by the text above it.
  const Screen toP = lineAlone(s, 0, 4, 3, 11.4f);
  const Screen fromB = lineAlone(s, 6, 4, 3, 11.4f);
  const Screen mark1 = circleAlone(s, 3, 11.4f, frame.symbolRadius / 3);
  EXPECT_TRUE(coverage(atWait, toP, belowText()).all());
  EXPECT_TRUE(coverage(atWait, fromB, belowText()).all());
  // Under the text only glyph pixels remain: the same cells written on a blank screen.
  {
    testing::ScriptedSurface quiet;
    Console text{quiet};
    setScreenMode(text, 12);
    printText(text, std::string(49, ' '), true);
    printText(text, "The COUPLER POINT PATH ", true);
    moveCursor(text, 1, 1);
    printText(text, "Position 1 ... Press ANY-KEY to display ...", true);
    const Region under = underText();
    for (int y = 0; y < textBottom; ++y) {
      for (int x = 0; x < 8 * 49; ++x) {
        if (!under(x, y)) continue;
        ASSERT_EQ(atWait.pixel(x, y), text.screen.pixel(x, y)) << x << "," << y;
      }
    }
  }
  // On row 2, right of the title, the lines still show.
  const Region rightOfTitle = [this](int x, int y) {
    return y >= cell && y < textBottom && x >= 8 * 23;
  };
  EXPECT_TRUE(coverage(atWait, toP, rightOfTitle).all());
  EXPECT_TRUE(coverage(atWait, fromB, rightOfTitle).all());
  EXPECT_GT(coverage(atWait, toP, underText()).total, 0);  // the wipe had lines to remove
  EXPECT_GT(coverage(atWait, mark1, underText()).total, 0);

  // The marks of positions 2 and 3 follow the key; no later figure is drawn.
  const Screen mark2 = circleAlone(s, 4, 7, frame.symbolRadius / 3);
  const Screen mark3 = circleAlone(s, 5, 6, frame.symbolRadius / 3);
  EXPECT_TRUE(coverage(atWait, mark2, anywhere()).none());
  EXPECT_TRUE(coverage(s.frame(), mark2, anywhere()).all());
  EXPECT_TRUE(coverage(s.frame(), mark3, anywhere()).all());
  const Screen coupler2 = lineAlone(s, 1, 4, 7, 3);
  EXPECT_FALSE(coverage(s.frame(), coupler2, anywhere()).all());
  EXPECT_EQ(rowText(s.frame(), 2).substr(0, 23), "The COUPLER POINT PATH ");
}

TEST_F(DisplayFixture, FixedCentrodeCarriesCrankAndRockerLinesToTheFirstMark) {
  for (int mode : {9, 12}) {
    open(mode);
    linkage.centrodeAnswer = "Y";
    surface.type("x");
    surface.atWait.clear();
    show();
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    ASSERT_EQ(surface.atWait.size(), 1u);
    const Frame& atWait = surface.atWait[0];
    const Screen& s = console.screen;
    EXPECT_EQ(trimmed(rowText(atWait, 2)), "The FIXED CENTRODE (locus of instant centers)");
    EXPECT_EQ(rowText(atWait, 1).substr(0, 43), std::string(kKeyPrompt));

    // A1 to C1 and B0 to C1 meet at the mark about C1 = (0, 10).
    const Screen fromA = lineAlone(s, 0, 4, 0, 10);
    const Screen fromB0 = lineAlone(s, 10, 0, 0, 10);
    const Screen mark1 = circleAlone(s, 0, 10, frame.symbolRadius / 3);
    EXPECT_TRUE(coverage(atWait, fromA, belowText()).all());
    EXPECT_TRUE(coverage(atWait, fromB0, belowText()).all());
    EXPECT_TRUE(coverage(atWait, mark1, belowText()).all());
    // No coupler triangle in this kind.
    EXPECT_FALSE(coverage(atWait, lineAlone(s, 0, 4, 3, 11.4f), belowText()).all());
    // Later positions: the mark at C alone.
    EXPECT_TRUE(
        coverage(s.frame(), circleAlone(s, 2, 9, frame.symbolRadius / 3), anywhere()).all());
    EXPECT_FALSE(coverage(s.frame(), lineAlone(s, 0, 0, 1, 4), anywhere()).all());
  }
}

TEST_F(DisplayFixture, AllPositionsDrawsEveryFigureAndNoMarkOrTitle) {
  surface.type("x");
  show();
  const Screen& s = console.screen;
  for (const LinkagePosition& p : store.positions) {
    EXPECT_TRUE(coverage(s.frame(), lineAlone(s, 0, 0, p.AX, p.AY), belowText()).all());
    EXPECT_TRUE(coverage(s.frame(), lineAlone(s, p.AX, p.AY, p.BX, p.BY), belowText()).all());
    EXPECT_TRUE(coverage(s.frame(), lineAlone(s, p.BX, p.BY, 10, 0), belowText()).all());
  }
  // The coupler point of position 2 stands clear of every figure: no mark there.
  EXPECT_TRUE(coverage(s.frame(), circleAlone(s, 4, 7, frame.symbolRadius / 3), anywhere()).none());
  EXPECT_EQ(trimmed(rowText(s.frame(), 2)), "");
  EXPECT_EQ(trimmed(rowText(s.frame(), 1)), "Position 1 ... Press ANY-KEY to display ...");
}

TEST_F(DisplayFixture, ACountBeyondTheStoredPositionsIsABrokenInvariant) {
  store.positionCount = 4;
  surface.type("x");
  EXPECT_THROW(show(), std::logic_error);
}

}  // namespace
}  // namespace torvek
