// The thin singular value decomposition of the least-squares problems, made so that running out
// of memory inside it is std::bad_alloc and nothing worse.
//
// Eigen 3.4's JacobiSVD rebuilds its QR preconditioner in place (destroyed, then constructed
// again) when the matrix is not square; when an allocation of the new one fails, the old one's
// storage stays named in the object, and destroying the decomposition frees it a second time.
// So the decomposition is made on the heap, and when computing it throws it is abandoned
// undestroyed (a leak of a few hundred bytes on the way out for want of memory) instead of
// freed twice. It is the decomposition that the constructor makes, digit for digit.
#pragma once

#include <Eigen/Dense>
#include <memory>

namespace torvek::synthesis {

template <typename Matrix>
std::unique_ptr<Eigen::JacobiSVD<Matrix>> thinSvd(const Matrix& m) {
  auto* svd = new Eigen::JacobiSVD<Matrix>();                  // allocates nothing of its own yet
  svd->compute(m, Eigen::ComputeThinU | Eigen::ComputeThinV);  // throws: *svd is abandoned
  return std::unique_ptr<Eigen::JacobiSVD<Matrix>>(svd);
}

}  // namespace torvek::synthesis
