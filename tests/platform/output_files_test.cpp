// Output files and folders: two names for one file refused before anything is written, the
// folder rules, the probe that no planted link can turn, and writes that fail (a full device, a
// full small file system) leaving only whole lines and whole files.
#include "platform/output_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace torvek {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged, so comparisons are exact. A path that can't be opened gives an empty
// string, the same as an empty file, so tests that care about existence check it separately.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names are relative to root and include folders and hidden entries. A link to a folder is listed
// but not entered, which is the iterator's default. As a set, two listings compare equal whatever
// order the directory is read in.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

// A fresh directory, made the working directory while the test runs (the plans use relative
// names as a user types them).
class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterized test contains a slash before its index, which would turn the
    // directory name into a nested path, so anything but letters and digits becomes an underscore.
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    // The process id and the test name together keep test processes running at the same time out
    // of each other's directories.
    root_ =
        fs::temp_directory_path() / ("torvek-outputs-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Has to be read before the change of directory below, since TearDown returns to it.
    previous_ = fs::current_path();
    fs::current_path(root_);
    // The one input that plan() names. The temporary stream closes at the end of the statement, so
    // the content is on disk before the test body starts.
    std::ofstream("k.keys") << "the key script\n";
  }
  void TearDown() override {
    // Leave the directory before deleting it: otherwise the process would stand in a removed
    // directory and the next SetUp could not read its current path.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  fs::path root_;
  fs::path previous_;
};

// Each plan carries k.keys as an input, so an output that reaches the same file by another
// spelling or link collides with it without the test having to say so.
OutputPlan plan(std::vector<OutputRequest> outputs) {
  OutputPlan p;
  p.inputs.push_back({"--keys", "k.keys"});
  p.outputs = std::move(outputs);
  return p;
}

OutputRequest transcript(const std::string& path) {
  return {"--transcript", path, OutputKind::File};
}
OutputRequest snapshots(const std::string& path) {
  return {"--snapshots", path, OutputKind::Folder};
}

// Gives the status of the refusal, or 0 if the plan was accepted, in which case message is left as
// it was. The opened Outputs is a temporary that is destroyed at once. Exceptions other than
// OutputError pass through and fail the test.
int refusal(const OutputPlan& p, std::string* message = nullptr) {
  try {
    Outputs::open(p);
  } catch (const OutputError& e) {
    if (message) *message = e.message;
    return e.status;
  }
  return 0;
}

struct SameFileCase {
  const char* name;
  const char* setup;  // shell-free preparation, see prepare()
  // The order matters: the test expects the message to name the option of the last request.
  std::vector<OutputRequest> outputs;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const SameFileCase& c, std::ostream* out) {
  *out << c.name;
}

// Runs in the fixture's fresh directory, so the relative names land there. An empty setup matches
// no branch and leaves just k.keys. In the dangling case t.txt does not exist yet, so the two
// outputs would become one file only once either was created.
void prepare(const std::string& setup) {
  if (setup == "hardlink") fs::create_hard_link("k.keys", "other-name");
  if (setup == "symlink") fs::create_symlink("k.keys", "other-name");
  if (setup == "dangling") fs::create_symlink("t.txt", "other-name");
  if (setup == "empty folder") fs::create_directory("S");
  if (setup == "folder link") {
    fs::create_directory("S");
    fs::create_directory_symlink("S", "S-link");
  }
}

class SameFile : public OutputFiles, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, IsRefusedWith64BeforeAnythingIsWritten) {
  const SameFileCase& c = GetParam();
  prepare(c.setup);
  // Taken after prepare(), so the links and folders the case itself needs do not count as
  // something the refused run created.
  const std::set<std::string> before = listing(root_);
  std::string message;
  EXPECT_EQ(refusal(plan(c.outputs), &message), 64);
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_NE(message.find(c.outputs.back().option), std::string::npos) << message;
  EXPECT_EQ(slurp("k.keys"), "the key script\n");
  EXPECT_EQ(listing(root_), before);  // nothing created, not even the snapshot folder
}

