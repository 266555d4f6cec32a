// Every allocation, write, close, rename, fflush and ftruncate of a session made to fail in
// turn (tests/fault_injection: a library preloaded into the real program). A session with every
// output on is run once to count its calls; then it is run again for each chosen call of each
// kind, failing that call alone. Every run must end with the status of its failure and its
// message (the interactive program's fatal stop on its screen, so in the transcript, or one
// line on stderr), leave every text file equal to the full run's or cut at a line end, every
// picture whole or absent, nothing under a hidden name, and never end with status 0 and a file
// that differs from the full run's.
//
// The normal suite runs a fixed sample: every call of a kind with at most kSampleSize calls,
// and kSampleSize calls spread evenly from the first to the last of a kind with more.
// TORVEK_FAULT_ALL=1 runs every call (the fault-injection-all target does).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"
#include "support/sanitizers.h"

extern char** environ;

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

constexpr long kSampleSize = 120;
constexpr int kParallelRuns = 3;
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

enum class FileKind {
  Stream,  // written through the run: whole lines, a prefix of the full run's
  Whole,   // a picture or a snapshot: the full run's, or absent (or whole, after a fatal stop)
};

struct Session {
  std::string name;
  std::vector<std::string> arguments;  // after the program's path
  std::string messagePrefix;           // of the one line on stderr
  std::set<std::string> streams;       // the files written through the run, relative
};

struct Outcome {
  int status = -1;
  std::string err;
};

std::string faultLibrary() {
  return TORVEK_FAULT_LIBRARY;
}

// Starts the program in `dir` with the fault (empty: none) and the count file (empty: none).
pid_t start(const fs::path& dir, const Session& session, const std::string& fault,
            const std::string& countFile) {
  std::vector<std::string> argv = {TORVEK_BINARY};
  argv.insert(argv.end(), session.arguments.begin(), session.arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("TORVEK_FAULT", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("LD_PRELOAD=" + faultLibrary());
  if (!fault.empty()) env.push_back("TORVEK_FAULT=" + fault);
  if (!countFile.empty()) env.push_back("TORVEK_FAULT_COUNT=" + countFile);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = (dir / "stdout.out").string(), err = (dir / "stderr.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int statusOf(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// The files of a run's folder, relative, without the run's own stdout and stderr.
std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_directory()) continue;
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name != "stdout.out" && name != "stderr.out" && name != "counts") names.insert(name);
  }
  return names;
}

bool toolSays(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool wholePicture(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".png") return toolSays("pngcheck -q '" + file.string() + "'");
  if (ext == ".svg") return toolSays("xmllint --noout '" + file.string() + "'");
  const std::string text = readFile(file);
  return text.empty() || text.back() == '\n';  // a text snapshot: whole lines
}

