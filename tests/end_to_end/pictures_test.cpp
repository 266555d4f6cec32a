// The pictures of the real program, pixel by pixel where the drawing rules fix them: the first
// position of every kind of display is redrawn here from the world window and the line and
// circle rules and compared with the snapshot taken at the key wait after position 1; the
// superimposed positions are found circle by circle in the picture of the finished display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

using Wide = long double;

// A0 (0,0) and B0 (10,10) with A1 (2,7.7) and B1 (2.9,7.3): crank 7.96, coupler 0.98, rocker
// 7.6, ground 14.14. The coupler is the shortest link and 0.98 + 14.14 < 7.96 + 7.6, so it turns
// fully, and the moving pivots stay well inside the square of the fixed pivots (the tests check
// that in the table): the plot extents are exactly x 0..10, y 0..10.
const char* const kLinkage = "0,0\n2,7.7\n10,10\n2.9,7.3\n";
constexpr float kA0x = 0, kA0y = 0, kA1x = 2, kA1y = 7.7f, kB0x = 10, kB0y = 10, kB1x = 2.9f,
                kB1y = 7.3f;
constexpr float kP1x = 2.5f, kP1y = 8;  // a coupler point whose path stays in the square too
const char* const kCouplerPoint = "2.5,8\n";

const char* const kKeyPrompt = "Position 1 ... Press ANY-KEY to display ...";  // 43 characters
const char* const kContinuePrompt = " Press ENTER to continue ...                  ?";

struct Mode {
  const char* answer;  // at the display question
  int height;          // pixels
  int cellHeight;      // pixel lines per character row
  int aspectFactor;    // vertical radius per horizontal radius, in 256ths
};

void PrintTo(const Mode& m, std::ostream* out) {
  *out << "640 x " << m.height;
}

const Mode kVga{"2", 480, 16, 256};
const Mode kEga{"1", 350, 14, 187};

// The dialogue with both questions no, the default range, ENTER at the pauses and at the
// graphics prompt, a key after position 1 and ENTER at the continue prompt: the menu waits.
std::string toTheMenu(const Mode& mode) {
  return std::string(mode.answer) + "\n" + kLinkage + "\n\n" + "\n\n" + "\n\n" + "\n" + "k" + "\n";
}

// --- The world window of a display, from the plot extents ----------------------------------

struct World {
  float left = 0, right = 0, bottom = 0, top = 0, symbolRadius = 0;
};

// The extents with 15 % on each side, widened to 4:3; the symbol radius a thirtieth of the
// half height. Each quantity is rounded to a float once, as it is stored.
World worldOf(float xMin, float xMax, float yMin, float yMax) {
  const float centreX = static_cast<float>((Wide(xMin) + Wide(xMax)) / 2);
  const float centreY = static_cast<float>((Wide(yMin) + Wide(yMax)) / 2);
  const float needX = static_cast<float>((Wide(xMax) - Wide(xMin)) * Wide(1.3f) / 2);
  const float needY = static_cast<float>((Wide(yMax) - Wide(yMin)) * Wide(1.3f) / 2);
  float halfWidth = needX;
  float halfHeight = static_cast<float>(0.75L * Wide(needX));
  if (0.75L * Wide(needX) <= Wide(needY)) {
    halfHeight = needY;
    halfWidth = static_cast<float>(Wide(1.3333334f) * Wide(halfHeight));
  }
  World w;
  w.left = static_cast<float>(Wide(centreX) - Wide(halfWidth));
  w.right = static_cast<float>(Wide(centreX) + Wide(halfWidth));
  w.bottom = static_cast<float>(Wide(centreY) - Wide(halfHeight));
  w.top = static_cast<float>(Wide(centreY) + Wide(halfHeight));
  w.symbolRadius = static_cast<float>(Wide(halfHeight) / 30);
  return w;
}

float half(float r) {
  return static_cast<float>(Wide(r) / 2);
}
float third(float r) {
  return static_cast<float>(Wide(r) / 3);
}

