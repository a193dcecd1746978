#include <CartoOps/building/BuildingProcessor.h>

#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>

namespace Vel {
namespace CartoKernel {

// The buildings' overlap merge is the polygon one, over stores and over
// paths alike.
bool BuildingProcessor::processBuildingMerge(StoreCore::DataStore* input, StoreCore::DataStore* result)
{
    return PolygonProcessor::processPolygonMerge(input, result);
}

bool BuildingProcessor::processBuildingMerge(const char* inputPath, const char* resultPath)
{
    return PolygonProcessor::processPolygonMerge(inputPath, resultPath);
}

} // namespace CartoKernel
} // namespace Vel
