#pragma once

// The length-to-width pairs of the river grading mission (138), read
// before any store opens.

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// The RiverLengthLevel/RiverLength and RiverLengthLevel/ToWidth lists
// paired position by position, lengths in ground units by the plan's
// scale, widths as written; no pair when either is missing or their counts
// differ. False, naming the piece, when one is no number.
bool riverLengthWidthPairs(const CallPlan& plan, std::vector<std::pair<double, double>>& pairs);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
