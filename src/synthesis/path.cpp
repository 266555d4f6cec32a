// Path generation: the coupler point through N points, with the crank's rotations prescribed
// (timing) or free. A global search of many local searches from random starts, on every core:
// each start is refined by Levenberg-Marquardt steps on the misses themselves (the normal
// equations solved with Eigen), which close an exact solution to rounding; a start that stalls
// near one is given to NLopt's BOBYQA and refined again. (BOBYQA on every start first, as
// measured, found a nine-point design in 1 task of 10 where this finds all 10.) The task's
// constraints bound the search (penalties outside them) and its fixed frame takes unknowns
// away. Every design found goes through the analysis core; the search ends when it has what
// was asked for, or when no new design comes any more (see synthesis.h).
#if TORVEK_HAVE_NLOPT
#include <nlopt.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/available_cores.h"
#include "synthesis/path_problem.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

using namespace path;

// The most points a task may have: a local search's Jacobian holds (7n - 3) x (n + 9) numbers
// (untimed) per thread, 2.3 MB at this count.
constexpr std::size_t kMostPoints = 200;

// Exact: within this much of the task's size at every point.
constexpr double kExact = 1e-9;
// One linkage: every pivot and every length within this much of the task's size of the other's.
constexpr double kSame = 1e-6;
// Nearest designs (not exact) closer than this to one already kept (relative to the task's size,
// in every pivot and length) lie in one basin of the misses: the best of it is kept.
constexpr double kSameNearest = 1e-2;
// With no exact design, the search has settled when its best has not been bettered by this
// fraction in kPatienceNearest starts and as many again as had been made when it last was.
constexpr double kBettered = 1e-6;
constexpr long long kPatienceNearest = 1000;

#if TORVEK_HAVE_NLOPT
// What NLopt's objective sees: the problem, and when the search is over (it stops the optimiser).
struct Objective {
  const Problem* problem;
  nlopt_opt optimiser;
  std::function<bool()> over;
};

double objective(unsigned, const double* x, double*, void* data) {
  const Objective& o = *static_cast<const Objective*>(data);
  if (o.over()) nlopt_force_stop(o.optimiser);
  return sumOfSquares(*o.problem, x);
}
#endif

double distance(Point p, Point q) {
  return std::hypot(q.x - p.x, q.y - p.y);
}

// One linkage: every pivot, the coupler point and every length within `tolerance`.
bool sameLinkage(const Linkage& a, const Linkage& b, double tolerance) {
  const Point pa[] = {a.a0, a.a1, a.b0, a.b1, a.p1}, pb[] = {b.a0, b.a1, b.b0, b.b1, b.p1};
  for (int i = 0; i < 5; ++i) {
    if (distance(pa[i], pb[i]) > tolerance) return false;
  }
  const double la[] = {distance(a.a0, a.b0), distance(a.a0, a.a1), distance(a.a1, a.b1),
                       distance(a.b0, a.b1)};
  const double lb[] = {distance(b.a0, b.b0), distance(b.a0, b.a1), distance(b.a1, b.b1),
                       distance(b.b0, b.b1)};
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(la[i] - lb[i]) > tolerance) return false;
  }
  return true;
}

// The coupler point on a moving pivot: its path is a circle, not a design.
bool trivial(const Linkage& k, double size) {
  return distance(k.p1, k.a1) <= kSame * size || distance(k.p1, k.b1) <= kSame * size;
}

struct Found {
  std::vector<double> x;
  double side = 1, turn = 1;
  double miss = 0, squared = 0;  // the largest miss and the sum of the squared ones, normalised
  Linkage linkage;               // in the user's frame
};

// The task read and checked, and its search problem in the normalised frame.
struct Plan {
  std::vector<Point> points;  // every point, in the user's frame
  bool timed = false;
  bool repeatsFirst = false;  // closed, the last point the first again (left out of the search)
  double size = 1;
  Point centre{0, 0};
  Problem base;
  Point world(double px, double py) const { return {centre.x + size * px, centre.y + size * py}; }
  Point normalised(Point p) const { return {(p.x - centre.x) / size, (p.y - centre.y) / size}; }
};

