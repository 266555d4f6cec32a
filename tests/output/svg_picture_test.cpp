// The drawing log and its SVG: what the graphics services report, lines cut to the screen, the
// text cells opaque on top.
#include "output/svg_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/graphics_screen.h"
#include "screen/screen.h"

namespace torvek {
namespace {

std::string pathOf(const std::string& svg) {
  const std::size_t at = svg.find("<path d=\"");
  if (at == std::string::npos) return {};
  const std::size_t start = at + 9;
  return svg.substr(start, svg.find('"', start) - start);
}

TEST(SvgPicture, TheGraphicsServicesReportWhatTheyDrawAndAClearForgetsIt) {
  Screen screen;
  screen.setMode(ScreenMode::Ega);
  DrawingLog log;
  screen.recorder = &log;
  plotPoint(screen, 10, 20);
  drawLineTo(screen, 100, 20);
  drawLineTo(screen, 5000, -9000);  // off the screen past two edges: still reported
  plotPoint(screen, -5, 3);         // off the screen: nothing drawn, nothing reported
  drawCircle(screen, 320, 175, 8);
  ASSERT_EQ(log.points.size(), 1u);
  EXPECT_EQ(log.points[0].x, 10);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].x0, 10);
  EXPECT_EQ(log.lines[0].x1, 100);
  ASSERT_EQ(log.circles.size(), 1u);
  EXPECT_EQ(log.circles[0].radius, 8);
  EXPECT_EQ(log.circles[0].verticalRadius, 6);  // the EGA aspect: (187 * 8 + 128) / 256
  screen.clear();
  EXPECT_TRUE(log.lines.empty() && log.points.empty() && log.circles.empty());
}

TEST(SvgPicture, LinesFarOffTheScreenAreCutToItWithTheirSlope) {
  Screen screen;
  screen.setMode(ScreenMode::Vga);
  DrawingLog log;
  log.lineDrawn(-1'000'000'000, 240, 1'000'000'000, 240);
  log.lineDrawn(-2'000'000'000, -2'000'000'000, 2'000'000'000, 2'000'000'000);
  log.lineDrawn(700, -50, 900, -10);  // wholly beyond the margin: left out
  EXPECT_EQ(pathOf(svgPicture(log, screen.frame())), "M-4 240.5L644 240.5M-4 -4L484 484");
}

TEST(SvgPicture, TextCellsAreOpaqueAndTheirCharactersEscaped) {
  Screen screen;
  screen.setMode(ScreenMode::Vga);
  screen.putCharacters(2, 3, " a<&> ");
  DrawingLog log;
  const std::string svg = svgPicture(log, screen.frame());
  // The six cells black, the text from the first to the last character that is not blank.
  EXPECT_NE(svg.find("<rect x=\"16\" y=\"16\" width=\"48\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<text x=\"24\" y=\"28\" textLength=\"32\" "
                     "lengthAdjust=\"spacingAndGlyphs\">a&lt;&amp;&gt;</text>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
}

}  // namespace
}  // namespace torvek
