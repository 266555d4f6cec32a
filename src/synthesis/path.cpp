// Path generation: the coupler point through N points, with the crank's rotations prescribed
// (timing) or free. A global search of many local searches from random starts, on every core:
// each start is refined by Levenberg-Marquardt steps on the misses themselves (the normal
// equations solved with Eigen), which close an exact solution to rounding; a start that stalls
// near one is given to NLopt's BOBYQA and refined again. (BOBYQA on every start first, as
// measured, found a nine-point design in 1 task of 10 where this finds all 10.) Every design
// found goes through the analysis core.
#if TORVEK_HAVE_NLOPT
#include <nlopt.h>
#endif

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "base/available_cores.h"
#include "synthesis/synthesis.h"

namespace torvek::synthesis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

// The unknowns, in the task's normalised frame (targets centred, size 1): A0, B0, the crank,
// coupler and rocker lengths, the coupler point (u along A->B, v to its left), then the crank's
// angle at the first point, and (untimed) the square roots of its turns from point to point,
// so that it meets the points in order turning one way by construction.
//
// Nine dimensions and, untimed, one angle per point, where each point asks for two coordinates:
// in general a four-bar passes exactly through at most 9 points untimed and 5 timed (the first
// crank angle is the tenth unknown); through more, the nearest designs are what there is.
enum : int { kA0x, kA0y, kB0x, kB0y, kCrank, kCoupler, kRocker, kU, kV, kAngles };

// The most points a task may have: a local search's Jacobian holds (7n - 3) x (n + 9) numbers
// (untimed) per thread, 2.3 MB at this count.
constexpr std::size_t kMostPoints = 200;

struct Problem {
  std::vector<Point> targets;  // normalised
  std::vector<double> timing;  // radians from the first point, when timed
  bool timed = false;
  double side = 1;  // the assembly: B to the left (+1) or right of A -> B0
  double turn = 1;  // untimed: the crank's direction, counter-clockwise (+1) or clockwise
  int unknowns() const { return kAngles + (timed ? 1 : static_cast<int>(targets.size())); }
  // Between the points the crank's travel is known: the dyad must close along it too, clear of
  // its limits; untimed, the whole travel must stay under a turn.
  static constexpr int kBetween = 4;
  int residuals() const {
    const int n = static_cast<int>(targets.size());
    return 3 * n + kBetween * (n - 1) + (timed ? 0 : 1);
  }
  double travel(const double* x, std::size_t i) const {
    if (timed) return timing[i];
    double t = 0;
    for (std::size_t k = 0; k < i; ++k) t += x[kAngles + 1 + k] * x[kAngles + 1 + k];
    return turn * t;
  }
  double angle(const double* x, std::size_t i) const { return x[kAngles] + travel(x, i); }
};

// The coupler point at crank angle phi; `miss` is how far the dyad is from closing (0 when it
// assembles).
Point couplerPoint(const double* x, double phi, double side, double& miss, double margin = 0) {
  const double ax = x[kA0x] + x[kCrank] * std::cos(phi), ay = x[kA0y] + x[kCrank] * std::sin(phi);
  const double dx = x[kB0x] - ax, dy = x[kB0y] - ay;
  const double d2 = dx * dx + dy * dy, d = std::sqrt(d2);
  const double l = x[kCoupler], c = x[kRocker];
  miss = 0;
  if (d < 1e-12) {
    miss = 1;
    return {ax, ay};
  }
  const double along = (d2 + l * l - c * c) / (2 * d);
  double h2 = l * l - along * along;
  if (h2 < 0) {
    miss = std::sqrt(-h2) + margin * std::fabs(l);
    h2 = 0;
  } else if (margin > 0 && h2 < margin * margin * l * l) {
    miss = margin * std::fabs(l) - std::sqrt(h2);  // too near a limit to pass it safely
  }
  const double h = side * std::sqrt(h2);
  const double ex = dx / d, ey = dy / d;
  const double bx = ax + along * ex - h * ey, by = ay + along * ey + h * ex;
  const double len = std::hypot(bx - ax, by - ay);
  const double cx = len > 0 ? (bx - ax) / len : 1, cy = len > 0 ? (by - ay) / len : 0;
  return {ax + x[kU] * cx - x[kV] * cy, ay + x[kU] * cy + x[kV] * cx};
}

