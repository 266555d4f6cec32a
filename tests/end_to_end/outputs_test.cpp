// The session's outputs end to end, headless: the CSV tables read back against the printed
// table, the pictures against the snapshots (and the SVG's rendering against the PNG), the
// recorded keys typed again, the paths checked before the run, and the screens untouched.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "screen/number_format.h"
#include "support/csv_reader.h"
#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Sessions.

std::string linkage(const std::string& mode, const std::string& a0, const std::string& a1,
                    const std::string& b0, const std::string& b1) {
  return mode + "\n" + a0 + "\n" + a1 + "\n" + b0 + "\n" + b1 + "\n";
}

// Two sweeps: the first with a coupler point through the whole default range (37 rows, two
// pauses), the second without one in the EGA mode, which cannot be assembled at 60 degrees.
const std::string kTwoSweeps =
    linkage("2", "0,0", "1,3", "4,0", "2,3") + "Y\n0.5,4\n" + "\n\n" + "\n\n" + "\n" + " \n" + "N" +
    linkage("1", "0,0", "1,2", "5,0", "6,3") + "n\nn\n" + "\n\n" + "\n" + " \n" + "Q";

// The three displays in one mode: all positions, the fixed centrode, then the coupler path of
// a new sweep with a coupler point.
std::string threeDisplays(const std::string& mode) {
  return linkage(mode, "0,0", "1,3", "4,0", "2,3") + "n\nn\n\n\n" + "\n\n" + "\n" + " \n" + "C" +
         " \n" + "P0.5,4\n" + "\n\n" + "\n\n" + "\n" + " \n" + "Q";
}

// ---------------------------------------------------------------------------------------------
// CSV.

float parsed(const std::string& text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
  return value;
}

// The table row the program prints for a CSV row: each field " ###.###", the coupler point's
// two fields blank when the sweep has none.
std::string tableRow(const CsvTable& csv, std::size_t row, bool withPoint) {
  std::string text;
  for (const char* name : {"THETA", "AX", "AY", "BX", "BY", "CX", "CY", "PX", "PY"}) {
    if (!withPoint && name[0] == 'P') break;
    text += " " + tableFieldText(parsed(csv.text(row, name)));
  }
  if (!withPoint) text += std::string(16, ' ');
  return text;
}

class Outputs : public EndToEndTest {};

