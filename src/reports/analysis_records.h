// The analysis core's records as the writers name them: the one place where the reports see the
// layer below by its names alone. Its functions are called as analysis::name.
#pragma once

#include "analysis/analysis.h"

namespace torvek::reports {

using analysis::AngleInterval;
using analysis::Assembly;
using analysis::Classification;
using analysis::CouplerPointAs;
using analysis::CrankRockerFacts;
using analysis::Driver;
using analysis::Extreme;
using analysis::Facts;
using analysis::FollowerExtremes;
using analysis::GrashofCondition;
using analysis::LengthsInput;
using analysis::Limit;
using analysis::Linkage;
using analysis::LinkageFromLengths;
using analysis::LinkLengths;
using analysis::Motion;
using analysis::Point;
using analysis::Position;
using analysis::RockerToggle;
using analysis::Singular;
using analysis::Stop;
using analysis::Summary;

}  // namespace torvek::reports
