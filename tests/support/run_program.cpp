// Running the real torvek binary for the end-to-end tests.
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

// Builds a child process from a Process description, waits for it and gathers what it left behind
// into a Run or CapturedRun. Control goes from the run functions to startProcess, which turns the
// description into an argument list, an environment and spawn file actions, and then to
// waitForExit. Output is read from files in the run's directory once the child has ended, so the
// child cannot block on a full pipe while this process waits. A child that cannot start leaves the
// status at -1.
extern char** environ;

namespace torvek::testing {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path freshDirectory(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("torvek-e2e-" + std::to_string(::getpid()) + "-" + name);
  // A directory left under the same process id and name is emptied first, so old snapshots cannot
  // mix with new ones.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Run::transcript() const {
  return readFile(directory / "transcript.txt");
}

fs::path Run::snapshotPng(std::size_t index) const {
  char name[32];
  // Pads the index to four digits: 7 becomes 0007.png.
  std::snprintf(name, sizeof name, "%04zu.png", index);
  return directory / "snapshots" / name;
}

int exitStatusOf(int waitStatus) {
  // An exit with 3 gives 3; death by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

int waitForExit(pid_t pid) {
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0) {
    // A wait interrupted by a signal is repeated; other failures, such as no such child, give -1.
    if (errno != EINTR) return -1;
  }
  return exitStatusOf(waitStatus);
}

pid_t startProcess(const Process& process) {
  std::vector<std::string> argv = process.argv, environment = process.set;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    bool dropped = false;
    // An inherited variable is dropped when its whole name is in `unset` or is given by `set`, so
    // the child never sees an old value beside the new one: with TERM=dumb in `set`, an inherited
    // TERM=xterm is left out.
    for (const std::string& unset : process.unset) dropped = dropped || name == unset;
    for (const std::string& set : process.set) {
      dropped = dropped || name == std::string_view(set).substr(0, set.find('='));
    }
    if (!dropped) environment.emplace_back(variable);
  }
  // The pointers lead into the strings themselves, so argv and environment must stay unchanged
  // until the spawn. The closing null marks the end of each list.
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& text : strings) p.push_back(text.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argPointers = pointers(argv), envPointers = pointers(environment);
  if (argv.empty()) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // For each standard stream closing wins over a descriptor, and a descriptor over a file name;
  // with none of them the stream is inherited.
  if (process.closeIn) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else if (process.inFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, process.inFd, 0);
  } else if (!process.in.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, process.in.c_str(), O_RDONLY, 0);
  }
  if (process.closeOut) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else if (process.outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, process.outFd, 1);
  } else if (!process.out.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, process.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  if (process.closeErr) {
    posix_spawn_file_actions_addclose(&actions, 2);
  } else if (process.errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, process.errFd, 2);
  } else if (!process.err.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, process.err.c_str(),
                                     O_WRONLY | O_CREAT | (process.appendErr ? O_APPEND : O_TRUNC),
                                     0644);
  }
  if (process.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, process.fd3, 3);
  // Actions run in the order they were added. With the directory change last, relative file names
  // above still resolve against this process's own directory.
  if (!process.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, process.directory.c_str());
  }
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argPointers.data(),
                                   envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

namespace {

Run runArgv(const fs::path& directory, std::vector<std::string> argv) {
  Run run;
  run.directory = directory;
  Process process;
  process.argv = std::move(argv);
  process.directory = directory;
  const std::string errPath = (directory / "stderr.txt").string();
  process.out.clear();  // the test's own
  process.err = errPath;
  const pid_t pid = startProcess(process);
  if (pid > 0) run.status = waitForExit(pid);
  run.stderrText = readFile(errPath);
  fs::remove(errPath);

  std::vector<fs::path> texts;
  if (fs::exists(directory / "snapshots")) {
    for (const auto& entry : fs::directory_iterator(directory / "snapshots")) {
      if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    }
  }
  // Directory iteration has no set order. Sorting by name matches numeric order only for names of
  // equal width: 0002 precedes 0010, but 10 would precede 2.
  std::sort(texts.begin(), texts.end());
  for (const fs::path& p : texts) run.snapshots.push_back(readFile(p));
  return run;
}

}  // namespace

CapturedRun runCaptured(const fs::path& directory, const std::vector<std::string>& arguments) {
  Process process;
  process.argv = {TORVEK_BINARY};
  process.argv.insert(process.argv.end(), arguments.begin(), arguments.end());
  process.directory = directory;
  process.out = (directory / "stdout.txt").string();
  process.err = (directory / "stderr.txt").string();
  CapturedRun r;
  const pid_t pid = startProcess(process);
  if (pid > 0) r.status = waitForExit(pid);
  r.out = readFile(process.out);
  r.err = readFile(process.err);
  fs::remove(process.out);
  fs::remove(process.err);
  return r;
}

Run runArguments(const fs::path& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {TORVEK_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runArgv(directory, std::move(argv));
}

Run runShell(const fs::path& directory, const std::string& script) {
  // The argument after the script becomes $0, so the extra "sh" is what puts the binary at $1.
  return runArgv(directory, {"/bin/sh", "-c", script, "sh", TORVEK_BINARY});
}

Run runHeadless(const std::string& name, const std::string& keys,
                const std::vector<std::string>& extraArguments) {
  const fs::path dir = freshDirectory(name);
  // The temporary stream closes at the end of this statement, so the keys are on disk before the
  // program starts.
  std::ofstream(dir / "keys.txt", std::ios::binary) << keys;
  std::vector<std::string> arguments = {"--headless",    "--keys",    "keys.txt",
                                        "--snapshots",   "snapshots", "--transcript",
                                        "transcript.txt"};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  return runArguments(dir, arguments);
}

std::vector<std::string> snapshotRows(const std::string& snapshot) {
  std::vector<std::string> rows;
  std::istringstream in(snapshot);
  std::string line;
  // Empty lines stay as empty rows, which keeps row numbers right, and a final newline adds no
  // row: "a \n\nb\n" gives "a", "" and "b".
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

}  // namespace torvek::testing
