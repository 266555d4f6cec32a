// `torvek --linkage FILE`: the file's answers typed into the dialogue give every screen, picture
// and line of the transcript that the same answers typed by hand give; numbers with more digits
// than the dialogue's are rounded to the nearest it takes, told in one line; a file the dialogue
// cannot hold is refused before anything is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/linkage_input.h"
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
  // The run from the file and the run of the answers typed by hand show the same screens.
  void expectSameScreens(const ProgramRun& fromFile, const ProgramRun& byHand) {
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
};

// The fewest digits that read back as the float nearest `value`: what a user types for it.
std::string floatText(double value) {
  const float nearest = static_cast<float>(value);
  char text[32];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(nearest));
    if (std::strtof(text, nullptr) == nearest) return text;
  }
}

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
    expectSameScreens(fromFile, byHand);
    EXPECT_EQ(fromFile.stderrText, "");
  }
}

TEST_F(LinkageDialogueTest, NumbersWithMoreDigitsAreTypedAsTheNearestTheDialogueTakesWithANotice) {
  const std::string pivots = R"("a0": [0, 0], "b0": [4, 0], "b1": [1, 3])";
  struct Case {
    std::string file;
    std::string byHand;  // the nearest 32-bit floats, typed
    const char* notice;  // the line after the file's name
  };
  const std::vector<Case> cases = {
      {R"({"torvek": 1, "linkage": {"a1": [0.123456789, 3], )" + pivots + "}}",
       "\n0,0\n0.12345679,3\n4,0\n1,3\nN\n\n\n10\n",
       ": 1 number rounded to the nearest the dialogue takes (about seven digits); the largest "
       "change: linkage.a1: 0.123456789 to 0.12345679 (by 1e-09)"},
      // The largest change is the one named, not the first; a coupler-driven step is rounded too.
      {R"({"torvek": 1, "linkage": {"a0": [0, 0], "a1": [0.123456789, 3.00000001], "b0": [4, 0],
           "b1": [1, 3], "p1": [1234.56789, 2]}, "motion": {"range": 90,
           "step": 15.000000000000002}})",
       "\n0,0\n0.12345679,3\n4,0\n1,3\nY\n1234.5679,2\n90\n15\n",
       ": 4 numbers rounded to the nearest the dialogue takes (about seven digits); the largest "
       "change: linkage.p1: 1234.56789 to 1234.5679 (by 1e-05)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    const fs::path file = linkageFile(c.file);
    const ProgramRun fromFile = run(kRest, {"--linkage", file.string()});
    expectSameScreens(fromFile, run(c.byHand + kRest));
    EXPECT_EQ(fromFile.stderrText, "torvek: " + file.string() + c.notice + "\n");
  }
}

// The designs `torvek synthesise --save-dir` writes hold doubles; each opens in the dialogue with
// its numbers the nearest floats, and the notice names the number that moved most.
TEST_F(LinkageDialogueTest, ASavedDesignOpensWithItsNumbersRoundedAndTheLargestChangeNamed) {
  const fs::path dir = directory();
  const ProgramRun designed =
      runArguments(dir, {"synthesise", "motion", "--pose", "0,0,0", "--pose", "2,1,30", "--pose",
                         "3,3,70", "--keep", "2", "--save-dir", "saved"});
  ASSERT_EQ(designed.status, 0) << designed.stderrText;
  for (const char* name : {"001.json", "002.json"}) {
    SCOPED_TRACE(name);
    const fs::path saved = dir / "saved" / name;
    const reports::LinkageDocument d = reports::readLinkageFile(saved.string());
    // What the dialogue is to be given, worked out here from the nearest floats.
    struct Number {
      const char* field;
      double value;
    };
    const reports::PivotPoints& p = d.points;
    const auto q = d.couplerPoint.value;
    const std::vector<Number> numbers = {{"linkage.a0", p.a0.x}, {"linkage.a0", p.a0.y},
                                         {"linkage.a1", p.a1.x}, {"linkage.a1", p.a1.y},
                                         {"linkage.b0", p.b0.x}, {"linkage.b0", p.b0.y},
                                         {"linkage.b1", p.b1.x}, {"linkage.b1", p.b1.y},
                                         {"linkage.p1", q.x},    {"linkage.p1", q.y}};
    int rounded = 0;
    std::size_t largest = 0;
    double largestChange = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const double change =
          std::fabs(std::strtod(floatText(numbers[i].value).c_str(), nullptr) - numbers[i].value);
      rounded += change != 0;
      if (change > largestChange) largestChange = change, largest = i;
    }
    ASSERT_GT(rounded, 0) << "a design of doubles is expected to need rounding";
    const std::string keys = "{ENTER}{ENTER}" + std::string(kRest);  // the range's defaults
    const ProgramRun fromFile = run(keys, {"--linkage", saved.string()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.stderrText;
    const std::string prefix = "torvek: " + saved.string() + ": " + std::to_string(rounded) +
                               " numbers rounded to the nearest the dialogue takes (about seven "
                               "digits); the largest change: " +
                               numbers[largest].field + ": ";
    EXPECT_EQ(fromFile.stderrText.rfind(prefix, 0), 0u) << fromFile.stderrText;
    EXPECT_EQ(fromFile.stderrText.find('\n'), fromFile.stderrText.size() - 1);

    // The answers shown in the dialogue are the nearest floats of the file's numbers, as few
    // digits as tell them.
    const std::string transcript = fromFile.transcript();
    std::string byHand = "\n";
    std::size_t at = 0, number = 0;
    for (const char* prompt :
         {"A0x,A0y ? ", "A1x,A1y ? ", "B0x,B0y ? ", "B1x,B1y ? ", "Y/N ? ", "P1x,P1y: ? "}) {
      at = transcript.find(prompt, at);
      ASSERT_NE(at, std::string::npos) << prompt << "\n" << transcript;
      at += std::string(prompt).size();
      const std::string answer = transcript.substr(at, transcript.find('\n', at) - at);
      byHand += answer + "\n";
      if (answer == "Y") continue;
      const std::size_t comma = answer.find(',');
      for (const std::string& text : {answer.substr(0, comma), answer.substr(comma + 1)}) {
        ASSERT_LT(number, numbers.size());
        EXPECT_EQ(text, floatText(numbers[number].value)) << numbers[number].field;
        ++number;
      }
    }
    EXPECT_EQ(number, numbers.size());
    expectSameScreens(fromFile, run(byHand + keys));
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
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], "p1": [1e39, 0], )" + pivots + "}}", 64,
       ": linkage.p1: 1e+39 is beyond the dialogue's numbers"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], )" + pivots + R"(}, "motion": {"step": 1e-50}})",
       64, ": motion.step: 1e-50 rounds to 0, which is 10 to the dialogue"},
      {R"({"torvek": 1, "linkage": {"a1": [0, 3], )" + pivots +
           R"(}, "motion": {"range": -1e-46, "step": 5}})",
       64, ": motion.range: -1e-46 rounds to 0, which is 360 to the dialogue"},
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