void checkTiming(const PathTask& task, std::size_t n) {
  const double first = *task.points[0].crankDegrees, last = *task.points[n - 1].crankDegrees;
  if (!task.absoluteCrankAngles && first != 0) {
    throw TaskError{"the crank's rotation at the first point is 0, not " + std::to_string(first)};
  }
  for (std::size_t i = 1; i < n; ++i) {
    const double prev = *task.points[i - 1].crankDegrees, now = *task.points[i].crankDegrees;
    if (last == first || (last > first ? now <= prev : now >= prev)) {
      throw TaskError{"the crank's rotations must grow one way from point to point (point " +
                      std::to_string(i + 1) + ")"};
    }
  }
}

Bounds boundsOf(const PathTask& task, const Plan& plan) {
  const Constraints& c = task.constraints;
  Bounds b;
  if (c.minLength) b.minLength = *c.minLength / plan.size;
  if (c.maxLength) b.maxLength = *c.maxLength / plan.size;
  b.maxRatio = c.maxRatio;
  if (c.fixedRegion) {
    b.fixedRegion =
        Region{plan.normalised(c.fixedRegion->low), plan.normalised(c.fixedRegion->high)};
  }
  if (c.couplerRegion) {
    const Region& r = *c.couplerRegion;
    b.couplerRegion = Region{{r.low.x / plan.size, r.low.y / plan.size},
                             {r.high.x / plan.size, r.high.y / plan.size}};
  }
  b.kind = c.kind == LinkageKind::Any && task.closed ? LinkageKind::Crank : c.kind;
  return b;
}

Plan planOf(const PathTask& task) {
  const std::size_t n = task.points.size();
  if (n < 3) {
    throw TaskError{"path generation needs at least 3 points, " + std::to_string(n) + " given"};
  }
  if (n > kMostPoints) {
    throw TaskError{"path generation takes at most " + std::to_string(kMostPoints) + " points, " +
                    std::to_string(n) + " given"};
  }
  Plan plan;
  std::size_t timedCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PathPoint& p = task.points[i];
    if (!std::isfinite(p.point.x) || !std::isfinite(p.point.y) ||
        (p.crankDegrees && !std::isfinite(*p.crankDegrees))) {
      throw TaskError{"point " + std::to_string(i + 1) + " is not finite"};
    }
    timedCount += p.crankDegrees.has_value();
    plan.points.push_back(p.point);
  }
  plan.size = taskSize(plan.points);
  const double size = plan.size;
  plan.repeatsFirst =
      task.closed && n >= 4 && distance(plan.points[0], plan.points[n - 1]) <= 1e-9 * size;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (plan.repeatsFirst && j == 0 && i == n - 1) continue;
      if (distance(plan.points[i], plan.points[j]) <= 1e-9 * size) {
        throw TaskError{"points " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " coincide" +
                        (j == 0 && i == n - 1 ? " (a closed path's last point may repeat the "
                                                "first with --closed)"
                                              : "")};
      }
    }
  }
  if (timedCount != 0 && timedCount != n) {
    throw TaskError{"give the crank's rotation with every point or with none"};
  }
  plan.timed = timedCount == n;
  if (plan.timed) checkTiming(task, n);
  if (task.absoluteCrankAngles && !plan.timed) {
    throw TaskError{"crank angles from the ground line need the crank's angle with every point"};
  }
  if (plan.timed && plan.repeatsFirst) {
    const double turn = *task.points[n - 1].crankDegrees - *task.points[0].crankDegrees;
    if (std::fabs(std::fabs(turn) - 360) > 1e-9 * 360) {
      throw TaskError{"point " + std::to_string(n) +
                      " repeats the first, so the crank turns a whole turn to it, not " +
                      std::to_string(std::fabs(turn)) + " degrees"};
    }
  }
  if (!(task.seconds > 0) || !std::isfinite(task.seconds)) {
    throw TaskError{"the time budget must be a positive number of seconds"};
  }
  if (task.b0 && task.groundAngleDegrees) {
    throw TaskError{"the ground line's direction is set by A0 and B0; give B0 or the direction"};
  }
  if (task.a0 && task.b0 && distance(*task.a0, *task.b0) == 0) {
    throw TaskError{"the fixed pivots A0 and B0 coincide"};
  }

  // The normalised frame: the searched targets' centroid at the origin, size 1.
  const std::size_t searched = plan.repeatsFirst ? n - 1 : n;
  for (std::size_t i = 0; i < searched; ++i) {
    plan.centre.x += plan.points[i].x / static_cast<double>(searched);
    plan.centre.y += plan.points[i].y / static_cast<double>(searched);
  }
  Problem& base = plan.base;
  base.timed = plan.timed;
  for (std::size_t i = 0; i < searched; ++i) {
    base.targets.push_back(plan.normalised(plan.points[i]));
    if (plan.timed) base.timing.push_back(*task.points[i].crankDegrees * kRadian);
  }
  if (task.a0) base.frame.a0 = plan.normalised(*task.a0);
  if (task.b0) base.frame.b0 = plan.normalised(*task.b0);
  if (task.groundAngleDegrees) base.frame.groundRadians = *task.groundAngleDegrees * kRadian;
  base.frame.absolute = task.absoluteCrankAngles;
  base.bounds = boundsOf(task, plan);
  return plan;
}