std::string cutAtLineEnd(const std::string& text, std::size_t size) {
  const std::size_t end = text.rfind('\n', size == 0 ? 0 : size - 1);
  return size == 0 || end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::size_t commonPrefix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// What is wrong with a run that failed `kind`, against the full run: empty when nothing.
std::string problems(const Session& session, const std::string& kind, const Outcome& run,
                     const fs::path& dir, const fs::path& full, const std::string& fullErr) {
  std::ostringstream wrong;
  const bool memory = kind == "malloc";
  const std::set<std::string> files = filesIn(dir);
  const std::set<std::string> fullFiles = filesIn(full);
  const std::string err = run.err;
  const bool oneLine =
      !err.empty() && err.find('\n') == err.size() - 1 && err.rfind(session.messagePrefix, 0) == 0;
  bool fatalStopShown = false;
  if (session.streams.count("transcript.txt") && files.count("transcript.txt")) {
    fatalStopShown =
        readFile(dir / "transcript.txt").find("\nOut of memory in module TORVEK   at address ") !=
        std::string::npos;
  }
  if (run.status == 0) {
    if (err != fullErr) wrong << "status 0 with stderr \"" << err << "\"; ";
    if (files != fullFiles) wrong << "status 0 without the full run's set of files; ";
  } else if (memory && run.status == 1) {
    const bool told =
        err == session.messagePrefix + "Out of memory\n" || (err.empty() && fatalStopShown);
    if (!told) wrong << "status 1 without \"Out of memory\" (stderr \"" << err << "\"); ";
  } else if (!memory && run.status == 73) {
    if (!oneLine || err.find("cannot ") == std::string::npos) {
      wrong << "status 73 without one line on stderr (\"" << err << "\"); ";
    }
  } else {
    wrong << "status " << run.status << " (stderr \"" << err << "\"); ";
  }
  for (const std::string& name : files) {
    const fs::path file = dir / name;
    if (fs::path(name).filename().string().front() == '.') {
      wrong << name << " left behind under a hidden name; ";
      continue;
    }
    const std::string text = readFile(file);
    const bool known = fullFiles.count(name) > 0;
    const std::string fullText = known ? readFile(full / name) : std::string();
    if (known && text == fullText) continue;
    if (run.status == 0) {
      wrong << name << " differs from the full run's with status 0; ";
      continue;
    }
    if (session.streams.count(name)) {
      // A recorded key script ends with the last key read, at a line end or not, as the full
      // run's does; a run that ended in its fatal stop ended as orderly.
      const bool endsAnywhere =
          memory && fatalStopShown && !fullText.empty() && fullText.back() != '\n';
      if (!text.empty() && text.back() != '\n' && !endsAnywhere) {
        wrong << name << " ends inside a line; ";
      }
      if (name == "transcript.txt" && memory && fatalStopShown) {
        // The fatal stop follows the lines shown before it.
        const std::string before = cutAtLineEnd(text, commonPrefix(text, fullText));
        if (text.substr(before.size()).find("Out of memory") == std::string::npos) {
          wrong << name << " is neither the full run's start nor the fatal stop after it; ";
        }
      } else if (fullText.compare(0, text.size(), text) != 0) {
        wrong << name << " is not the start of the full run's; ";
      }
    } else if (!memory || !wholePicture(file)) {
      wrong << name << (known ? " differs from the full run's" : " is not in the full run")
            << (memory ? " and is not whole" : "") << "; ";
    }
  }
  return wrong.str();
}

std::map<std::string, long> readCounts(const fs::path& file) {
  std::map<std::string, long> counts;
  std::istringstream in(readFile(file));
  std::string kind;
  long n = 0;
  while (in >> kind >> n) counts[kind] = n;
  return counts;
}

std::vector<long> chosenCalls(long count, bool all) {
  std::vector<long> calls;
  if (all || count <= kSampleSize) {
    for (long n = 1; n <= count; ++n) calls.push_back(n);
    return calls;
  }
  for (long i = 0; i < kSampleSize; ++i) {
    const long n = 1 + (i * (count - 1) + (kSampleSize - 1) / 2) / (kSampleSize - 1);
    if (calls.empty() || calls.back() != n) calls.push_back(n);
  }
  return calls;
}

struct Fault {
  std::string kind, setting;
};

void prepare(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(TORVEK_SOURCE_DIR) / "docs/manual/chebyshev.keys", dir / "k.keys");
}