TEST_F(Outputs, TheCsvHoldsEveryPrintedTableRowAndTheInputsOfItsSweep) {
  const ProgramRun r = run(kTwoSweeps, {"--csv", "table.csv"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const CsvTable rows(readFile(r.directory / "table.csv"));
  ASSERT_GT(rows.rows(), 0u);
  const std::vector<std::string> header = {
      "sweep", "step", "THETA",   "AX",  "AY",    "BX",        "BY",  "CX",  "CY",
      "PX",    "PY",   "outcome", "A0X", "A0Y",   "A1X",       "A1Y", "B0X", "B0Y",
      "B1X",   "B1Y",  "P1X",     "P1Y", "range", "increment", "mode"};
  EXPECT_EQ(rows.names(), header);
  const std::vector<std::string> inputNames = {"A0X",   "A0Y",       "A1X", "A1Y", "B0X",
                                               "B0Y",   "B1X",       "B1Y", "P1X", "P1Y",
                                               "range", "increment", "mode"};
  const std::vector<std::string> positionNames = {"AX", "AY", "BX", "BY", "CX", "CY", "PX", "PY"};

  const std::string transcript = r.transcript();
  std::size_t searchFrom = 0;
  int perSweep[3] = {0, 0, 0};
  int stops = 0;
  for (std::size_t i = 0; i < rows.rows(); ++i) {
    SCOPED_TRACE("CSV row " + std::to_string(i + 2));
    const int sweep = std::stoi(rows.text(i, "sweep"));
    ASSERT_TRUE(sweep == 1 || sweep == 2);
    EXPECT_EQ(std::stoi(rows.text(i, "step")), ++perSweep[sweep]);
    const bool withPoint = sweep == 1;
    // The inputs of the sweep, on every row of it.
    std::vector<std::string> inputs;
    for (const std::string& name : inputNames) inputs.push_back(rows.text(i, name));
    const std::vector<std::string> first = {"0", "0",   "1", "3",   "4",  "0",  "2",
                                            "3", "0.5", "4", "360", "10", "VGA"};
    const std::vector<std::string> second = {"0", "0", "1", "2",   "5",  "0",  "6",
                                             "3", "",  "",  "360", "10", "EGA"};
    EXPECT_EQ(inputs, withPoint ? first : second);
    const std::string& outcome = rows.text(i, "outcome");
    if (outcome == "assembled") {
      EXPECT_EQ(rows.text(i, "PX").empty(), !withPoint);
      // Rounded to three decimals as the table rounds, the row is the one printed, in order.
      const std::string printed = "\n" + tableRow(rows, i, withPoint) + "\n";
      const std::size_t at = transcript.find(printed, searchFrom);
      ASSERT_NE(at, std::string::npos) << "not printed in order:" << printed;
      searchFrom = at + 1;
    } else {
      EXPECT_EQ(outcome, "cannot be assembled");
      for (const std::string& name : positionNames) EXPECT_EQ(rows.text(i, name), "") << name;
      const std::string message = "Linkage cannot be assembled for THETA= " +
                                  standardNumberText(parsed(rows.text(i, "THETA"))) + " ";
      const std::size_t at = transcript.find(message, searchFrom);
      EXPECT_NE(at, std::string::npos) << message;
      searchFrom = at == std::string::npos ? searchFrom : at + 1;
      ++stops;
    }
  }
  EXPECT_EQ(perSweep[1], 37);
  EXPECT_EQ(perSweep[2], 7);  // six positions, then the step at 60 degrees
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(rows.text(rows.rows() - 1, "outcome"), "cannot be assembled");
}

TEST_F(Outputs, CsvNumbersAreTheStoredFloatsInTheirShortestForm) {
  const ProgramRun r = run(kTwoSweeps, {"--csv", "table.csv"});
  ASSERT_EQ(r.status, 0) << r.stderrText;
  const CsvTable rows(readFile(r.directory / "table.csv"));
  int checked = 0;
  for (std::size_t i = 0; i < rows.rows(); ++i) {
    for (const char* name : {"THETA", "AX", "AY", "BX", "BY", "CX", "CY", "PX", "PY"}) {
      const std::string& text = rows.text(i, name);
      if (text.empty()) continue;
      // The shortest text that reads back as this float: printed again it is the same text.
      char again[32];
      const auto end = std::to_chars(again, again + sizeof again, parsed(text)).ptr;
      EXPECT_EQ(std::string(again, end), text);
      ++checked;
    }
  }
  EXPECT_GT(checked, 37 * 9);
  // The fourth step of 10 degrees is not 30 exactly in floats (the table shows 30.000): the
  // file says so.
  EXPECT_EQ(rows.text(3, "step"), "4");
  EXPECT_EQ(rows.text(3, "THETA"), "29.999998");
}

// ---------------------------------------------------------------------------------------------
// Pictures.

struct Lit {
  int width = 0;
  int height = 0;
  std::vector<bool> pixels;
  bool at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Whether a pixel within one of (x, y), diagonals included, is lit.
  bool near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx;
        const int py = y + dy;
        if (px >= 0 && py >= 0 && px < width && py < height && at(px, py)) return true;
      }
    }
    return false;
  }
};

std::optional<Lit> litPixels(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return std::nullopt;
  Lit lit;
  lit.width = static_cast<int>(image.width);
  lit.height = static_cast<int>(image.height);
  lit.pixels.resize(static_cast<std::size_t>(lit.width) * lit.height);
  for (std::size_t i = 0; i < lit.pixels.size(); ++i) {
    lit.pixels[i] = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}) > 127;
  }
  return lit;
}

// Of the lit pixels of `from` in the rows [top, bottom), the share that has a lit pixel of `to`
// within one pixel.
double shareNear(const Lit& from, const Lit& to, int top, int bottom) {
  long lit = 0;
  long matched = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < from.width; ++x) {
      if (!from.at(x, y)) continue;
      ++lit;
      matched += to.near(x, y) ? 1 : 0;
    }
  }
  return lit == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(lit);
}

bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

int shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

struct PictureMode {
  std::string name;
  std::string choice;  // the answer to the display question
  int height;
  int cellHeight;
};

// The snapshots of the continue prompt's first wait after each display, in order (the prompt
// stays on row 1 while it is answered and at the menu after it).
std::vector<std::size_t> continuePrompts(const ProgramRun& r) {
  std::vector<std::size_t> found;
  bool before = false;
  for (std::size_t i = 1; i <= r.snapshots.size(); ++i) {
    const bool prompt =
        snapshotRow(r.snapshots[i - 1], 1).starts_with(" Press ENTER to continue ...");
    if (prompt && !before) found.push_back(i);
    before = prompt;
  }
  return found;
}

