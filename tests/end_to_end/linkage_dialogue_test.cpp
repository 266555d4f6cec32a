// `torvek --linkage FILE`: the file's answers typed into the dialogue give every screen, picture
// and line of the transcript that the same answers typed by hand give; a file the dialogue
// cannot hold is refused before anything is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

class LinkageDialogueTest : public EndToEndTest {
 protected:
  fs::path linkageFile(const std::string& text) {
    const fs::path path = directory() / "linkage.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The rest of a session after the range: the table's pauses, the graphics prompt, the key after
// the first position, the continue prompt, then C (the centrode) and Q at the menus.
const char kRest[] = "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}C{ENTER}{ENTER}Q";

TEST_F(LinkageDialogueTest, TheFilesAnswersGiveTheScreensOfTheSameAnswersTypedByHand) {
  struct Case {
    const char* what;
    std::string file;
    std::string byHand;  // the dialogue's answers up to the range, typed
  };
  const std::vector<Case> cases = {
      {"points, coupler point and range",
       R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3],
           "p1": [0.5, 2]}, "motion": {"range": 90, "step": 15}})",
       "\n0,0\n0,3\n4,0\n1,3\nY\n0.5,2\n90\n15\n"},
      {"points alone, a clockwise step",
       R"({"torvek": 1, "linkage": {"a0": [-1.5, 0.25], "a1": [-1.5, 3], "b0": [4, 0],
           "b1": [1, 3]}, "motion": {"step": -20}})",
       "\n-1.5,0.25\n-1.5,3\n4,0\n1,3\nN\n\n\n-20\n"},
      {"lengths with the coupler point in the coupler's frame",
       R"({"torvek": 1, "linkage": {"lengths": {"ground": 4, "crank": 1,
           "coupler": 4.242640687119285, "rocker": 3}, "crank_angle": 0,
           "coupler_point": [2.1213203435596424, 0]}, "motion": {"range": 40, "step": 5}})",
       "\n0,0\n1,0\n4,0\n4,3\nY\n2.5,1.5\n40\n5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = linkageFile(c.file);
    const ProgramRun fromFile = run(kRest, {"--linkage", file.string()});
    const ProgramRun byHand = run(c.byHand + kRest);
    ASSERT_EQ(fromFile.status, 0) << fromFile.stderrText;
    ASSERT_EQ(byHand.status, 0) << byHand.stderrText;
    EXPECT_EQ(fromFile.transcript(), byHand.transcript());
    ASSERT_EQ(fromFile.snapshots.size(), byHand.snapshots.size());
    ASSERT_GT(fromFile.snapshots.size(), 8u);
    for (std::size_t i = 0; i < byHand.snapshots.size(); ++i) {
      EXPECT_EQ(fromFile.snapshots[i], byHand.snapshots[i]) << "snapshot " << i + 1;
      EXPECT_EQ(readFile(fromFile.snapshotPng(i + 1)), readFile(byHand.snapshotPng(i + 1)))
          << "picture " << i + 1;
    }
  }
}

TEST_F(LinkageDialogueTest, AFileTheDialogueCannotHoldIsRefusedBeforeAnythingIsShown) {
  const std::string pivots = R"("a0": [0, 0], "b0": [4, 0], "b1": [1, 3])";
  struct Case {
    std::string file;
    int status;
    const char* message;  // a part of the one line after the file's name
  };
  const std::vector<Case> cases = {
      {R"({"torvek": 1, "linkage": {"a1": [0.123456789, 3], )" + pivots + "}}", 64,
       ": linkage.a1: 0.123456789 has more digits than the dialogue's numbers hold"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], "p1": [1e39, 0], )" + pivots + "}}", 64,
       ": linkage.p1: 1e+39 is beyond the dialogue's numbers"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], )" + pivots +
           R"(}, "motion": {"step": 0.30000000000000004}})",
       64, ": motion.step: 0.3 has more digits"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], )" + pivots + R"(}, "motion": {"range": 0}})", 64,
       ": motion.range: 0 is 360 to the dialogue"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], )" + pivots + "}, \"extra\": 1}", 64,
       ":1: extra: is not a field"},
      {R"({"torvek": 1, "linkage": {"lengths": {"ground": 100, "crank": 40, "coupler": 50,
           "rocker": 80}, "crank_angle": 180}})",
       65, ": ground 100, crank 40, coupler 50 and rocker 80 cannot close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path file = linkageFile(c.file);
    const ProgramRun r = run(kRest, {"--linkage", file.string()});
    EXPECT_EQ(r.status, c.status) << r.stderrText;
    EXPECT_EQ(r.stderrText.rfind("torvek: " + file.string() + c.message, 0), 0u) << r.stderrText;
    EXPECT_EQ(r.stderrText.find('\n'), r.stderrText.size() - 1) << r.stderrText;
    EXPECT_TRUE(r.snapshots.empty());
    EXPECT_FALSE(fs::exists(r.directory / "transcript.txt"));
  }
}

}  // namespace
}  // namespace torvek::testing
