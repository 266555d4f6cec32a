// The synthesis tasks on 100 random linkages each (not Google Benchmark loops: each task is
// timed once, as a user meets it), with the figures the targets name: the time per task, and
// for the path searches the share found (error at most 1e-6 of the size) and the median time.
//
//   bench_synthesis motion3 [TASKS]        three poses searched, crank-rocker and 30 degrees
//   bench_synthesis motion4 [TASKS]        four poses, every point of the curve paired
//   bench_synthesis motion5 [TASKS]        five poses, every Burmester point and pair
//   bench_synthesis path6 [TASKS] [SECONDS] six points with the crank's rotations, one core
//   bench_synthesis path9 [TASKS] [SECONDS] nine points without timing, every core
//   bench_synthesis path6stop [TASKS] [SECONDS] [THREADS]  six timed points, --keep 10, to the
//                                          search's own end (4 threads), beside the time to
//                                          the first design found in the same runs
//   bench_synthesis function [TASKS]       log10(x) through the expression's helper process
//   bench_synthesis function-search [TASKS]   the same with its start angles searched
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/synthesis/random_linkages.h"
#include "synthesis/expression.h"
#include "synthesis/synthesis.h"

using namespace torvek::synthesis;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// The function task as `synthesise function --function "log10(x)" --x 1,10 --input-range 60
// --output-range 90 --input-start 300` runs it, the helper process started for each task:
// asked in batches, and, as the reference in the same run, one x at a time through the same
// helper (a round trip for each x, as the task asked before its batches).
int functionTask(int tasks) {
  std::vector<double> batched, single;
  std::string differ;
  for (int t = 0; t < tasks; ++t) {
    FunctionTask task;
    task.x0 = 1;
    task.x1 = 10;
    task.inputStart = 300;
    task.outputStart = 0;
    task.inputRange = 60;
    task.outputRange = 90;
    auto start = std::chrono::steady_clock::now();
    task.batch = compileExpressionApart("log10(x)");
    const FunctionResult a = synthesiseFunction(task);
    task.batch = nullptr;
    batched.push_back(seconds(start));
    start = std::chrono::steady_clock::now();
    const BatchFunction apart = compileExpressionApart("log10(x)");
    task.function = [&apart](double x) {
      double y = 0;
      apart({&x, 1}, {&y, 1});
      return y;
    };
    const FunctionResult b = synthesiseFunction(task);
    single.push_back(seconds(start));
    if (a.structuralError.size() != b.structuralError.size() ||
        a.largestStructuralError != b.largestStructuralError) {
      differ = " (the two results differ)";
    }
  }
  std::printf("function: %d tasks, median %.3f ms, 90%% %.3f ms a task in batches%s\n", tasks,
              1e3 * median(batched), 1e3 * percentile(batched, 0.9), differ.c_str());
  std::printf("reference, one x a round trip: median %.3f ms, 90%% %.3f ms a task\n",
              1e3 * median(single), 1e3 * percentile(single, 0.9));
  return differ.empty() ? 0 : 1;
}

// Three poses with the constraints (a crank-rocker, 30 degrees), or four poses on the whole
// curve, each task from a random linkage; as the reference in the same run, the same poses with
// both moving pivots given (three poses: closed form, one design checked).
int searchedMotion(int poses, int tasks, std::mt19937& random) {
  std::vector<double> times, reference;
  int kept = 0;
  for (int t = 0; t < tasks; ++t) {
    const auto s = testing::sample(random, testing::randomLinkage(random), poses, 300, 20);
    MotionChoices choices;
    if (poses == 3) {
      choices.constraints.kind = LinkageKind::CrankRocker;
      choices.constraints.minTransmissionDegrees = 30;
    }
    auto start = std::chrono::steady_clock::now();
    const MotionResult r = synthesiseMotion(testing::poses(s), choices);
    times.push_back(seconds(start));
    for (const Candidate& c : r.candidates) {
      if (c.defect.empty() && brokenConstraint(c, choices.constraints).empty()) {
        ++kept;
        break;
      }
    }
    MotionChoices given;
    given.a1 = s.linkage.a1;
    given.b1 = s.linkage.b1;
    if (poses == 3) {
      start = std::chrono::steady_clock::now();
      synthesiseMotion(testing::poses(s), given);
      reference.push_back(seconds(start));
    }
  }
  std::printf(
      "motion%d: %d tasks, median %.3f ms, 90%% %.3f ms, max %.3f ms a task; a design "
      "without defect%s in %d\n",
      poses, tasks, 1e3 * median(times), 1e3 * percentile(times, 0.9),
      1e3 * *std::max_element(times.begin(), times.end()),
      poses == 3 ? " within the constraints" : "", kept);
  if (!reference.empty()) {
    std::printf("reference, the moving pivots given (one design checked): median %.3f ms\n",
                1e3 * median(reference));
  }
  return 0;
}