TEST_F(Outputs, PicturesAreTheSnapshotsAtTheContinuePromptAndTheSvgDrawsTheSamePixels) {
  if (!haveTool("rsvg-convert") || !haveTool("xmllint")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or xmllint (libxml2-utils) is not installed";
  }
  const PictureMode modes[] = {{"ega", "1", 350, 14}, {"vga", "2", 480, 16}};
  const std::string kinds[] = {"001-positions", "002-centrode", "003-coupler-path"};
  for (const PictureMode& mode : modes) {
    SCOPED_TRACE(mode.name);
    const ProgramRun r = run(threeDisplays(mode.choice), {"--pictures", "pictures"});
    ASSERT_EQ(r.status, 0) << r.stderrText;
    const std::vector<std::size_t> prompts = continuePrompts(r);
    ASSERT_EQ(prompts.size(), 3u);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(r.directory / "pictures")) {
      written.push_back(entry.path().filename().string());
    }
    std::sort(written.begin(), written.end());
    std::vector<std::string> expected;
    for (const std::string& kind : kinds)
      expected.insert(expected.end(), {kind + ".png", kind + ".svg"});
    EXPECT_EQ(written, expected);

    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(kinds[k]);
      const fs::path base = r.directory / "pictures" / kinds[k];
      const fs::path png = base.string() + ".png";
      const fs::path svg = base.string() + ".svg";
      // The PNG is the snapshot of that wait, pixel for pixel.
      const IndexedPicture picture = readIndexedPng(png);
      EXPECT_TRUE(picturesMatch(picture, readIndexedPng(r.snapshotPng(prompts[k])), nullptr,
                                base.string() + ".snapshot"));
      ASSERT_EQ(picture.height, mode.height);

      EXPECT_EQ(shell("xmllint --noout " + quoted(svg)), 0) << "not well-formed: " << svg;
      // Shown at 4:3, rendered at the screen's own size.
      const std::string text = readFile(svg);
      EXPECT_NE(text.find("width=\"640\" height=\"480\" viewBox=\"0 0 640 " +
                          std::to_string(mode.height) + "\""),
                std::string::npos);
      const fs::path rendered = base.string() + ".rendered.png";
      ASSERT_EQ(shell("rsvg-convert -w 640 -h " + std::to_string(mode.height) + " -o " +
                      quoted(rendered) + " " + quoted(svg)),
                0);
      const std::optional<Lit> drawn = litPixels(png);
      const std::optional<Lit> vector = litPixels(rendered);
      ASSERT_TRUE(drawn && vector);
      ASSERT_EQ(vector->width, 640);
      ASSERT_EQ(vector->height, mode.height);
      // The two text rows (the prompt and the title) apart, every lit pixel of the PNG has a lit
      // pixel of the rendering within one pixel and the other way round: measured 100% both ways
      // for each kind in both modes.
      const int textBottom = 2 * mode.cellHeight;
      EXPECT_GE(shareNear(*drawn, *vector, textBottom, mode.height), 0.999);
      EXPECT_GE(shareNear(*vector, *drawn, textBottom, mode.height), 0.999);
      // The text rows, in the renderer's bold monospace face rather than the screen's font:
      // measured 87-89% of the PNG's text pixels near a rendered one and 86-88% the other way
      // with Noto Sans Mono, 83-86% both ways with DejaVu Sans Mono.
      EXPECT_GE(shareNear(*drawn, *vector, 0, textBottom), 0.75);
      EXPECT_GE(shareNear(*vector, *drawn, 0, textBottom), 0.75);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Recorded keys, the screens with every output on, and the paths checked first.

// Editing keys, named and numbered ones, a brace, and a "#" at the start of a line (the
// discarded answer of the graphics prompt), which the recording must not turn into a comment.
const std::string kEditedSession =
    "{F1}x{BS}2\n0,0{LEFT}{DEL}0\n1,3\n4,0\n{ESC}2,3\n{CTRL+U}{{n\n"
    "n\n\n\n\n\n{CODE 35}\n{F5}\nR90\n30\n\n{HOME} \nq";

TEST_F(Outputs, RecordedKeysTypeTheSameSessionAgain) {
  const ProgramRun first = run(kEditedSession, {"--record", "keys.recorded"});
  ASSERT_EQ(first.status, 0) << first.stderrText;
  const std::string recorded = readFile(first.directory / "keys.recorded");
  EXPECT_EQ(parseKeyScript(recorded), parseKeyScript(kEditedSession)) << recorded;
  EXPECT_TRUE(recorded.starts_with("# TORVEK key script")) << recorded;
  EXPECT_NE(recorded.find("\n{CODE 35}\n"), std::string::npos) << recorded;

  const ProgramRun again = run(recorded);
  EXPECT_EQ(again.status, first.status);
  ASSERT_EQ(again.snapshots.size(), first.snapshots.size());
  for (std::size_t i = 1; i <= first.snapshots.size(); ++i) {
    ASSERT_EQ(again.snapshots[i - 1], first.snapshots[i - 1]) << "snapshot " << i;
    ASSERT_EQ(readFile(again.snapshotPng(i)), readFile(first.snapshotPng(i))) << "snapshot " << i;
  }
  EXPECT_EQ(again.transcript(), first.transcript());
}

TEST_F(Outputs, EveryOutputOnLeavesTheScreensAsTheyAre) {
  const std::string sessions[] = {kTwoSweeps, threeDisplays("1"), kEditedSession};
  for (const std::string& keys : sessions) {
    const ProgramRun plain = run(keys);
    const ProgramRun all = run(keys, {"--csv", "t.csv", "--pictures", "p", "--record", "r.txt"});
    EXPECT_EQ(all.status, plain.status) << all.stderrText;
    EXPECT_EQ(all.stderrText, plain.stderrText);
    ASSERT_EQ(all.snapshots.size(), plain.snapshots.size());
    for (std::size_t i = 1; i <= plain.snapshots.size(); ++i) {
      ASSERT_EQ(all.snapshots[i - 1], plain.snapshots[i - 1]) << "snapshot " << i;
      ASSERT_EQ(readFile(all.snapshotPng(i)), readFile(plain.snapshotPng(i))) << "snapshot " << i;
    }
    EXPECT_EQ(all.transcript(), plain.transcript());
    // Nothing is written but what was asked for.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(all.directory)) {
      files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"keys.txt", "p", "r.txt", "snapshots", "t.csv",
                                               "transcript.txt"}));
    for (const auto& entry : fs::directory_iterator(all.directory / "p")) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.size() > 8 && name[3] == '-' && !name.starts_with(".")) << name;
    }
  }
}

