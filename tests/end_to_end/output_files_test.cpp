// The real program's outputs when the machine or the user works against them: a full device, a
// full small file system, a file-size limit, two options naming one file, a snapshot folder
// with an earlier run's files, and a link planted in it. Each ends with one line on stderr and
// the status of its kind, and leaves no file that looks complete and is not.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/end_to_end_fixture.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

std::string keyScriptText() {
  return readFile(fs::path(TORVEK_SOURCE_DIR) / "docs" / "all-positions-vga.keys");
}

bool oneLine(const std::string& text) {
  return text.rfind("torvek: ", 0) == 0 && text.find('\n') == text.size() - 1;
}

// Every snapshot in the folder is whole: 25 or 30 rows of 80 characters, a picture that reads.
::testing::AssertionResult onlyWholeSnapshots(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    if (name.front() == '.') return ::testing::AssertionFailure() << "left behind: " << name;
    if (path.extension() == ".txt") {
      const std::vector<std::string> rows = snapshotRows(readFile(path));
      if (rows.size() != 25 && rows.size() != 30) {
        return ::testing::AssertionFailure() << name << " has " << rows.size() << " rows";
      }
    } else {
      IndexedPicture picture;
      try {
        picture = readIndexedPng(path);
      } catch (...) {
        return ::testing::AssertionFailure() << name << " is not a whole picture";
      }
      if (picture.width != 640) return ::testing::AssertionFailure() << name << " does not read";
    }
  }
  return ::testing::AssertionSuccess();
}

class OutputFailure : public EndToEndTest {};

TEST_F(OutputFailure, AFullDeviceAsTranscriptIs73WithOneLine) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << keyScriptText();
  const ProgramRun r = runArguments(dir, {"--keys", "k.keys", "--transcript", "/dev/full"});
  EXPECT_EQ(r.status, 73);
  EXPECT_EQ(r.stderrText, "torvek: cannot write /dev/full: No space left on device\n");
}

// A 64 kB file system of its own for both outputs; skipped where the machine allows no mount
// (the file-size limit below finds the same fault without one).
TEST_F(OutputFailure, AFullSmallFileSystemIs73AndLeavesWholeFilesAndLines) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << keyScriptText();
  fs::create_directory(dir / "small");
  if (::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  const ProgramRun r = runArguments(
      dir, {"--keys", "k.keys", "--snapshots", "small/S", "--transcript", "small/t.txt"});
  const std::string transcript = readFile(dir / "small" / "t.txt");
  const ::testing::AssertionResult whole = onlyWholeSnapshots(dir / "small" / "S");
  ::umount2((dir / "small").c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 73);
  EXPECT_TRUE(oneLine(r.stderrText)) << r.stderrText;
  EXPECT_NE(r.stderrText.find("No space left on device"), std::string::npos) << r.stderrText;
  EXPECT_TRUE(whole);
  EXPECT_TRUE(transcript.empty() || transcript.back() == '\n');
}

TEST_F(OutputFailure, AFileSizeLimitIs73AndLeavesWholeFilesAndLines) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << keyScriptText();
  // 8 blocks of 512 bytes: a few snapshots fit, the pictures soon do not.
  const ProgramRun r =
      runShell(dir, "ulimit -f 8 && exec \"$1\" --keys k.keys --snapshots S --transcript t.txt");
  EXPECT_EQ(r.status, 73);
  EXPECT_TRUE(oneLine(r.stderrText)) << r.stderrText;
  EXPECT_NE(r.stderrText.find("File too large"), std::string::npos) << r.stderrText;
  EXPECT_TRUE(onlyWholeSnapshots(dir / "S"));
  const std::string transcript = readFile(dir / "t.txt");
  EXPECT_TRUE(transcript.empty() || transcript.back() == '\n');
}

struct SameFileCase {
  const char* name;
  std::vector<std::string> arguments;  // after --keys k.keys
};

void PrintTo(const SameFileCase& c, std::ostream* out) {
  *out << c.name;
}

class SameFile : public EndToEndTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, IsRefusedWith64AndTheKeyScriptIsKept) {
  const fs::path dir = directory();
  const std::string script = keyScriptText();
  std::ofstream(dir / "k.keys") << script;
  fs::create_hard_link(dir / "k.keys", dir / "hard.keys");
  fs::create_symlink("k.keys", dir / "soft.keys");
  std::vector<std::string> arguments = {"--keys", "k.keys"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const ProgramRun r = runArguments(dir, arguments);
  EXPECT_EQ(r.status, 64);
  EXPECT_TRUE(oneLine(r.stderrText)) << r.stderrText;
  EXPECT_EQ(readFile(dir / "k.keys"), script);
  EXPECT_FALSE(fs::exists(dir / "S"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFile,
    ::testing::Values(SameFileCase{"the key script", {"--transcript", "k.keys"}},
                      SameFileCase{"a hard link to it", {"--transcript", "hard.keys"}},
                      SameFileCase{"a symbolic link to it", {"--transcript", "soft.keys"}},
                      SameFileCase{"a snapshot's name",
                                   {"--snapshots", "S", "--transcript", "S/0001.txt"}}));

TEST_F(OutputFailure, AFolderWithAnEarlierRunsSnapshotsIsRefusedAndKept) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << keyScriptText();
  const ProgramRun first = runArguments(dir, {"--keys", "k.keys", "--snapshots", "snapshots"});
  ASSERT_EQ(first.status, 0);
  const std::size_t kept = first.snapshots.size();
  ASSERT_GT(kept, 3u);
  const std::string last = first.lastSnapshot();
  std::ofstream(dir / "short.keys") << "{ESC}";
  const ProgramRun second = runArguments(dir, {"--keys", "short.keys", "--snapshots", "snapshots"});
  EXPECT_EQ(second.status, 73);
  EXPECT_TRUE(oneLine(second.stderrText)) << second.stderrText;
  EXPECT_NE(second.stderrText.find("not empty"), std::string::npos) << second.stderrText;
  EXPECT_EQ(second.snapshots.size(), kept);
  EXPECT_EQ(second.lastSnapshot(), last);
}

TEST_F(OutputFailure, ALinkPlantedInTheFolderTurnsNothing) {
  const fs::path dir = directory();
  std::ofstream(dir / "k.keys") << keyScriptText();
  std::ofstream(dir / "precious") << "must stay\n";
  fs::create_directory(dir / "snapshots");
  // The name the probe of earlier versions used.
  fs::create_symlink(dir / "precious",
                     dir / "snapshots" / (".torvek-probe-" + std::to_string(::getpid() + 1)));
  const ProgramRun r = runArguments(dir, {"--keys", "k.keys", "--snapshots", "snapshots"});
  EXPECT_EQ(r.status, 73);
  EXPECT_EQ(readFile(dir / "precious"), "must stay\n");
  EXPECT_EQ(fs::directory_iterator(dir / "snapshots")
                ->path()
                .filename()
                .string()
                .rfind(".torvek-probe-", 0),
            0u);
}

}  // namespace
}  // namespace torvek::testing