// Several cases can't be settled by comparing existing files. In "./S/../k.keys" no folder S
// exists, so the system could not even resolve that path, yet the refusal must still be 64 and not
// a failure to open.
INSTANTIATE_TEST_SUITE_P(
    Names, SameFile,
    ::testing::Values(
        SameFileCase{"the key script itself", "", {transcript("k.keys")}},
        SameFileCase{"the key script spelled otherwise", "", {transcript("./S/../k.keys")}},
        SameFileCase{"a hard link to the key script", "hardlink", {transcript("other-name")}},
        SameFileCase{"a symbolic link to the key script", "symlink", {transcript("other-name")}},
        SameFileCase{"two outputs, one through a link to nowhere",
                     "dangling",
                     {{"--csv", "t.txt", OutputKind::File}, transcript("other-name")}},
        SameFileCase{"a file in a snapshot folder yet to be made",
                     "",
                     {snapshots("S"), transcript("S/0001.txt")}},
        SameFileCase{"a file in an empty snapshot folder",
                     "empty folder",
                     {snapshots("S"), transcript("S/0001.txt")}},
        SameFileCase{"a file in the folder through a link to it",
                     "folder link",
                     {snapshots("S"), transcript("S-link/t.txt")}},
        SameFileCase{
            "the snapshot folder as the transcript", "", {snapshots("S"), transcript("./S")}},
        SameFileCase{"a folder inside the other",
                     "",
                     {snapshots("S"), {"--pictures", "S/p", OutputKind::Folder}}}));

TEST_F(OutputFiles, DistinctNamesAndOneDeviceTwiceAreAccepted) {
  // This second name for the key script is not in the plan, so a link count of 2 on an input must
  // not be enough for a refusal.
  fs::create_hard_link("k.keys", "linked.keys");
  Outputs outputs = Outputs::open(plan({snapshots("S"),
                                        transcript("t.txt"),
                                        {"--csv", "/dev/null", OutputKind::File},
                                        {"--record", "/dev/null", OutputKind::File}}));
  // The lookups go by option and kind: an option of the other kind, or one not in the plan, gives
  // a null pointer.
  EXPECT_NE(outputs.folder("--snapshots"), nullptr);
  EXPECT_NE(outputs.file("--transcript"), nullptr);
  EXPECT_EQ(outputs.file("--snapshots"), nullptr);
  EXPECT_EQ(outputs.folder("--pictures"), nullptr);
  EXPECT_TRUE(fs::is_directory("S"));
  EXPECT_TRUE(fs::is_empty("S"));  // the probe is gone again
}

struct FolderCase {
  const char* name;
  std::vector<std::string> oldFiles;  // in S before the run; empty: S is a plain file
  bool plainFile;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
  *out << c.name;
}

class UnusableFolder : public OutputFiles, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UnusableFolder, IsRefusedWith73AndNothingInItIsTouched) {
  const FolderCase& c = GetParam();
  if (c.plainFile) {
    std::ofstream("S") << "a plain file\n";
  } else {
    fs::create_directory("S");
    for (const std::string& name : c.oldFiles) std::ofstream("S/" + name) << "old " << name;
  }
  std::ofstream("t.txt") << "an older transcript\n";
  // The first old file stands for the folder's content. front() is evaluated only when S is a
  // folder, and those cases list at least one file; on the empty list of the plain-file case it
  // would be undefined.
  const auto stamp = fs::last_write_time(c.plainFile ? "S" : "S/" + c.oldFiles.front());
  std::string message;
  EXPECT_EQ(refusal(plan({snapshots("S"), transcript("t.txt")}), &message), 73);
  EXPECT_NE(message.find("S"), std::string::npos);
  if (c.plainFile) {
    EXPECT_EQ(slurp("S"), "a plain file\n");
  } else {
    for (const std::string& name : c.oldFiles) EXPECT_EQ(slurp("S/" + name), "old " + name);
    // The same number of entries as before shows that no probe file was left behind.
    EXPECT_EQ(listing("S").size(), c.oldFiles.size());
  }
  EXPECT_EQ(fs::last_write_time(c.plainFile ? "S" : "S/" + c.oldFiles.front()), stamp);
  EXPECT_EQ(slurp("t.txt"), "an older transcript\n");  // not truncated by a refused run
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableFolder,
    ::testing::Values(FolderCase{"old snapshots", {"0001.txt", "0001.png", "0030.txt"}, false},
                      FolderCase{"one hidden file", {".keep"}, false},
                      FolderCase{"a plain file", {}, true}));

// The folder "missing" does not exist, so the third output fails after two usable ones. S, which
// was not there before, must be gone again, while t.txt, which was, must keep its content.
TEST_F(OutputFiles, AFailureLaterRemovesWhatWasCreatedAndKeepsOldFiles) {
  std::ofstream("t.txt") << "an older transcript\n";
  EXPECT_EQ(
      refusal(plan(
          {snapshots("S"), transcript("t.txt"), {"--csv", "missing/table.csv", OutputKind::File}})),
      73);
  EXPECT_FALSE(fs::exists("S"));
  EXPECT_EQ(slurp("t.txt"), "an older transcript\n");
}