// --- A reference drawing: the world-to-pixel mapping, lines and circles by their rules -----

class Reference {
 public:
  Reference(const Mode& mode, const World& world)
      : mode_(mode),
        world_(world),
        sx_(639.0 / (double(world.right) - double(world.left))),
        sy_(double(mode.height - 1) / (double(world.top) - double(world.bottom))),
        picture_(blankPicture(640, mode.height)) {}

  // px = (x - left) * sx, py = (top - y) * sy, each rounded to the nearest integer, halves even.
  Wide exactX(float x) const { return (Wide(x) - Wide(double(world_.left))) * Wide(sx_); }
  Wide exactY(float y) const { return (Wide(double(world_.top)) - Wide(y)) * Wide(sy_); }
  int pixelX(float x) const { return static_cast<int>(std::nearbyint(exactX(x))); }
  int pixelY(float y) const { return static_cast<int>(std::nearbyint(exactY(y))); }
  int radiusOf(float r) const { return static_cast<int>(std::nearbyint(Wide(r) * Wide(sx_))); }
  int aspect(int v) const { return (mode_.aspectFactor * v + 128) / 256; }

  void point(float x, float y) {
    lastX_ = pixelX(x);
    lastY_ = pixelY(y);
    set(lastX_, lastY_);
  }

  // Ordered so that x does not decrease; the decision value starts at 4·minor − major and
  // grows by 4·minor while negative, else by 4·minor − 4·major with a step of the minor axis.
  void lineTo(float x, float y) {
    int x0 = lastX_, y0 = lastY_, x1 = pixelX(x), y1 = pixelY(y);
    lastX_ = x1;
    lastY_ = y1;
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int dx = x1 - x0, ady = std::abs(y1 - y0), step = y1 < y0 ? -1 : 1;
    const bool xMajor = dx > ady;
    const int major = xMajor ? dx : ady, minor = xMajor ? ady : dx;
    int d = 4 * minor - major, m = 0;
    for (int k = 0; k <= major; ++k) {
      if (xMajor) {
        set(x0 + k, y0 + step * m);
      } else {
        set(x0 + m, y0 + step * k);
      }
      if (d < 0) {
        d += 4 * minor;
      } else {
        d += 4 * minor - 4 * major;
        ++m;
      }
    }
  }

  // The midpoint circle on the horizontal radius, vertical offsets through the aspect.
  void circle(float x, float y, float r) {
    const int cx = pixelX(x), cy = pixelY(y), radius = radiusOf(r);
    lastX_ = cx;
    lastY_ = cy;
    int a = 0, b = radius, d = 1 - radius;
    for (;;) {
      for (int sign : {-1, 1}) {
        for (int vertical : {-1, 1}) {
          set(cx + sign * b, cy + vertical * aspect(a));
          set(cx + sign * a, cy + vertical * aspect(b));
        }
      }
      if (a >= b) break;
      if (d >= 0) {
        d += 2 * a - 2 * b + 5;
        --b;
      } else {
        d += 2 * a + 3;
      }
      ++a;
    }
  }

  void line(float x0, float y0, float x1, float y1) {
    point(x0, y0);
    lineTo(x1, y1);
  }

  // Circles r and r/2, two legs at 45 degrees from the outer circle down to the upper ground
  // line, and the ground lines 1.414 r and 2 r below the centre, 4 r long.
  void fixedPivot(float x, float y) {
    const float r = world_.symbolRadius;
    const auto at = [&](float fx, float fy) {
      return std::pair<float, float>{static_cast<float>(Wide(x) + Wide(fx) * Wide(r)),
                                     static_cast<float>(Wide(y) + Wide(fy) * Wide(r))};
    };
    circle(x, y, r);
    circle(x, y, half(r));
    lineBetween(at(-0.707f, -0.707f), at(-1.414f, -1.414f));
    lineBetween(at(0.707f, -0.707f), at(1.414f, -1.414f));
    lineBetween(at(-2, -1.414f), at(2, -1.414f));
    lineBetween(at(-2, -2), at(2, -2));
  }