// The function task with its starts searched, as `synthesise function --function "log10(x)"
// --x 1,10 --input-range 60 --output-range 90` runs it (the helper process started for each
// task), and, as the reference in the same run, the same task with the starts given (300, 0).
int functionSearch(int tasks) {
  std::vector<double> searched, given;
  double largest = 0, transmission = 0;
  for (int t = 0; t < tasks; ++t) {
    FunctionTask task;
    task.x0 = 1;
    task.x1 = 10;
    task.inputRange = 60;
    task.outputRange = 90;
    auto start = std::chrono::steady_clock::now();
    task.batch = compileExpressionApart("log10(x)");
    const FunctionResult a = synthesiseFunction(task);
    searched.push_back(seconds(start));
    largest = a.largestStructuralError;
    transmission = a.candidates.empty() ? 0 : a.candidates[0].smallestTransmission;
    start = std::chrono::steady_clock::now();
    task.inputStart = 300;
    task.outputStart = 0;
    task.batch = nullptr;  // the helper before ends first
    task.batch = compileExpressionApart("log10(x)");
    synthesiseFunction(task);
    given.push_back(seconds(start));
  }
  std::printf(
      "function, starts searched: %d tasks, median %.3f ms, 90%% %.3f ms a task; largest "
      "structural error %.3f degrees, smallest transmission angle %.2f\n",
      tasks, 1e3 * median(searched), 1e3 * percentile(searched, 0.9), largest, transmission);
  std::printf("reference, starts given: median %.3f ms, 90%% %.3f ms a task\n", 1e3 * median(given),
              1e3 * percentile(given, 0.9));
  return 0;
}

}  // namespace

// Six timed points of a random linkage, ten designs asked for (the default): the time to the
// search's own end, which has one or two exact designs to find and must see that no more come.
static int pathToItsEnd(std::mt19937& random, int tasks, int argc, char** argv) {
  const double budget = argc > 3 ? std::atof(argv[3]) : 3;
  const int threads = argc > 4 ? std::atoi(argv[4]) : 4;
  std::vector<double> ends, firsts;
  int settled = 0, timedOut = 0, enough = 0, found = 0;
  long long starts = 0;
  for (int t = 0; t < tasks; ++t) {
    const auto s = testing::sample(random, testing::randomLinkage(random), 6, 320, 20);
    PathTask p;
    for (std::size_t i = 0; i < s.positions.size(); ++i)
      p.points.push_back({s.positions[i].p, s.travel[i]});
    p.seconds = budget;
    p.threads = threads;
    p.seed = static_cast<unsigned>(t + 1);
    const auto start = std::chrono::steady_clock::now();
    const PathResult r = synthesisePath(p);
    ends.push_back(seconds(start));
    starts += r.starts;
    settled += r.settled;
    timedOut += r.timedOut;
    enough += !r.settled && !r.timedOut && !r.stopped;
    if (r.firstFoundSeconds >= 0) {
      ++found;
      firsts.push_back(r.firstFoundSeconds);
    }
  }
  std::printf(
      "path6stop: %d tasks, %d threads, ceiling %.1f s; ended by themselves %d (no new design), "
      "with the ten %d, at the ceiling %d; found in %d; median to the end %.3f s, 90%% %.3f s, "
      "slowest %.3f s; reference, to the first design found: median %.3f s, 90%% %.3f s; "
      "%lld local searches in all\n",
      tasks, threads, budget, settled, enough, timedOut, found, median(ends), percentile(ends, 0.9),
      *std::max_element(ends.begin(), ends.end()), median(firsts), percentile(firsts, 0.9), starts);
  return 0;
}