TEST_F(OutputFiles, TheProbeFollowsNoPlantedLinkAndLeavesNothing) {
  fs::create_directory("D");
  std::ofstream("precious") << "must stay\n";
  const std::string probe = "D/.torvek-probe-" + std::to_string(::getpid());
  // The target is absolute because a relative one would be looked up from D, where there is no
  // such file, and the link would then lead nowhere.
  fs::create_symlink(fs::absolute("precious"), probe);
  const int fd = ::open("D", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // The folder still counts as writable (0) although the name is taken. The checks below show that
  // neither the link nor its target was changed.
  EXPECT_EQ(folderTakesFiles(fd), 0);
  ::close(fd);
  EXPECT_EQ(slurp("precious"), "must stay\n");
  EXPECT_TRUE(fs::is_symlink(probe));
  EXPECT_EQ(listing("D").size(), 1u);
}

TEST_F(OutputFiles, AFullDeviceIsOneLineWith73) {
  Outputs outputs = Outputs::open(plan({transcript("/dev/full")}));
  OutputFile* file = outputs.file("--transcript");
  // Outside the try block on purpose: /dev/full can be opened and fails when written to, and a
  // short line stays in the buffer, so the error must appear at the flush and not here.
  file->write("a line\n");
  try {
    file->flush();
    FAIL() << "a write to /dev/full went through";
  } catch (const OutputError& e) {
    EXPECT_EQ(e.status, 73);
    EXPECT_EQ(e.message, "cannot write /dev/full: No space left on device");
  }
  // The failure has been reported once, so neither this write nor the close may throw again.
  file->write("after the failure, nothing more is tried\n");
  EXPECT_NO_THROW(outputs.close());
}

TEST_F(OutputFiles, TheCloseIsCheckedToo) {
  Outputs outputs = Outputs::open(plan({transcript("/dev/full")}));
  // Without a flush the line is still buffered, so the close has to do the real write and report
  // its error.
  outputs.file("--transcript")->write("kept until the close\n");
  EXPECT_THROW(outputs.close(), OutputError);
}

// A 64 kB file system of its own, where the machine lets the tests mount one.
class SmallFileSystem : public OutputFiles {
 protected:
  void SetUp() override {
    OutputFiles::SetUp();
    fs::create_directory("small");
    // Mounting normally needs privileges. A skip in SetUp leaves out the test body, but TearDown
    // still runs, which is why mounted_ records whether there is anything to unmount.
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    // Must come before the base TearDown, since a directory that is a mount point can't be
    // removed. MNT_DETACH takes it out of the tree even if something in it is still open.
    if (mounted_) ::umount2((root_ / "small").c_str(), MNT_DETACH);
    OutputFiles::TearDown();
  }
  bool mounted_ = false;
};

TEST_F(SmallFileSystem, AFullOneLeavesWholeLinesAndWholeFilesOnly) {
  Outputs outputs = Outputs::open(plan({snapshots("small/S"), transcript("small/t.txt")}));
  OutputFile* file = outputs.file("--transcript");
  OutputFolder* folder = outputs.folder("--snapshots");
  const std::string row = std::string(79, 'x') + "\n";
  std::string written;
  int failures = 0;
  // The 2000 is just a ceiling. A row is 80 bytes and every 50th adds a 9000-byte file, so by i =
  // 250 the sizes reach 6 * 9000 + 251 * 80 = 74080 bytes, more than the 65536 there are. The loop
  // ends at the first failure.
  for (int i = 0; i < 2000 && failures == 0; ++i) {
    try {
      file->write(row.substr(0, 40));  // half a line, then its end
      file->write(row.substr(40));
      // Reached only when both halves were accepted, so written holds whole rows and can serve as
      // the reference for what was kept.
      written += row;
      if (i % 50 == 0) folder->writeWhole(std::to_string(i) + ".txt", std::string(9000, 'p'));
      if (i % 7 == 0) file->flush();
    } catch (const OutputError& e) {
      ++failures;
      EXPECT_EQ(e.status, 73);
      EXPECT_NE(e.message.find("No space left on device"), std::string::npos) << e.message;
    }
  }
  EXPECT_EQ(failures, 1);
  outputs.flushWholeLines();
  EXPECT_NO_THROW(outputs.close());
  const std::string kept = slurp("small/t.txt");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), '\n');
  // The file must be a prefix of the accepted rows: rows may be missing at the end, but none may
  // be changed, and a longer file would compare unequal too.
  EXPECT_EQ(written.compare(0, kept.size(), kept), 0);
  for (const std::string& name : listing("small/S")) {
    EXPECT_NE(name.front(), '.') << "a partial file was left: " << name;
    EXPECT_EQ(fs::file_size("small/S/" + name), 9000u) << name;
  }
}

