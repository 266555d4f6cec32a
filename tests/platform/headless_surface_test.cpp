// The headless surface: keys one at a time, snapshots at each wait, the transcript, and
// outputs that cannot be written.
#include "platform/headless_surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace torvek {
namespace {

namespace fs = std::filesystem;

// Drives a HeadlessSurface with a list of keys and checks what it returns, throws and writes.
// openOutputs turns paths into an Outputs, whose folder and file go to the surface as pointers;
// the Outputs is declared before the surface so that it outlives it. A null pointer switches that
// output off. smallFrame supplies the picture to present, and slurp reads the results back as raw
// bytes from a folder of the test's own.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("torvek-headless-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name holds the process id and the test's name, so tests running side by side do not
    // meet; what an earlier process with the same id left is cleared first.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The size stays at Frame's defaults, which must agree with the 80 x 25 cells here and the 640 x
// 400 picture expected of it.
Frame smallFrame() {
  Frame frame;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
  frame.characters.assign(80 * 25, ' ');
  frame.occupied.assign(80 * 25, 0);
  frame.characters[0] = 'H';
  frame.occupied[0] = 1;
  frame.characters[1] = static_cast<char>(0xB3);  // a box-drawing line
  frame.occupied[1] = 1;
  return frame;
}

TEST(HeadlessSurface, KeysComeOneAtATimeAndTheirEndIsStatus3) {
  HeadlessSurface surface({{characterKey('a'), extendedKey(72)}, nullptr, nullptr});
  EXPECT_EQ(surface.nextKey(true), characterKey('a'));
  EXPECT_EQ(surface.nextKey(false), extendedKey(72));
  // An exhausted script is an empty answer when the caller does not wait; only the waiting call
  // below ends the program.
  EXPECT_EQ(surface.nextKey(false), std::nullopt);
  try {
    surface.nextKey(true);
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

// The outputs of a plan with snapshots in `shots` and/or a transcript in `transcript`.
Outputs openOutputs(const fs::path& shots, const fs::path& transcript) {
  OutputPlan plan;
  if (!shots.empty()) plan.outputs.push_back({"--snapshots", shots.string(), OutputKind::Folder});
  if (!transcript.empty()) plan.outputs.push_back({"--transcript", transcript.string()});
  return Outputs::open(plan);
}

TEST(HeadlessSurface, SnapshotsAreNumberedTextAndPicture) {
  TempDir dir;
  Outputs outputs = openOutputs(dir.path / "shots", {});
  HeadlessSurface surface({{}, outputs.folder("--snapshots"), nullptr});
  surface.present(smallFrame());
  // The same frame again still gives a second pair of files: numbers count the calls, not the
  // changes.
  surface.present(smallFrame());
  const std::string text = slurp(dir.path / "shots" / "0002.txt");
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // H, one box character and 78 blanks make 80 columns, so trailing blanks are kept.
    if (count == 1)
      EXPECT_EQ(line, "H\u2502" + std::string(78, ' '));
    else
      EXPECT_EQ(line, std::string(80, ' '));
  }
  EXPECT_EQ(count, 25);
  const std::string png = slurp(dir.path / "shots" / "0001.png");
  // A PNG has 8 signature bytes, then 4 of length and 4 of type, so the width is at bytes 16 to 19
  // and the height at 20 to 23, high byte first. The low two bytes suffice: 640 is 2 * 256 + 128.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height in the header: 640 x 400.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 640);
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 400);
  EXPECT_FALSE(fs::exists(dir.path / "shots" / "0003.txt"));
  // Only the finished files, none of the hidden names they were written under.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path / "shots")) ++files;
  EXPECT_EQ(files, 4u);
}

TEST(HeadlessSurface, ShowsFramesOnlyWhenItWritesSnapshots) {
  TempDir dir;
  Outputs outputs = openOutputs(dir.path / "shots", dir.path / "transcript.txt");
  EXPECT_FALSE(HeadlessSurface({{}, nullptr, nullptr}).showsFrames());
  EXPECT_FALSE(HeadlessSurface({{}, nullptr, outputs.file("--transcript")}).showsFrames());
  EXPECT_TRUE(HeadlessSurface({{}, outputs.folder("--snapshots"), nullptr}).showsFrames());
}

TEST(HeadlessSurface, TranscriptIsUtf8WithLineFeeds) {
  TempDir dir;
  const fs::path file = dir.path / "transcript.txt";
  Outputs outputs = openOutputs({}, file);
  HeadlessSurface surface({{characterKey('a')}, nullptr, outputs.file("--transcript")});
  surface.transcribe("A\xB3");
  surface.transcribeLineEnd();
  surface.transcribe("prompt ");
  // Everything so far is in the file at a key wait, the line being typed too.
  surface.nextKey(true);
  EXPECT_EQ(slurp(file), "A\u2502\nprompt ");
  surface.transcribe("x");
  // The x came after the last key wait, so it is the close that must bring it to the file.
  outputs.close();
  EXPECT_EQ(slurp(file), "A\u2502\nprompt x");
}

}  // namespace
}  // namespace torvek