  // Position 1: crank, the double circles at A and B, coupler, and the rocker from B.
  void firstPosition(float ax, float ay, float bx, float by) {
    const float r = world_.symbolRadius;
    line(kA0x, kA0y, ax, ay);
    circle(ax, ay, half(r));
    circle(ax, ay, third(r));
    line(ax, ay, bx, by);
    circle(bx, by, half(r));
    circle(bx, by, third(r));
    lineTo(kB0x, kB0y);
  }

  const IndexedPicture& picture() const { return picture_; }
  bool drewOffScreen() const { return offScreen_; }

 private:
  void lineBetween(std::pair<float, float> p, std::pair<float, float> q) {
    line(p.first, p.second, q.first, q.second);
  }
  void set(int x, int y) {
    if (x < 0 || x >= 640 || y < 0 || y >= mode_.height) {
      offScreen_ = true;
      return;
    }
    picture_.at(x, y) = 15;
  }

  Mode mode_;
  World world_;
  double sx_, sy_;
  IndexedPicture picture_;
  int lastX_ = 0, lastY_ = 0;
  bool offScreen_ = false;
};

// --- The position table, read back from the transcript -------------------------------------

struct Row {
  std::vector<double> fields;  // THETA, AX, AY, BX, BY, CX, CY, and PX, PY when shown
};

// The rows of every sweep in the transcript, one list per table.
std::vector<std::vector<Row>> tablesOf(const std::string& transcript) {
  std::vector<std::vector<Row>> tables;
  std::istringstream in(transcript);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("   THETA      AX", 0) == 0) {
      tables.emplace_back();
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("Press ENTER to continue", 0) == 0) continue;
    if (line.empty() && tables.back().empty()) continue;  // the blank line below the header
    if (line.size() != 72) {
      inTable = false;
      continue;
    }
    Row row;
    for (std::size_t at = 0; at < line.size(); at += 8) {
      const std::string field = line.substr(at, 8);
      if (field.find_first_not_of(' ') == std::string::npos) break;
      row.fields.push_back(std::strtod(field.c_str(), nullptr));
    }
    tables.back().push_back(row);
  }
  return tables;
}