// A whole file (a plot) replaces the file there only when it is complete: until its close the
// old one stays, a run that is abandoned leaves the old one and no hidden file, and a link to
// the file stays a link.
TEST_F(OutputFiles, AWholeFileIsReplacedOnlyAtItsClose) {
  // The old text is longer than the new, so writing over it in place without truncating would
  // leave a visible tail.
  std::ofstream("plot.svg") << "the old plot, longer than the new one\n";
  fs::create_symlink("plot.svg", "link.svg");
  for (const char* name : {"plot.svg", "link.svg"}) {
    Outputs outputs = Outputs::open(plan({{"--plot", name, OutputKind::WholeFile}}));
    outputs.file("--plot")->write("<svg/>\n");
    outputs.file("--plot")->flush();
    EXPECT_EQ(slurp("plot.svg"), "the old plot, longer than the new one\n");
    outputs.close();
    EXPECT_EQ(slurp("plot.svg"), "<svg/>\n");
    EXPECT_TRUE(fs::is_symlink("link.svg"));
    // Puts the old content back for the pass through the link and for the abandoned run after the
    // loop.
    std::ofstream("plot.svg") << "the old plot, longer than the new one\n";
  }
  Outputs abandoned = Outputs::open(plan({{"--plot", "plot.svg", OutputKind::WholeFile}}));
  abandoned.file("--plot")->write("<svg");
  abandoned.flushWholeLines();
  EXPECT_EQ(slurp("plot.svg"), "the old plot, longer than the new one\n");
  std::set<std::string> names;
  // The abandoned outputs are still alive here, so the unfinished plot must have no name in the
  // folder even before they are destroyed. The iterator lists hidden files as well.
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"k.keys", "link.svg", "plot.svg"}));
}

// A whole file written over one already there keeps that file's mode, not the one a new file
// would get.
TEST_F(OutputFiles, AWholeFileReplacedKeepsTheOldFilesMode) {
  // Under the common umask 022 a new file gets 0644, which is none of these three, so a
  // replacement that took the default mode would be noticed.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0600), fs::perms(0664)}) {
    std::ofstream("plot.svg") << "the old plot\n";
    fs::permissions("plot.svg", mode);
    Outputs outputs = Outputs::open(plan({{"--plot", "plot.svg", OutputKind::WholeFile}}));
    outputs.file("--plot")->write("<svg/>\n");
    outputs.close();
    EXPECT_EQ(slurp("plot.svg"), "<svg/>\n");
    EXPECT_EQ(static_cast<int>(fs::status("plot.svg").permissions() & fs::perms::mask),
              static_cast<int>(mode));
  }
}

// Standard output is an output like the others: compared with them by what it is, written
// where the caller sent it.
TEST_F(OutputFiles, StandardOutputIsComparedAndWritten) {
  // Keeps the real standard output reachable, because descriptor 1 is redirected below and then
  // closed by the outputs.
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open("rows.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  std::string message;
  // The result is stored and checked only after descriptor 1 is restored, since GoogleTest prints
  // failures to standard output and they would end up in rows.csv.
  const int refused = refusal(plan({{"standard output", "-", OutputKind::File},
                                    {"--facts", "./rows.csv", OutputKind::File}}),
                              &message);
  int written = -1;
  {
    // Opening again after the refusal also shows that the refused plan left descriptor 1 usable.
    Outputs outputs = Outputs::open(plan({{"standard output", "-", OutputKind::File}}));
    outputs.file("standard output")->write("a,b\n");
    outputs.close();  // closes descriptor 1 as the program's end would
    written = 0;
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(refused, 64);
  EXPECT_NE(message.find("standard output"), std::string::npos) << message;
  EXPECT_EQ(written, 0);
  EXPECT_EQ(slurp("rows.csv"), "a,b\n");
}

}  // namespace
}  // namespace torvek