int main(int argc, char** argv) {
  const std::string task = argc > 1 ? argv[1] : "motion5";
  const int tasks = argc > 2 ? std::atoi(argv[2]) : 100;
  std::mt19937 random(2026);
  if (task == "function") return functionTask(tasks);
  if (task == "motion3") return searchedMotion(3, tasks, random);
  if (task == "motion4") return searchedMotion(4, tasks, random);
  if (task == "function-search") return functionSearch(tasks);
  if (task == "motion5") {
    std::vector<double> times, reference;
    int differ = 0;
    int withBoth = 0, points0 = 0, points2 = 0, points4 = 0;
    for (int t = 0; t < tasks; ++t) {
      const auto s = testing::sample(random, testing::randomLinkage(random), 5, 300, 20);
      const auto poses = testing::poses(s);
      // The reference in the same run: the Burmester points alone, without the analysis.
      auto start = std::chrono::steady_clock::now();
      const auto bare = burmesterPoints(poses);
      reference.push_back(seconds(start));
      start = std::chrono::steady_clock::now();
      const MotionResult r = synthesiseMotion(poses, {});
      times.push_back(seconds(start));
      if (bare.size() != r.burmesterPoints.size()) ++differ;
      const std::size_t count = r.burmesterPoints.size();
      points0 += count == 0;
      points2 += count == 2;
      points4 += count == 4;
      for (const Candidate& c : r.candidates) {
        auto near = [&](Point p, Point q) {
          return std::hypot(p.x - q.x, p.y - q.y) <= 1e-8 * s.size;
        };
        if ((near(c.linkage.a0, s.linkage.a0) && near(c.linkage.b0, s.linkage.b0)) ||
            (near(c.linkage.a0, s.linkage.b0) && near(c.linkage.b0, s.linkage.a0))) {
          ++withBoth;
          break;
        }
      }
    }
    std::printf(
        "motion5: %d tasks, median %.3f ms, 90%% %.3f ms, max %.3f ms a task; "
        "Burmester points 0/2/4: %d/%d/%d; the sampled linkage among the candidates: %d\n",
        tasks, 1e3 * median(times), 1e3 * percentile(times, 0.9),
        1e3 * *std::max_element(times.begin(), times.end()), points0, points2, points4, withBoth);
    std::printf(
        "reference, the Burmester points alone: median %.3f ms, 90%% %.3f ms a task "
        "(%d tasks with another count)\n",
        1e3 * median(reference), 1e3 * percentile(reference, 0.9), differ);
    return 0;
  }
  if (task == "path6stop") return pathToItsEnd(random, tasks, argc, argv);
  const bool nine = task == "path9";
  const double budget = argc > 3 ? std::atof(argv[3]) : (nine ? 30 : 5);
  std::vector<double> times;
  int found = 0;
  long long starts = 0;
  for (int t = 0; t < tasks; ++t) {
    const auto s =
        testing::sample(random, testing::randomLinkage(random), nine ? 9 : 6, 320, nine ? 15 : 20);
    PathTask p;
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
      PathPoint q;
      q.point = s.positions[i].p;
      if (!nine) q.crankDegrees = s.travel[i];
      p.points.push_back(q);
    }
    p.seconds = budget;
    p.threads = nine ? 0 : 1;
    p.seed = static_cast<unsigned>(t + 1);
    p.keep = 1;
    const PathResult r = synthesisePath(p);
    starts += r.starts;
    bool ok = false;
    for (const Candidate& c : r.candidates) {
      ok = ok || (c.defect.empty() && c.error <= 1e-6 * s.size);
    }
    if (ok) {
      ++found;
      times.push_back(r.firstFoundSeconds);
    }
    std::fprintf(stderr, "task %d: %s in %.3f s (%lld starts)\n", t + 1, ok ? "found" : "not found",
                 ok ? r.firstFoundSeconds : r.seconds, r.starts);
  }
  std::printf(
      "%s: %d tasks, budget %.1f s, %s; found %d (%.0f %%), median time to the first "
      "found %.3f s, 90%% %.3f s; %lld local searches in all\n",
      task.c_str(), tasks, budget,
      nine ? (std::to_string(std::thread::hardware_concurrency()) + " threads").c_str()
           : "one thread",
      found, 100.0 * found / tasks, median(times), percentile(times, 0.9), starts);
  return 0;
}
