// The designs of the synthesis as the Python module keeps them (torvek.Candidate and
// torvek.Designs), shared by their binder and the tasks of torvek.synthesise.
#pragma once

#include <memory>
#include <vector>

#include "linkage.h"
#include "reports/synthesis_writers.h"
#include "synthesis/synthesis.h"

namespace torvek::python {

// A design: a Linkage (its first position at the first target, the coupler point P1, and the
// motion of its driver from the first target to the last, as the command saves it) with what
// the analysis found it does.
struct PyCandidate : PyLinkage {
  synthesis::Candidate candidate;
};

// The candidates of one task, as the command shows them, with the command's writers.
struct Designs {
  reports::DesignReport report;
  std::vector<PyCandidate> candidates;
};

// The command's choice of what is shown: defect-free designs (all with keep_defective), at
// most `keep`, in the core's ranking.
std::shared_ptr<Designs> shown(reports::DesignReport report, int keep, bool keepDefective);

}  // namespace torvek::python
