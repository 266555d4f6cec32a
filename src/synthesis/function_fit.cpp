// Function generation's fits in Freudenstein's constants: the linear solution, and the fits of
// the output angles themselves (least squares by Levenberg-Marquardt, minimax by Lawson's
// iterated weights), each in one assembly of the dyad.
#include "synthesis/function_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

#include "synthesis/svd.h"

namespace torvek::synthesis::function_fit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadian = kPi / 180;

double wrapRadians(double r) {  // into (-pi, pi]
  r = std::fmod(r, 2 * kPi);
  if (r <= -kPi) r += 2 * kPi;
  if (r > kPi) r -= 2 * kPi;
  return r;
}

// The follower's direction (radians) at the crank's `in` (radians), with its derivatives by
// K1, K2 and K3 when asked.
struct Follower {
  double out = 0;
  Eigen::Vector3d gradient;
};

std::optional<Follower> follower(const Constants& k, double in, int sign, bool withGradient) {
  // (cos IN - K2) cos OUT + sin IN sin OUT = K3 - K1 cos IN: N cos(OUT - theta) = R.
  const double p = std::cos(in) - k.k2, q = std::sin(in), r = k.k3 - k.k1 * std::cos(in);
  const double n2 = p * p + q * q;
  if (!(n2 > 1e-300)) return std::nullopt;
  const double n = std::sqrt(n2), z = r / n;
  if (!(std::fabs(z) <= 1)) return std::nullopt;
  Follower f;
  f.out = std::atan2(q, p) + sign * std::acos(z);
  if (withGradient) {
    const double root = std::sqrt(std::max(1 - z * z, 1e-30));
    f.gradient(0) = sign * std::cos(in) / (n * root);
    f.gradient(1) = q / n2 - sign * r * p / (n2 * n * root);
    f.gradient(2) = -sign / (n * root);
  }
  return f;
}

// The floor's shortfall (radians, weighted) at each of its inputs, or nothing when the
// constants give no linkage.
std::optional<Eigen::VectorXd> shortfalls(const Constants& k, const TransmissionFloor& floor) {
  const auto links = linksOf(k, 1);
  if (!links) return std::nullopt;
  Eigen::VectorXd r(static_cast<Eigen::Index>(floor.inputs.size()));
  for (std::size_t j = 0; j < floor.inputs.size(); ++j) {
    const double below = floor.degrees - transmissionAt(*links, floor.inputs[j]);
    r(static_cast<Eigen::Index>(j)) = kShortfallWeight * kRadian * std::max(0.0, below);
  }
  return r;
}

// The residuals (radians) and their Jacobian at the pairs, the floor's shortfalls after them,
// or nothing where the dyad cannot close or the coupler's length is not real.
struct Linearised {
  Eigen::VectorXd residuals;
  Eigen::MatrixXd jacobian;
};

std::optional<Linearised> linearise(const Constants& k, int sign,
                                    const std::vector<AnglePair>& pairs,
                                    const TransmissionFloor* floor) {
  if (!linksOf(k, 1)) return std::nullopt;
  const Eigen::Index n = static_cast<Eigen::Index>(pairs.size());
  const Eigen::Index m = floor ? static_cast<Eigen::Index>(floor->inputs.size()) : 0;
  Linearised l{Eigen::VectorXd(n + m), Eigen::MatrixXd(n + m, 3)};
  for (Eigen::Index i = 0; i < n; ++i) {
    const AnglePair& p = pairs[static_cast<std::size_t>(i)];
    const auto f = follower(k, p.inputDegrees * kRadian, sign, true);
    if (!f) return std::nullopt;
    l.residuals(i) = wrapRadians(f->out - p.outputDegrees * kRadian);
    l.jacobian.row(i) = f->gradient.transpose();
  }
  if (m == 0) return l;
  const auto here = shortfalls(k, *floor);
  l.residuals.tail(m) = *here;
  l.jacobian.bottomRows(m).setZero();
  if (here->maxCoeff() == 0) return l;
  // The shortfalls' derivatives by central differences.
  for (int j = 0; j < 3; ++j) {
    Constants up = k, down = k;
    double* const u[] = {&up.k1, &up.k2, &up.k3};
    double* const d[] = {&down.k1, &down.k2, &down.k3};
    const double h = 1e-7 * std::max(1.0, std::fabs(*u[j]));
    *u[j] += h;
    *d[j] -= h;
    const auto above = shortfalls(up, *floor), below = shortfalls(down, *floor);
    if (above && below) l.jacobian.bottomRows(m).col(j) = (*above - *below) / (2 * h);
  }
  return l;
}

