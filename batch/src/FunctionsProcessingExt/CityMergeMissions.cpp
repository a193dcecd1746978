// Mission 150 among the handlers of ids 100-178: the county and city merge
// of the batch runner itself.

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/FunctionsProcessingExt.h>

namespace Vel {
namespace TaskRunner {

bool FunctionsProcessingExt::ParseCityMergeRunnerMission(const MissionElement* mission, const std::string& base)
{
    return FunctionsProcessing::ParseCityMergeRunnerMission(mission, base);
}

} // namespace TaskRunner
} // namespace Vel