struct PathCase {
  std::string name;
  std::vector<std::string> arguments;
  int status;
  std::string message;  // the start of the one line on stderr
};

TEST_F(Outputs, OutputPathsAreCheckedBeforeTheSessionStarts) {
  const PathCase cases[] = {
      {"csv in a missing folder",
       {"--csv", "missing/t.csv"},
       73,
       "torvek: cannot write missing/t.csv: "},
      {"record onto a folder", {"--record", "folder"}, 73, "torvek: cannot write folder: "},
      {"pictures onto a file", {"--pictures", "plain.txt"}, 73, "torvek: "},
      {"pictures into a full folder",
       {"--pictures", "full"},
       73,
       "torvek: the --pictures folder full is not empty"},
      {"a good csv taken back",
       {"--csv", "good.csv", "--pictures", "full"},
       73,
       "torvek: the --pictures folder full is not empty"},
      {"record over the key script",
       {"--record", "./keys.txt"},
       64,
       "torvek: --keys and --record name the same file"},
      {"csv and record in one file",
       {"--csv", "same", "--record", "same"},
       64,
       "torvek: --csv and --record name the same file"},
  };

  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = directory();
    std::ofstream(dir / "keys.txt") << threeDisplays("2");
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "full");
    std::ofstream(dir / "full" / "picture.png") << "x";
    std::ofstream(dir / "plain.txt") << "x";
    std::vector<std::string> arguments = {"--headless", "--keys", "keys.txt", "--snapshots",
                                          "snapshots"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun r = runArguments(dir, arguments);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.stderrText.starts_with(c.message)) << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    // Nothing ran and nothing is left behind.
    EXPECT_FALSE(fs::exists(dir / "snapshots"));
    EXPECT_FALSE(fs::exists(dir / "good.csv"));
    EXPECT_FALSE(fs::exists(dir / "same"));
    EXPECT_EQ(readFile(dir / "keys.txt"), threeDisplays("2"));
  }
}

}  // namespace
}  // namespace torvek::testing