// Levenberg-Marquardt on the weighted sum of squares from `k`, in the assembly `sign`.
Constants weightedFit(Constants k, int sign, const std::vector<AnglePair>& pairs,
                      const TransmissionFloor* floor, const Eigen::VectorXd& weights,
                      int iterations) {
  auto cost = [&](const Linearised& l) {
    return (weights.array() * l.residuals.array().square()).sum();
  };
  auto at = linearise(k, sign, pairs, floor);
  if (!at) return k;
  double now = cost(*at);
  double damping = 1e-3;
  for (int it = 0; it < iterations && now > 0; ++it) {
    const Eigen::MatrixXd jw = at->jacobian.transpose() * weights.asDiagonal();
    const Eigen::Matrix3d normal = jw * at->jacobian;
    const Eigen::Vector3d gradient = jw * at->residuals;
    bool improved = false;
    while (damping < 1e12) {
      Eigen::Matrix3d damped = normal;
      for (int j = 0; j < 3; ++j) damped(j, j) += damping * std::max(normal(j, j), 1e-12);
      const Eigen::Vector3d step = damped.ldlt().solve(-gradient);
      const Constants trial{k.k1 + step(0), k.k2 + step(1), k.k3 + step(2)};
      const auto there = step.allFinite() ? linearise(trial, sign, pairs, floor) : std::nullopt;
      if (there && cost(*there) < now) {
        const double before = now;
        k = trial;
        at = there;
        now = cost(*there);
        damping = std::max(damping / 4, 1e-12);
        improved = before - now > 1e-15 * before;
        break;
      }
      damping *= 8;
    }
    if (!improved) break;
  }
  return k;
}

// A fit's measure: its sum of squares, or its largest error, each with the floor's shortfall.
double penalised(const Fitted& f, FunctionFit fit) {
  const double shortfall = kShortfallWeight * f.shortfall;
  return fit == FunctionFit::Minimax ? std::max(f.largest, shortfall)
                                     : f.sumOfSquares + shortfall * shortfall;
}

}  // namespace

std::optional<Links> linksOf(const Constants& k, double d) {
  if (k.k1 == 0 || k.k2 == 0 || !std::isfinite(k.k1) || !std::isfinite(k.k2) ||
      !std::isfinite(k.k3)) {
    return std::nullopt;
  }
  Links l;
  l.d = d;
  l.a = d / k.k2;
  l.c = d / k.k1;
  const double b2 = l.a * l.a + l.c * l.c + d * d - 2 * l.a * l.c * k.k3;
  if (!(b2 > 1e-18 * d * d) || !std::isfinite(b2)) return std::nullopt;
  l.b = std::sqrt(b2);
  return l;
}

std::optional<double> followerAt(const Constants& k, double in, int sign) {
  const auto f = follower(k, in * kRadian, sign, false);
  if (!f) return std::nullopt;
  return f->out / kRadian;
}

double transmissionAt(const Links& l, double in) {
  const double diagonal2 = l.a * l.a + l.d * l.d - 2 * l.a * l.d * std::cos(in * kRadian);
  const double cosine = (l.b * l.b + l.c * l.c - diagonal2) / (2 * l.b * std::fabs(l.c));
  return std::acos(std::min(1.0, std::fabs(cosine))) / kRadian;
}

std::optional<Constants> linearSolution(const std::vector<AnglePair>& pairs) {
  const std::size_t n = pairs.size();
  Eigen::MatrixXd m(n, 3);
  Eigen::VectorXd rhs(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double in = pairs[i].inputDegrees * kRadian;
    const double out = pairs[i].outputDegrees * kRadian;
    m(i, 0) = -std::cos(in);
    m(i, 1) = std::cos(out);
    m(i, 2) = 1;
    rhs(i) = std::cos(in - out);
  }
  const auto svd = thinSvd(m);
  const auto& sv = svd->singularValues();
  if (sv(2) <= 1e-12 * sv(0)) return std::nullopt;
  const Eigen::Vector3d k = svd->solve(rhs);
  return Constants{k(0), k(1), k(2)};
}