void runEveryFault(const Session& session) {
  const fs::path root = freshDirectory("faults-" + session.name);
  const fs::path full = root / "full";
  prepare(full);
  const pid_t pid = start(full, session, "", (full / "counts").string());
  ASSERT_GT(pid, 0);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_EQ(statusOf(wstatus), 0) << readFile(full / "stderr.out");
  const std::string fullErr = readFile(full / "stderr.out");
  const std::map<std::string, long> counts = readCounts(full / "counts");
  fs::remove(full / "counts");
  ASSERT_GT(counts.at("malloc"), 0) << "the fault library counted nothing";

  const bool all = std::getenv("TORVEK_FAULT_ALL") != nullptr;
  std::vector<Fault> faults;
  for (const auto& [kind, count] : counts) {
    for (const long n : chosenCalls(count, all)) {
      const std::string at = kind + ":" + std::to_string(n);
      faults.push_back({kind, at + (kind == "close" ? ":eio" : "")});
      if (kind == "write") faults.push_back({kind, at + ":short"});
    }
  }
  std::cout << session.name << ": calls";
  for (const auto& [kind, count] : counts) std::cout << " " << kind << " " << count;
  std::cout << "; " << faults.size() << " runs" << (all ? " (every call)" : " (sample)") << "\n";

  struct Running {
    pid_t pid;
    std::size_t fault;
    fs::path dir;
    std::chrono::steady_clock::time_point started;
  };
  std::vector<Running> running;
  std::size_t next = 0, failures = 0;
  std::map<int, int> statuses;
  while (next < faults.size() || !running.empty()) {
    while (next < faults.size() && running.size() < kParallelRuns) {
      const fs::path dir = root / ("run" + std::to_string(next));
      prepare(dir);
      const pid_t child = start(dir, session, faults[next].setting, "");
      ASSERT_GT(child, 0);
      running.push_back({child, next, dir, std::chrono::steady_clock::now()});
      ++next;
    }
    bool reaped = false;
    for (std::size_t i = 0; i < running.size(); ++i) {
      Running& r = running[i];
      int ws = 0;
      const pid_t done = waitpid(r.pid, &ws, WNOHANG);
      if (done == 0) {
        if (std::chrono::steady_clock::now() - r.started > kRunTimeLimit) {
          ::kill(r.pid, SIGKILL);
        }
        continue;
      }
      const Fault& fault = faults[r.fault];
      const Outcome outcome{statusOf(ws), readFile(r.dir / "stderr.out")};
      ++statuses[outcome.status];
      const std::string wrong = problems(session, fault.kind, outcome, r.dir, full, fullErr);
      if (!wrong.empty()) {
        ADD_FAILURE() << session.name << " with TORVEK_FAULT=" << fault.setting << ": " << wrong
                      << "(kept in " << r.dir.string() << ")";
        ++failures;
      } else {
        fs::remove_all(r.dir);
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      reaped = true;
      break;
    }
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (failures > 20) {
      for (const Running& r : running) ::kill(r.pid, SIGKILL);
      for (const Running& r : running) waitpid(r.pid, nullptr, 0);
      FAIL() << "stopped after " << failures << " wrong runs";
    }
  }
  std::cout << session.name << ": statuses";
  for (const auto& [status, n] : statuses) std::cout << " " << status << " x" << n;
  std::cout << "\n";
  if (failures == 0) fs::remove_all(root);
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef TORVEK_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer must come first among the loaded libraries and "
                    "owns malloc: a preloaded library that fails allocations cannot sit beside it";
#endif
    if (!fs::exists(faultLibrary())) GTEST_SKIP() << "no fault library at " << faultLibrary();
    if (!toolSays("command -v pngcheck") || !toolSays("command -v xmllint")) {
      GTEST_SKIP() << "pngcheck or xmllint (libxml2-utils) is not installed";
    }
  }
};

TEST_F(FaultInjection, TheInteractiveProgramWithEveryOutput) {
  runEveryFault({"interactive",
                 {"--headless", "--keys", "k.keys", "--snapshots", "snapshots", "--transcript",
                  "transcript.txt", "--csv", "table.csv", "--pictures", "pictures", "--record",
                  "recorded.keys"},
                 "torvek: ",
                 {"transcript.txt", "table.csv", "recorded.keys"}});
}

TEST_F(FaultInjection, TheAnalysisModeWithEveryOutput) {
  runEveryFault({"analyse",
                 {"analyse",  "--a0",     "0,0",        "--a1",    "0,3",        "--b0",
                  "4,0",      "--b1",     "1,3",        "--p1",    "2,4",        "--step",
                  "5",        "--output", "rows.csv",   "--facts", "facts.csv",  "--plot",
                  "plot.svg", "--charts", "charts.svg", "--dxf",   "drawing.dxf"},
                 "torvek analyse: ",
                 {"rows.csv", "facts.csv"}});
}