void misses(const Problem& p, const double* x, double* r) {
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    double miss = 0;
    const Point q = couplerPoint(x, p.angle(x, i), p.side, miss);
    r[3 * i] = q.x - p.targets[i].x;
    r[3 * i + 1] = q.y - p.targets[i].y;
    r[3 * i + 2] = 10 * miss;
  }
  double* more = r + 3 * p.targets.size();
  for (std::size_t i = 0; i + 1 < p.targets.size(); ++i) {
    const double from = p.angle(x, i), to = p.angle(x, i + 1);
    for (int k = 1; k <= Problem::kBetween; ++k) {
      const double phi = from + (to - from) * k / (Problem::kBetween + 1);
      double miss = 0;
      couplerPoint(x, phi, p.side, miss, 0.05);
      *more++ = 10 * miss;
    }
  }
  if (!p.timed) {
    const double whole = std::fabs(p.travel(x, p.targets.size() - 1));
    *more++ = 10 * std::max(0.0, whole - (2 * kPi - 0.02));
  }
}

// The misses of x, in a buffer of this thread's that is as long as the problem needs.
const double* missesOf(const Problem& p, const double* x) {
  thread_local std::vector<double> r;
  r.resize(static_cast<std::size_t>(p.residuals()));
  misses(p, x, r.data());
  return r.data();
}

#if TORVEK_HAVE_NLOPT
// The local search's objective (a build without NLopt has no local search).
double sumOfSquares(const Problem& p, const double* x) {
  const double* r = missesOf(p, x);
  double s = 0;
  for (int i = 0; i < p.residuals(); ++i) s += r[i] * r[i];
  return s;
}
#endif

// The largest distance from a target, or infinity when the dyad does not close somewhere.
double largestMiss(const Problem& p, const double* x) {
  const double* r = missesOf(p, x);
  const int n = static_cast<int>(p.targets.size());
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    if (r[3 * i + 2] > 0) return std::numeric_limits<double>::infinity();
    worst = std::max(worst, std::hypot(r[3 * i], r[3 * i + 1]));
  }
  for (int i = 3 * n; i < p.residuals(); ++i) {
    if (r[i] > 0) return std::numeric_limits<double>::infinity();
  }
  return worst;
}

// Levenberg-Marquardt on the misses, with a forward-difference Jacobian; it ends early once
// `over` says the search is over (an iteration of many points takes a while).
void levenbergMarquardt(const Problem& p, std::vector<double>& x, int iterations,
                        const std::function<bool()>& over) {
  const int n = p.unknowns(), m = p.residuals();
  Eigen::VectorXd r(m), trial(m);
  Eigen::MatrixXd jacobian(m, n);
  misses(p, x.data(), r.data());
  double cost = r.squaredNorm();
  double lambda = 1e-3;
  std::vector<double> moved(n);
  for (int it = 0; it < iterations && cost > 1e-30 && !over(); ++it) {
    for (int j = 0; j < n; ++j) {
      const double h = 1e-7 * std::max(1.0, std::fabs(x[j]));
      std::vector<double> xh = x;
      xh[j] += h;
      misses(p, xh.data(), trial.data());
      jacobian.col(j) = (trial - r) / h;
    }
    const Eigen::MatrixXd jtj = jacobian.transpose() * jacobian;
    const Eigen::VectorXd g = jacobian.transpose() * r;
    bool better = false;
    for (int tries = 0; tries < 8 && !better; ++tries) {
      Eigen::MatrixXd a = jtj;
      for (int j = 0; j < n; ++j) a(j, j) += lambda * (1 + jtj(j, j));
      const Eigen::VectorXd step = a.ldlt().solve(-g);
      if (!step.allFinite()) break;
      for (int j = 0; j < n; ++j) moved[j] = x[j] + step(j);
      misses(p, moved.data(), trial.data());
      const double c = trial.squaredNorm();
      if (std::isfinite(c) && c < cost) {
        x = moved;
        r = trial;
        cost = c;
        lambda = std::max(lambda / 5, 1e-12);
        better = true;
      } else {
        lambda *= 8;
      }
    }
    if (!better) break;
  }
}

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