std::optional<Fitted> measured(const Constants& k, int sign, const std::vector<AnglePair>& pairs,
                               const TransmissionFloor* floor) {
  Fitted f;
  f.k = k;
  f.sign = sign;
  for (const AnglePair& p : pairs) {
    const auto out = followerAt(k, p.inputDegrees, sign);
    if (!out) return std::nullopt;
    const double e = wrapRadians((*out - p.outputDegrees) * kRadian) / kRadian;
    f.errors.push_back(e);
    f.sumOfSquares += e * e;
    f.largest = std::max(f.largest, std::fabs(e));
  }
  if (floor) {
    const auto r = shortfalls(k, *floor);
    if (!r) return std::nullopt;
    f.shortfall = r->size() ? r->maxCoeff() / (kShortfallWeight * kRadian) : 0;
  }
  return f;
}

Fitted leastSquares(const Fitted& start, const std::vector<AnglePair>& pairs,
                    const TransmissionFloor* floor) {
  const Eigen::Index rows =
      static_cast<Eigen::Index>(pairs.size() + (floor ? floor->inputs.size() : 0));
  const Constants k =
      weightedFit(start.k, start.sign, pairs, floor, Eigen::VectorXd::Ones(rows), 100);
  const auto f = measured(k, start.sign, pairs, floor);
  return f && penalised(*f, FunctionFit::LeastSquares) <=
                     penalised(start, FunctionFit::LeastSquares)
             ? *f
             : start;
}

Fitted minimax(const Fitted& start, const std::vector<AnglePair>& pairs,
               const TransmissionFloor* floor) {
  const Eigen::Index n = static_cast<Eigen::Index>(pairs.size());
  const Eigen::Index m = floor ? static_cast<Eigen::Index>(floor->inputs.size()) : 0;
  // The floor's rows keep a weight of their own, as heavy as all the pairs together.
  Eigen::VectorXd weights = Eigen::VectorXd::Ones(n + m);
  weights.head(n) /= static_cast<double>(n);
  Fitted best = start, now = start;
  for (int round = 0; round < 40; ++round) {
    // Lawson: each weight grows with its error, so that the largest errors are pressed down.
    Eigen::VectorXd next = weights.head(n);
    for (Eigen::Index i = 0; i < n; ++i) next(i) *= std::fabs(now.errors[i]);
    const double total = next.sum();
    if (!(total > 0)) break;
    weights.head(n) = next / total;
    const Constants k = weightedFit(now.k, now.sign, pairs, floor, weights, 20);
    const auto f = measured(k, now.sign, pairs, floor);
    if (!f) break;
    now = *f;
    if (penalised(now, FunctionFit::Minimax) < penalised(best, FunctionFit::Minimax)) best = now;
    if (now.largest > 1.5 * best.largest) break;  // gone astray
  }
  return best;
}

std::optional<Fitted> fitPairs(const std::vector<AnglePair>& pairs, FunctionFit fit,
                               const TransmissionFloor* floor, std::optional<Constants> alsoFrom) {
  const auto linear = linearSolution(pairs);
  if (!linear || !linksOf(*linear, 1)) return std::nullopt;
  if (pairs.size() == 3) {
    // Exact: the assembly that meets the first pair (the others, where the linear solution
    // meets them in the other assembly, are the check's to find).
    const auto plus = measured(*linear, 1, pairs), minus = measured(*linear, -1, pairs);
    if (plus && minus) {
      return std::fabs(plus->errors[0]) <= std::fabs(minus->errors[0]) ? plus : minus;
    }
    return plus ? plus : minus;
  }
  std::optional<Fitted> best;
  for (const std::optional<Constants>& from : {linear, alsoFrom}) {
    if (!from) continue;
    for (const int sign : {1, -1}) {
      const auto start = measured(*from, sign, pairs, floor);
      if (!start) continue;
      Fitted f = leastSquares(*start, pairs, floor);
      if (fit == FunctionFit::Minimax) f = minimax(f, pairs, floor);
      if (!best || penalised(f, fit) < penalised(*best, fit)) best = f;
    }
  }
  return best;
}

}  // namespace torvek::synthesis::function_fit