// A number from [lo, hi] (the start's usual range) within the bounds; when the two do not meet,
// from a stretch as wide at the bound's near end.
double within(std::mt19937_64& random, double lo, double hi, std::optional<double> low,
              std::optional<double> high) {
  std::uniform_real_distribution<double> unit(0, 1);
  double a = low ? std::max(lo, *low) : lo, b = high ? std::min(hi, *high) : hi;
  if (a > b) {
    const double width = hi - lo;
    if (low && hi < *low) {
      a = *low;
      b = high ? std::min(*high, *low + width) : *low + width;
    } else {
      b = *high;
      a = low ? std::max(*low, *high - width) : *high - width;
    }
  }
  return a + (b - a) * unit(random);
}

// A random start within the frame and the bounds.
void randomStart(Problem& problem, std::vector<double>& x, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  const Bounds& b = problem.bounds;
  const auto& fixed = b.fixedRegion;
  auto coordinate = [&](bool y) {
    return within(random, -1, 1,
                  fixed ? std::optional<double>(y ? fixed->low.y : fixed->low.x) : std::nullopt,
                  fixed ? std::optional<double>(y ? fixed->high.y : fixed->high.x) : std::nullopt);
  };
  auto length = [&](double lo, double hi) {
    return within(random, lo, hi, b.minLength, b.maxLength);
  };
  problem.side = unit(random) < 0.5 ? -1 : 1;
  x[kA0x] = coordinate(false);
  x[kA0y] = coordinate(true);
  x[kB0x] = problem.frame.groundRadians ? length(0.2, 1.7) : coordinate(false);
  x[kB0y] = coordinate(true);
  x[kCrank] = length(0.05, 0.65);
  x[kCoupler] = length(0.2, 1.7);
  x[kRocker] = length(0.2, 1.7);
  const auto& coupler = b.couplerRegion;
  x[kU] = within(random, -1, 1, coupler ? std::optional<double>(coupler->low.x) : std::nullopt,
                 coupler ? std::optional<double>(coupler->high.x) : std::nullopt);
  x[kV] = within(random, -1, 1, coupler ? std::optional<double>(coupler->low.y) : std::nullopt,
                 coupler ? std::optional<double>(coupler->high.y) : std::nullopt);
  const std::size_t n = problem.targets.size();
  if (problem.timed) {
    x[kAngles] = 2 * kPi * unit(random);
    return;
  }
  // Each point's crank angle: the nearest of the start's coupler curve; the turns between them
  // taken the way round of the start's direction.
  std::vector<double> nearest(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    double best = std::numeric_limits<double>::infinity();
    for (int s = 0; s < 72; ++s) {
      const double phi = s * 2 * kPi / 72;
      double miss = 0;
      const Point q = couplerPoint(problem, x.data(), phi, miss);
      const double d = distance(q, problem.targets[i]) + 10 * miss;
      if (d < best) {
        best = d;
        nearest[i] = phi;
      }
    }
  }
  problem.turn = unit(random) < 0.5 ? -1 : 1;
  x[kAngles] = nearest[0];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    double step = std::fmod(problem.turn * (nearest[i + 1] - nearest[i]), 2 * kPi);
    if (step < 0) step += 2 * kPi;
    x[kAngles + 1 + i] = std::sqrt(std::max(step, 0.05));
  }
}