// Every A and B (and P when shown) strictly inside the square of the fixed pivots, so that the
// extents of the sweep are the square itself.
::testing::AssertionResult staysInsideTheSquare(const std::vector<Row>& table) {
  for (std::size_t k = 0; k < table.size(); ++k) {
    for (std::size_t f = 1; f < table[k].fields.size(); ++f) {
      if (f == 5 || f == 6) continue;  // C is not in the extents of these sweeps
      const double v = table[k].fields[f];
      if (!(v > 0.001 && v < 9.999)) {
        return ::testing::AssertionFailure() << "row " << k + 1 << " field " << f << " is " << v;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Only the text cells of the display are left out of a comparison: row 1 up to `row1`
// columns, row 2 up to `row2`.
PixelMask textCells(const Mode& mode, int row1, int row2) {
  return [=](int x, int y) {
    const int row = y / mode.cellHeight + 1, column = x / 8 + 1;
    return (row == 1 && column <= row1) || (row == 2 && column <= row2);
  };
}

class Pictures : public EndToEndTest, public ::testing::WithParamInterface<Mode> {
 protected:
  // The key wait after position 1 of the display that begins after snapshot `after`.
  IndexedPicture keyWaitPicture(const ProgramRun& r, std::size_t after, std::size_t& index) {
    index = findSnapshot(r, 1, kKeyPrompt, after + 1);
    if (index == 0) {
      ADD_FAILURE() << "no key wait after position 1";
      return {};
    }
    return readIndexedPng(r.snapshotPng(index));
  }

  World squareWorld() const { return worldOf(0, 10, 0, 10); }

  // The fixed pivots and the first position of the entered linkage.
  Reference firstFigure() const {
    Reference ref(GetParam(), squareWorld());
    ref.fixedPivot(kA0x, kA0y);
    ref.fixedPivot(kB0x, kB0y);
    ref.firstPosition(kA1x, kA1y, kB1x, kB1y);
    return ref;
  }
};

TEST_P(Pictures, TheSymbolRadiiAreEightFourAndThreePixels) {
  // The symbol radius is an eightieth of the window's width, whatever the mode.
  const World w = squareWorld();
  const Reference ref(GetParam(), w);
  EXPECT_EQ(ref.radiusOf(w.symbolRadius), 8);
  EXPECT_EQ(ref.radiusOf(half(w.symbolRadius)), 4);
  EXPECT_EQ(ref.radiusOf(third(w.symbolRadius)), 3);
  EXPECT_EQ(ref.aspect(8), GetParam().aspectFactor == 256 ? 8 : 6);
  // The centres of the drawing lie clear of halfway cases, so their pixels are certain.
  for (float v : {kA0x, kA1x, kB0x, kB1x, kP1x}) {
    EXPECT_GT(std::fabs(std::fmod(ref.exactX(v), 1.0L) - 0.5L), 0.01L) << "x " << v;
  }
  for (float v : {kA0y, kA1y, kB0y, kB1y, kP1y}) {
    EXPECT_GT(std::fabs(std::fmod(ref.exactY(v), 1.0L) - 0.5L), 0.01L) << "y " << v;
  }
}

TEST_P(Pictures, PositionOneOfAllPositionsIsDrawnPixelForPixel) {
  const Mode mode = GetParam();
  const ProgramRun r = run(toTheMenu(mode));
  const std::vector<std::vector<Row>> tables = tablesOf(r.transcript());
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].size(), 37u);
  ASSERT_TRUE(staysInsideTheSquare(tables[0]));

  std::size_t index = 0;
  const IndexedPicture actual = keyWaitPicture(r, 0, index);
  ASSERT_EQ(actual.width, 640);
  ASSERT_EQ(actual.height, mode.height);
  const Reference expected = firstFigure();
  ASSERT_FALSE(expected.drewOffScreen());
  EXPECT_TRUE(picturesMatch(actual, expected.picture(), textCells(mode, 43, 0),
                            r.directory / "position-1"));
}

TEST_P(Pictures, AllThirtySevenPositionsShowTheirPivotCircles) {
  const Mode mode = GetParam();
  const ProgramRun r = run(toTheMenu(mode));
  const std::vector<std::vector<Row>> tables = tablesOf(r.transcript());
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].size(), 37u);
  std::size_t keyWait = 0;
  keyWaitPicture(r, 0, keyWait);
  const std::size_t done = findSnapshot(r, 1, kContinuePrompt, keyWait + 1);
  ASSERT_NE(done, 0u);
  const IndexedPicture actual = readIndexedPng(r.snapshotPng(done));

  // The table's three decimals fix a pixel centre, except near a halfway case: there either
  // neighbour may be the centre.
  const Reference ref(mode, squareWorld());
  const auto candidates = [](Wide v) {
    const Wide fraction = v - std::floor(v);
    if (std::fabs(fraction - 0.5L) > 0.05L) return std::vector<int>{int(std::nearbyint(v))};
    return std::vector<int>{int(std::floor(v)), int(std::floor(v)) + 1};
  };
  const int radius = ref.radiusOf(half(squareWorld().symbolRadius));
  const int verticalRadius = ref.aspect(radius);
  const auto circleLit = [&](int cx, int cy) {
    return actual.at(cx + radius, cy) == 15 && actual.at(cx - radius, cy) == 15 &&
           actual.at(cx, cy + verticalRadius) == 15 && actual.at(cx, cy - verticalRadius) == 15;
  };
  for (std::size_t k = 0; k < tables[0].size(); ++k) {
    const std::vector<double>& f = tables[0][k].fields;
    for (int pivot : {1, 3}) {  // A, then B
      bool found = false;
      for (int cx : candidates(ref.exactX(static_cast<float>(f[pivot])))) {
        for (int cy : candidates(ref.exactY(static_cast<float>(f[pivot + 1])))) {
          found = found || circleLit(cx, cy);
        }
      }
      EXPECT_TRUE(found) << "no circle of radius " << radius << " at " << (pivot == 1 ? "A" : "B")
                         << " of position " << k + 1 << " (" << f[pivot] << ", " << f[pivot + 1]
                         << ")";
    }
  }
}

