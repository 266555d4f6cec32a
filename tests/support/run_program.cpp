// Running the real torvek binary for the end-to-end tests.
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

extern char** environ;

namespace torvek::testing {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path freshDirectory(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("torvek-e2e-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Run::transcript() const {
  return readFile(directory / "transcript.txt");
}

fs::path Run::snapshotPng(std::size_t index) const {
  char name[32];
  std::snprintf(name, sizeof name, "%04zu.png", index);
  return directory / "snapshots" / name;
}

namespace {

Run runArgv(const fs::path& directory, std::vector<std::string> argv) {
  Run run;
  run.directory = directory;
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const std::string errPath = (directory / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.stderrText = readFile(errPath);
  fs::remove(errPath);

  std::vector<fs::path> texts;
  if (fs::exists(directory / "snapshots")) {
    for (const auto& entry : fs::directory_iterator(directory / "snapshots")) {
      if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    }
  }
  std::sort(texts.begin(), texts.end());
  for (const fs::path& p : texts) run.snapshots.push_back(readFile(p));
  return run;
}

}  // namespace

Run runArguments(const fs::path& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {TORVEK_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runArgv(directory, std::move(argv));
}

Run runShell(const fs::path& directory, const std::string& script) {
  return runArgv(directory, {"/bin/sh", "-c", script, "sh", TORVEK_BINARY});
}

Run runHeadless(const std::string& name, const std::string& keys,
                const std::vector<std::string>& extraArguments) {
  const fs::path dir = freshDirectory(name);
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
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

}  // namespace torvek::testing