struct Found {
  std::vector<double> x;
  double side = 1, turn = 1;
  double miss = 0;
};

}  // namespace

PathResult synthesisePath(const PathTask& task) {
  const std::size_t n = task.points.size();
  if (n < 3) {
    throw TaskError{"path generation needs at least 3 points, " + std::to_string(n) + " given"};
  }
  if (n > kMostPoints) {
    throw TaskError{"path generation takes at most " + std::to_string(kMostPoints) + " points, " +
                    std::to_string(n) + " given"};
  }
  std::size_t timedCount = 0;
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    const PathPoint& p = task.points[i];
    if (!std::isfinite(p.point.x) || !std::isfinite(p.point.y) ||
        (p.crankDegrees && !std::isfinite(*p.crankDegrees))) {
      throw TaskError{"point " + std::to_string(i + 1) + " is not finite"};
    }
    timedCount += p.crankDegrees.has_value();
    points.push_back(p.point);
  }
  const double size = taskSize(points);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (std::hypot(points[i].x - points[j].x, points[i].y - points[j].y) <= 1e-9 * size) {
        throw TaskError{"points " + std::to_string(j + 1) + " and " + std::to_string(i + 1) +
                        " coincide"};
      }
    }
  }
  if (timedCount != 0 && timedCount != n) {
    throw TaskError{"give the crank's rotation with every point or with none"};
  }
  const bool timed = timedCount == n;
  if (timed) {
    if (*task.points[0].crankDegrees != 0) {
      throw TaskError{"the crank's rotation at the first point is 0, not " +
                      std::to_string(*task.points[0].crankDegrees)};
    }
    for (std::size_t i = 1; i < n; ++i) {
      const double prev = *task.points[i - 1].crankDegrees, now = *task.points[i].crankDegrees;
      const double last = *task.points[n - 1].crankDegrees;
      if (last == 0 || (last > 0 ? now <= prev : now >= prev)) {
        throw TaskError{"the crank's rotations must grow one way from point to point (point " +
                        std::to_string(i + 1) + ")"};
      }
    }
  }
  if (!(task.seconds > 0) || !std::isfinite(task.seconds)) {
    throw TaskError{"the time budget must be a positive number of seconds"};
  }

  // The normalised frame: the targets' centroid at the origin, size 1.
  Point centre{0, 0};
  for (const Point& p : points) {
    centre.x += p.x / static_cast<double>(n);
    centre.y += p.y / static_cast<double>(n);
  }
  Problem base;
  base.timed = timed;
  for (std::size_t i = 0; i < n; ++i) {
    base.targets.push_back({(points[i].x - centre.x) / size, (points[i].y - centre.y) / size});
    if (timed) base.timing.push_back(*task.points[i].crankDegrees * kRadian);
  }

  PathResult result;
  result.method = std::string(timed ? "timed" : "untimed") +
                  " path: local searches from random starts on every core (Levenberg-Marquardt "
                  "steps, NLopt's BOBYQA where they stall), every exact design checked by the "
                  "analysis core";
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  const int threads = task.threads > 0 ? task.threads : static_cast<int>(availableCores());
  std::mutex lock;
  std::vector<Candidate> candidates;
  std::vector<Found> nearest;  // the nearest designs that are not exact, best first
  std::atomic<bool> done{false};
  std::atomic<long long> starts{0};
  double bestMiss = std::numeric_limits<double>::infinity();
  int exact = 0;
  const double exactMiss = 1e-9;  // relative to the size

  // The design in the user's frame, through the analysis core.
  auto check = [&](const Found& f) {
    const double* x = f.x.data();
    Problem at = base;
    at.side = f.side;
    at.turn = f.turn;
    auto world = [&](double px, double py) {
      return Point{centre.x + size * px, centre.y + size * py};
    };
    const double phi = at.angle(x, 0);
    double miss = 0;
    const Point p1 = couplerPoint(x, phi, f.side, miss);
    Linkage k;
    k.a0 = world(x[kA0x], x[kA0y]);
    k.b0 = world(x[kB0x], x[kB0y]);
    const double ax = x[kA0x] + x[kCrank] * std::cos(phi), ay = x[kA0y] + x[kCrank] * std::sin(phi);
    k.a1 = world(ax, ay);
    // B from the coupler point's frame: P = A + u e + v e_perp, so e from P - A.
    const double u = x[kU], v = x[kV];
    const double qx = p1.x - ax, qy = p1.y - ay, q2 = u * u + v * v;
    const double ex = q2 > 0 ? (u * qx + v * qy) / q2 : 1, ey = q2 > 0 ? (u * qy - v * qx) / q2 : 0;
    const double l = std::fabs(x[kCoupler]);
    k.b1 = world(ax + l * ex, ay + l * ey);
    k.p1 = world(p1.x, p1.y);
    CheckRequest request;
    request.linkage = k;
    request.driver = analysis::Driver::Crank;
    // The crank's rotations: its direction at each point against the first.
    for (std::size_t i = 0; i < n; ++i) {
      request.rotations.push_back(timed ? *task.points[i].crankDegrees : at.travel(x, i) / kRadian);
    }
    request.directionFree = false;
    request.error = [&](const analysis::Position& pos, std::size_t i) {
      return std::hypot(pos.p.x - points[i].x, pos.p.y - points[i].y);
    };
    Candidate c = checkCandidate(request);
    if (c.defect.empty() && task.closed && !c.driverTurnsFully) {
      c.defect = "the crank does not turn fully, and the path is closed";
    }
    c.origin = "search";
    return c;
  };

  auto worker = [&](int index) {
    std::mt19937_64 random(task.seed * 1000003ULL + static_cast<unsigned>(index));
    std::uniform_real_distribution<double> unit(0, 1);
    Problem problem = base;
    const int unknowns = problem.unknowns();
    std::vector<double> x(unknowns), step(unknowns, 0.1);
    const std::function<bool()> over = [&] {
      return done.load(std::memory_order_relaxed) || (task.stop && task.stop->load()) ||
             elapsed() > task.seconds;
    };
#if TORVEK_HAVE_NLOPT
    nlopt_opt local = nlopt_create(NLOPT_LN_BOBYQA, static_cast<unsigned>(unknowns));
    Objective goal{&problem, local, over};
    nlopt_set_min_objective(local, objective, &goal);
    nlopt_set_maxeval(local, 40 * unknowns);
    nlopt_set_ftol_rel(local, 1e-10);
    nlopt_set_initial_step(local, step.data());
#endif
    while (!done.load(std::memory_order_relaxed)) {
      if ((task.stop && task.stop->load()) || elapsed() > task.seconds) {
        done = true;
        break;
      }
      ++starts;
      problem.side = unit(random) < 0.5 ? -1 : 1;
      x[kA0x] = 2 * unit(random) - 1;
      x[kA0y] = 2 * unit(random) - 1;
      x[kB0x] = 2 * unit(random) - 1;
      x[kB0y] = 2 * unit(random) - 1;
      x[kCrank] = 0.05 + 0.6 * unit(random);
      x[kCoupler] = 0.2 + 1.5 * unit(random);
      x[kRocker] = 0.2 + 1.5 * unit(random);
      x[kU] = 2 * unit(random) - 1;
      x[kV] = 2 * unit(random) - 1;
      if (timed) {
        x[kAngles] = 2 * kPi * unit(random);
      } else {
        // Each point's crank angle: the nearest of the start's coupler curve; the turns
        // between them taken the way round of the start's direction.
        std::vector<double> nearest(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
          double best = std::numeric_limits<double>::infinity();
          for (int s = 0; s < 72; ++s) {
            const double phi = s * 2 * kPi / 72;
            double miss = 0;
            const Point q = couplerPoint(x.data(), phi, problem.side, miss);
            const double d =
                std::hypot(q.x - problem.targets[i].x, q.y - problem.targets[i].y) + 10 * miss;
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
      levenbergMarquardt(problem, x, 100, over);
#if TORVEK_HAVE_NLOPT
      // A start that stalls short of a solution gets NLopt's BOBYQA, which steps over the kinks
      // of a dyad that opens and closes, and Levenberg-Marquardt again. (The browser build has
      // no NLopt: there a stalled start is left, and another start tried.)
      const double stalled = largestMiss(problem, x.data());
      if (stalled > 1e-6 && stalled < 1e-2 && !over()) {
        double value = 0;
        nlopt_optimize(local, x.data(), &value);
        levenbergMarquardt(problem, x, 100, over);
      }
#endif
      const double miss = largestMiss(problem, x.data());
      {
        std::lock_guard<std::mutex> hold(lock);
        if (miss < bestMiss) bestMiss = miss;
      }
      if (!std::isfinite(miss)) continue;
      Found f{x, problem.side, problem.turn, miss};
      if (!(miss <= 1e-6)) {
        // Not through the points: kept among the nearest designs, for a task with none exact.
        std::lock_guard<std::mutex> hold(lock);
        auto same = [&](const Found& g) {
          double d = 0;
          for (int j = 0; j < kAngles; ++j)
            d = std::max(d, std::fabs(std::fabs(g.x[j]) - std::fabs(f.x[j])));
          return d < 1e-4;
        };
        if (std::any_of(nearest.begin(), nearest.end(), same)) continue;
        nearest.push_back(f);
        std::sort(nearest.begin(), nearest.end(),
                  [](const Found& a, const Found& b) { return a.miss < b.miss; });
        if (nearest.size() > static_cast<std::size_t>(20 * std::max(1, task.keep)))
          nearest.pop_back();
        continue;
      }
      Candidate c = check(f);
      std::lock_guard<std::mutex> hold(lock);
      // The same design found again is kept once.
      bool known = false;
      for (const Candidate& k : candidates) {
        const double d =
            std::hypot(k.linkage.a0.x - c.linkage.a0.x, k.linkage.a0.y - c.linkage.a0.y) +
            std::hypot(k.linkage.b0.x - c.linkage.b0.x, k.linkage.b0.y - c.linkage.b0.y) +
            std::hypot(k.linkage.a1.x - c.linkage.a1.x, k.linkage.a1.y - c.linkage.a1.y);
        known = known || d <= 1e-6 * size;
      }
      if (known) continue;
      const bool good = c.defect.empty() && c.error <= exactMiss * 1000 * size;
      if (good && result.firstFoundSeconds < 0) result.firstFoundSeconds = elapsed();
      exact += good;
      candidates.push_back(std::move(c));
      if (exact >= std::max(1, task.keep)) done = true;
    }
#if TORVEK_HAVE_NLOPT
    nlopt_destroy(local);
#endif
  };

  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  std::thread progress;
  if (task.progress) {
    progress = std::thread([&] {
      while (!done.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        double best;
        {
          std::lock_guard<std::mutex> hold(lock);
          best = bestMiss;
        }
        if (!done.load()) task.progress(best, elapsed());
      }
    });
  }
  worker(0);
  for (auto& t : pool) t.join();
  done = true;
  if (progress.joinable()) progress.join();
  // Without enough exact designs, the nearest ones are offered too, checked as the others.
  if (exact < std::max(1, task.keep)) {
    for (const Found& f : nearest) {
      Candidate c = check(f);
      c.origin = "search (nearest, not through every point)";
      candidates.push_back(std::move(c));
    }
  }
  result.seconds = elapsed();
  result.starts = starts.load();
  result.stopped = task.stop && task.stop->load();
  result.timedOut = !result.stopped && exact < std::max(1, task.keep);
  rankDesigns(candidates, size, task.constraints, Task::Path);
  result.candidates = std::move(candidates);
  return result;
}

}  // namespace torvek::synthesis