// The linkage of x in the user's frame, in its first position.
Linkage linkageOf(const Plan& plan, const Problem& at, const std::vector<double>& xs) {
  const double* x = xs.data();
  const double phi = at.angle(x, 0);
  double miss = 0;
  const Point p1 = couplerPoint(at, x, phi, miss);
  const Point a0 = at.fixedA(x), b0 = at.fixedB(x);
  Linkage k;
  k.a0 = plan.world(a0.x, a0.y);
  k.b0 = plan.world(b0.x, b0.y);
  const double ax = a0.x + x[kCrank] * std::cos(phi), ay = a0.y + x[kCrank] * std::sin(phi);
  k.a1 = plan.world(ax, ay);
  // B from the coupler point's frame: P = A + u e + v e_perp, so e from P - A.
  const double u = x[kU], v = x[kV];
  const double qx = p1.x - ax, qy = p1.y - ay, q2 = u * u + v * v;
  const double ex = q2 > 0 ? (u * qx + v * qy) / q2 : 1, ey = q2 > 0 ? (u * qy - v * qx) / q2 : 0;
  const double l = std::fabs(x[kCoupler]);
  k.b1 = plan.world(ax + l * ex, ay + l * ey);
  k.p1 = plan.world(p1.x, p1.y);
  return k;
}

// The design through the analysis core, over every point (the repeated last one too).
Candidate checkFound(const PathTask& task, const Plan& plan, const Found& f) {
  Problem at = plan.base;
  at.side = f.side;
  at.turn = f.turn;
  CheckRequest request;
  request.linkage = f.linkage;
  request.driver = analysis::Driver::Crank;
  // The crank's rotations: its direction at each point against the first.
  const std::size_t searched = at.targets.size();
  // Timed, as given in degrees (not through radians, which would round them).
  for (std::size_t i = 0; i < searched; ++i) {
    request.rotations.push_back(plan.timed
                                    ? *task.points[i].crankDegrees - *task.points[0].crankDegrees
                                    : at.travel(f.x.data(), i) / kRadian);
  }
  if (plan.repeatsFirst) {
    request.rotations.push_back(plan.timed ? *task.points.back().crankDegrees -
                                                 *task.points.front().crankDegrees
                                           : f.turn * 360);
  }
  request.directionFree = false;
  request.error = [&](const analysis::Position& pos, std::size_t i) {
    return distance(pos.p, plan.points[i]);
  };
  Candidate c = checkCandidate(request);
  if (c.defect.empty() && task.closed && !c.driverTurnsFully) {
    c.defect = "the crank does not turn fully, and the path is closed";
  }
  c.origin = "search";
  return c;
}

// What the searching threads share, under its lock.
struct Shared {
  std::mutex lock;
  std::vector<Candidate> exact;  // distinct exact designs, defective ones too
  std::vector<Found> nearest;    // the nearest designs that are not exact, best first
  double bestMiss = std::numeric_limits<double>::infinity();
  double bestSquared = std::numeric_limits<double>::infinity();
  long long completed = 0, lastNew = 0, lastBettered = 0;
  int designs = 0;  // exact, without defect, within the constraints
  std::string reason;
  bool settled = false;
};

}  // namespace