// Menu C draws the centrode from the same sweep, in the same window: the first figure, the
// lines A-C and B0-C to the instant centre and its mark, under the title rows.
TEST_P(Pictures, TheCentrodeFromTheMenuAddsTheLinesToTheInstantCentre) {
  const Mode mode = GetParam();
  const ProgramRun r = run(toTheMenu(mode) + "C" + "k");
  std::size_t first = 0, second = 0;
  keyWaitPicture(r, 0, first);
  const IndexedPicture actual = keyWaitPicture(r, first, second);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(snapshotRow(r.snapshots[second - 1], 2),
            "The FIXED CENTRODE (locus of instant centers)");

  // C of position 1: where the crank line A0-A1 meets the rocker line B0-B1.
  const double ux = kA1x - kA0x, uy = kA1y - kA0y, vx = kB1x - kB0x, vy = kB1y - kB0y;
  const double t = ((kB0x - kA0x) * vy - (kB0y - kA0y) * vx) / (ux * vy - uy * vx);
  const float cx = static_cast<float>(kA0x + t * ux), cy = static_cast<float>(kA0y + t * uy);
  const std::vector<Row> table = tablesOf(r.transcript()).at(0);
  ASSERT_NEAR(table[0].fields[5], cx, 0.001);
  ASSERT_NEAR(table[0].fields[6], cy, 0.001);

  Reference expected = firstFigure();
  expected.line(kA1x, kA1y, cx, cy);
  expected.line(kB0x, kB0y, cx, cy);
  expected.circle(cx, cy, third(squareWorld().symbolRadius));
  ASSERT_FALSE(expected.drewOffScreen());
  EXPECT_TRUE(
      picturesMatch(actual, expected.picture(), textCells(mode, 49, 45), r.directory / "centrode"));
}

// Menu P asks P1 and sweeps again; the path stays in the square, so the window is the same:
// the first figure, the coupler triangle A-B-P and the mark at P.
TEST_P(Pictures, TheCouplerPathFromTheMenuAddsTheCouplerTriangle) {
  const Mode mode = GetParam();
  const ProgramRun r = run(toTheMenu(mode) + "P" + kCouplerPoint + "\n\n" + "\n\n" + "\n" + "k");
  const std::vector<std::vector<Row>> tables = tablesOf(r.transcript());
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_EQ(tables[1].size(), 37u);
  ASSERT_EQ(tables[1][0].fields.size(), 9u);  // with PX and PY
  ASSERT_TRUE(staysInsideTheSquare(tables[1]));

  std::size_t first = 0, second = 0;
  keyWaitPicture(r, 0, first);
  const IndexedPicture actual = keyWaitPicture(r, first, second);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(snapshotRow(r.snapshots[second - 1], 2), "The COUPLER POINT PATH");

  Reference expected = firstFigure();
  expected.line(kA1x, kA1y, kP1x, kP1y);
  expected.line(kB1x, kB1y, kP1x, kP1y);
  expected.circle(kP1x, kP1y, third(squareWorld().symbolRadius));
  ASSERT_FALSE(expected.drewOffScreen());
  EXPECT_TRUE(picturesMatch(actual, expected.picture(), textCells(mode, 49, 23),
                            r.directory / "coupler-path"));
}

INSTANTIATE_TEST_SUITE_P(Modes, Pictures, ::testing::Values(kVga, kEga),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return info.param.height == 480 ? std::string("Vga")
                                                           : std::string("Ega");
                         });

}  // namespace
}  // namespace torvek::testing