// A long run: its positions solved ahead on helper threads and its rows formatted and written
// by the pipeline's, where a failure in any thread must end the run as one in the calling
// thread does.
TEST_F(FaultInjection, TheAnalysisModeAsALongRunOnItsThreads) {
  runEveryFault({"analyse-long",
                 {"analyse", "--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3", "--step",
                  "0.05", "--output", "rows.csv"},
                 "torvek analyse: ",
                 {"rows.csv"}});
}

TEST_F(FaultInjection, TheSynthesisModeWithEveryOutput) {
  runEveryFault({"synthesise",
                 {"synthesise", "motion",
                  "--pose",     "2,3,30.9637565320735",
                  "--pose",     "1.01169472159003,2.83411001308527,11.4965408933344",
                  "--pose",     "0.269407489428996,1.35441432040406,8.89236520448505",
                  "--a1",       "1,1",
                  "--b1",       "3.5,2.5",
                  "--format",   "csv",
                  "--output",   "designs.csv",
                  "--save-dir", "saved",
                  "--plot",     "plot.svg"},
                 "torvek synthesise: ",
                 {}});
}

// Motion along Burmester's curves (4 poses) and at Burmester's points (5 poses): the least
// squares of the centres through Eigen's SVD, the polynomial and pencil eigenvalues.
TEST_F(FaultInjection, TheSynthesisModeWithFourAndFivePoses) {
  const std::vector<std::string> outputs = {"--format",   "csv",      "--output", "designs.csv",
                                            "--plot",     "plot.svg", "--curves", "curves.csv",
                                            "--save-dir", "saved"};
  std::vector<std::string> four = {
      "synthesise", "motion",
      "--pose",     "2,3,30.9637565320735",
      "--pose",     "1.71425820237674,3.14991674599113,20.4474793755661",
      "--pose",     "1.19196260611766,2.96998093963987,13.3617004137037",
      "--pose",     "0.692307692307692,2.46153846153846,8.34389158403311"};
  std::vector<std::string> five = {
      "synthesise", "motion",
      "--pose",     "2,3,30.9637565320735",
      "--pose",     "1.84966733549619,3.13441589074886,23.4792945516794",
      "--pose",     "1.55270651601229,3.12833012054865,17.7914507182823",
      "--pose",     "1.19196260611766,2.96998093963987,13.3617004137037",
      "--pose",     "0.842771225729249,2.66328578991804,9.82631790252464"};
  four.insert(four.end(), outputs.begin(), outputs.end());
  five.insert(five.end(), outputs.begin(), outputs.end());
  runEveryFault({"synthesise-four-poses", four, "torvek synthesise: ", {}});
  runEveryFault({"synthesise-five-poses", five, "torvek synthesise: ", {}});
}

// Function generation from an expression, which muParser compiles and evaluates, and from
// precision pairs by least squares.
TEST_F(FaultInjection, TheSynthesisModeWithAFunction) {
  runEveryFault({"synthesise-expression",
                 {"synthesise",
                  "function",
                  "--function",
                  "log10(x)",
                  "--x",
                  "1,10",
                  "--input-start",
                  "30",
                  "--input-range",
                  "90",
                  "--output-start",
                  "240",
                  "--output-range",
                  "90",
                  "--format",
                  "json",
                  "--output",
                  "designs.json",
                  "--plot",
                  "plot.svg",
                  "--curves",
                  "curves.csv",
                  "--save-dir",
                  "saved"},
                 "torvek synthesise: ",
                 {}});
  runEveryFault({"synthesise-pairs",
                 {"synthesise",
                  "function",
                  "--pair",
                  "45,101.30993247402",
                  "--pair",
                  "115,133.059303857104",
                  "--pair",
                  "-175,172.621570840807",
                  "--pair",
                  "10,99",
                  "--ground-length",
                  "4",
                  "--keep-defective",
                  "--format",
                  "csv",
                  "--output",
                  "designs.csv",
                  "--plot",
                  "plot.svg",
                  "--curves",
                  "curves.csv"},
                 "torvek synthesise: ",
                 {}});
}

}  // namespace
}  // namespace torvek::testing