PathResult synthesisePath(const PathTask& task) {
  const Plan plan = planOf(task);
  const double size = plan.size;
  const std::size_t keep = static_cast<std::size_t>(std::max(1, task.keep));
  PathResult result;
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  const int threads = task.threads > 0 ? task.threads : static_cast<int>(availableCores());
  Shared shared;
  std::atomic<bool> done{false};
  std::atomic<long long> starts{0};
  // More coordinates to meet than unknowns: no exact design is to be expected, and the search
  // may settle on the nearest. Otherwise it looks for an exact one until its ceiling.
  int free = 0;
  for (int j = 0; j < plan.base.unknowns(); ++j) free += plan.base.isFree(j);
  const bool overdetermined = 2 * static_cast<int>(plan.base.targets.size()) > free;
  auto finish = [&](const std::string& reason) {  // under the lock
    if (shared.reason.empty()) shared.reason = reason;
    done = true;
  };

  // A start's end: an exact design new or known, a nearest one kept or not; then whether the
  // search is done.
  auto record = [&](Found f) {
    auto known = [&](const Candidate& k) {
      return sameLinkage(k.linkage, f.linkage, kSame * size);
    };
    auto isKnown = [&] { return std::any_of(shared.exact.begin(), shared.exact.end(), known); };
    const bool exact = f.miss <= kExact && !trivial(f.linkage, size);
    std::optional<Candidate> checked;
    if (exact) {
      bool already;
      {
        std::lock_guard<std::mutex> hold(shared.lock);
        already = isKnown();
      }
      // The analysis core only for a design not found before.
      if (!already) checked = checkFound(task, plan, f);
    }
    std::lock_guard<std::mutex> hold(shared.lock);
    ++shared.completed;
    shared.bestMiss = std::min(shared.bestMiss, f.miss);
    if (checked && !isKnown()) {
      const bool good = checked->defect.empty() && checked->error <= kExact * size &&
                        brokenConstraint(*checked, task.constraints).empty();
      if (good && result.firstFoundSeconds < 0) result.firstFoundSeconds = elapsed();
      shared.designs += good;
      shared.exact.push_back(std::move(*checked));
      shared.lastNew = shared.completed;
    } else if (!exact && std::isfinite(f.miss) && !trivial(f.linkage, size)) {
      if (f.squared < shared.bestSquared * (1 - kBettered)) shared.lastBettered = shared.completed;
      shared.bestSquared = std::min(shared.bestSquared, f.squared);
      // Not through the points: kept among the nearest designs, for a task with too few exact.
      auto near = [&](const Linkage& k) { return sameLinkage(k, f.linkage, kSameNearest * size); };
      // One of a basin is kept, the best: a better one takes the place of the one it is near.
      const auto basin = std::find_if(shared.nearest.begin(), shared.nearest.end(),
                                      [&](const Found& g) { return near(g.linkage); });
      const bool worse = basin != shared.nearest.end() && basin->squared <= f.squared;
      if (basin != shared.nearest.end() && !worse) shared.nearest.erase(basin);
      const bool nearExact = std::any_of(shared.exact.begin(), shared.exact.end(),
                                         [&](const Candidate& c) { return near(c.linkage); });
      if (!worse && !nearExact) {
        auto at = std::upper_bound(shared.nearest.begin(), shared.nearest.end(), f.squared,
                                   [](double s, const Found& g) { return s < g.squared; });
        shared.nearest.insert(at, std::move(f));
        if (shared.nearest.size() > keep + 20) shared.nearest.pop_back();
      }
    }
    const long long since = shared.completed;
    if (static_cast<std::size_t>(shared.designs) >= keep) {
      finish("the " + std::to_string(keep) + " designs asked for found");
    } else if (!shared.exact.empty() &&
               since - shared.lastNew >= std::max(kPathPatience, shared.lastNew)) {
      shared.settled = true;
      finish("no new design in " + std::to_string(since - shared.lastNew) + " starts");
    } else if (overdetermined && shared.exact.empty() && std::isfinite(shared.bestSquared) &&
               since - shared.lastBettered >= std::max(kPatienceNearest, shared.lastBettered)) {
      shared.settled = true;
      finish("none nearer in " + std::to_string(since - shared.lastBettered) + " starts");
    }
  };

  auto stopAsked = [&] { return task.stop && task.stop->load(); };
  auto worker = [&](int index) {
    std::mt19937_64 random(task.seed * 1000003ULL + static_cast<unsigned>(index));
    Problem problem = plan.base;
    const int unknowns = problem.unknowns();
    std::vector<double> x(unknowns), step(unknowns, 0.1);
    const std::function<bool()> over = [&] {
      return done.load(std::memory_order_relaxed) || stopAsked() || elapsed() > task.seconds;
    };
#if TORVEK_HAVE_NLOPT
    nlopt_opt local = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(unknowns));
    Objective goal{&problem, local, over};
    nlopt_set_min_objective(local, objective, &goal);
    nlopt_set_maxeval(local, 40 * unknowns);
    nlopt_set_ftol_rel(local, 1e-10);
    nlopt_set_initial_step(local, step.data());
    std::vector<double> lower(unknowns), upper(unknowns);
#endif
    while (!done.load(std::memory_order_relaxed)) {
      if (stopAsked() || elapsed() > task.seconds) {
        std::lock_guard<std::mutex> hold(shared.lock);
        finish(stopAsked() ? "stopped" : "the time budget ran out");
        break;
      }
      ++starts;
      randomStart(problem, x, random);
      levenbergMarquardt(problem, x, 100, over);
#if TORVEK_HAVE_NLOPT
      // A start that stalls short of a solution gets NLopt's BOBYQA, which steps over the kinks
      // of a dyad that opens and closes, and Levenberg-Marquardt again. (The browser build has
      // no NLopt: there a stalled start is left, and another start tried.) The unknowns the
      // frame fixes are held where they are.
      const double stalled = largestMiss(problem, x.data());
      if (stalled > 1e-6 && stalled < 1e-2 && !over()) {
        for (int j = 0; j < unknowns; ++j) {
          lower[j] = problem.isFree(j) ? -HUGE_VAL : x[j];
          upper[j] = problem.isFree(j) ? HUGE_VAL : x[j];
        }
        nlopt_set_lower_bounds(local, lower.data());
        nlopt_set_upper_bounds(local, upper.data());
        double value = 0;
        nlopt_optimize(local, x.data(), &value);
        levenbergMarquardt(problem, x, 100, over);
      }
#endif
      // Near an exact design the steps creep along a flat valley: more of them close it, so
      // that it is found as that design and not as a copy a millionth off.
      const double creeping = largestMiss(problem, x.data());
      if (creeping > kExact && creeping < 1e-4 && !over()) {
        levenbergMarquardt(problem, x, 400, over);
      }
      if (over()) continue;  // cut short: not a finished start
      Found f{x,
              problem.side,
              problem.turn,
              largestMiss(problem, x.data()),
              squaredMisses(problem, x.data()),
              {}};
      if (std::isfinite(f.miss)) f.linkage = linkageOf(plan, problem, x);
      record(std::move(f));
    }
#if TORVEK_HAVE_NLOPT
    nlopt_destroy(local);
#endif
  };

  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  std::thread progress;
  std::mutex sleeping;
  std::condition_variable wake;
  if (task.progress) {
    progress = std::thread([&] {
      std::unique_lock<std::mutex> asleep(sleeping);
      while (!wake.wait_for(asleep, std::chrono::milliseconds(200), [&] { return done.load(); })) {
        double best;
        int designs;
        {
          std::lock_guard<std::mutex> hold(shared.lock);
          best = shared.bestMiss;
          designs = shared.designs;
        }
        task.progress(best, elapsed(), designs);
      }
    });
  }
  worker(0);
  for (auto& t : pool) t.join();
  {
    std::lock_guard<std::mutex> hold(sleeping);
    done = true;
  }
  wake.notify_all();
  if (progress.joinable()) progress.join();

  std::vector<Candidate> candidates = std::move(shared.exact);
  // Without enough exact designs, the nearest ones are offered too, checked as the others.
  if (static_cast<std::size_t>(shared.designs) < keep) {
    for (const Found& f : shared.nearest) {
      Candidate c = checkFound(task, plan, f);
      c.origin = "search (nearest, not through every point)";
      candidates.push_back(std::move(c));
    }
  }
  result.seconds = elapsed();
  result.starts = starts.load();
  result.designs = shared.designs;
  result.stopped = stopAsked();
  result.settled = !result.stopped && shared.settled;
  result.timedOut = !result.stopped && !result.settled && shared.designs < static_cast<int>(keep);
  result.stopReason = result.stopped ? "stopped" : shared.reason;
  result.method = std::string(plan.timed ? "timed" : "untimed") +
                  " path: local searches from random starts on every core (Levenberg-Marquardt "
                  "steps, NLopt's BOBYQA where they stall), every exact design checked by the "
                  "analysis core; " +
                  std::to_string(shared.designs) + " distinct exact design" +
                  (shared.designs == 1 ? "" : "s") + ", ended: " + result.stopReason;
  rankDesigns(candidates, size, task.constraints, Task::Path);
  result.candidates = std::move(candidates);
  return result;
}

}  // namespace torvek::synthesis
