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

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("torvek-headless-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  HeadlessSurface surface({{characterKey('a'), extendedKey(72)}, "", ""});
  EXPECT_EQ(surface.nextKey(true), characterKey('a'));
  EXPECT_EQ(surface.nextKey(false), extendedKey(72));
  EXPECT_EQ(surface.nextKey(false), std::nullopt);
  try {
    surface.nextKey(true);
    FAIL();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

TEST(HeadlessSurface, SnapshotsAreNumberedTextAndPicture) {
  TempDir dir;
  HeadlessSurface surface({{}, (dir.path / "shots").string(), ""});
  surface.present(smallFrame());
  surface.present(smallFrame());
  const std::string text = slurp(dir.path / "shots" / "0002.txt");
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    if (count == 1)
      EXPECT_EQ(line, "H\u2502" + std::string(78, ' '));
    else
      EXPECT_EQ(line, std::string(80, ' '));
  }
  EXPECT_EQ(count, 25);
  const std::string png = slurp(dir.path / "shots" / "0001.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height in the header: 640 x 400.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 640);
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 400);
  EXPECT_FALSE(fs::exists(dir.path / "shots" / "0003.txt"));
}

TEST(HeadlessSurface, ShowsFramesOnlyWhenItWritesSnapshots) {
  TempDir dir;
  EXPECT_FALSE(HeadlessSurface({{}, "", ""}).showsFrames());
  EXPECT_FALSE(HeadlessSurface({{}, "", (dir.path / "transcript.txt").string()}).showsFrames());
  EXPECT_TRUE(HeadlessSurface({{}, (dir.path / "shots").string(), ""}).showsFrames());
}

TEST(HeadlessSurface, TranscriptIsUtf8WithLineFeeds) {
  TempDir dir;
  const fs::path file = dir.path / "transcript.txt";
  {
    HeadlessSurface surface({{}, "", file.string()});
    surface.transcribe("A\xB3");
    surface.transcribeLineEnd();
    surface.restore();
  }
  EXPECT_EQ(slurp(file), "A\u2502\n");
}

TEST(HeadlessSurface, OutputsThatCannotBeWrittenAreRefusedAtOnce) {
  TempDir dir;
  std::ofstream(dir.path / "plainfile") << "x";
  EXPECT_THROW(HeadlessSurface({{}, (dir.path / "plainfile").string(), ""}), std::runtime_error);
  EXPECT_THROW(HeadlessSurface({{}, (dir.path / "no" / "such" / "dir").string(), ""}),
               std::runtime_error);
  EXPECT_THROW(HeadlessSurface({{}, "", (dir.path / "missing" / "t.txt").string()}),
               std::runtime_error);
  // Checking the directory leaves nothing behind in it.
  HeadlessSurface ok({{}, (dir.path / "fresh").string(), ""});
  EXPECT_TRUE(fs::is_empty(dir.path / "fresh"));
}

}  // namespace
}  // namespace torvek
