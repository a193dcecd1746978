#pragma once

// The block settings of the road network thinning (missions 0 and 3): the
// layers whose roads stay as they are, and the district the thinning is
// limited to, read from ParaIn/BlockExport by the rows of the road table.

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace Vel {
namespace CartoKernel {
class RoadNetSimplify;
} // namespace CartoKernel
namespace TaskRunner {
namespace OperatorMission {

// Plans the store of BlockExport/BlockStyle, when its first child element
// is a FilePath, into the list "block"; told before the stores open.
void planRoadNetBlockLayer(CallPlan& plan);

// Applies BlockExport, when the mission has one: BlockLayerIDs to
// setRestrictLayerIDs, Buffer (map millimetres) to setFilterDistrictBuffer,
// CutLine (on unless its text is other than "true") to setClipDistrict,
// and the district of BlockStyle's first child element: a BoundingBox with
// all four corners, or the featID features of the FilePath store, which
// is released once the operator has copied their geometries. A district
// that gives no geometry adds none.
void applyRoadNetBlockSettings(const CallPlan& plan, OperatorStores& stores, CartoKernel::RoadNetSimplify& roadNet);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
