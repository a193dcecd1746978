#pragma once

// The point features a point-group thinning (mission 1) must keep, read
// from its NotDeleteFeatures element: the points the point-group network
// thinning chooses at the crossings, dangles, bends, flat stretches and
// pseudo nodes of each RoadLimit's road network, and the features FID and
// SQL children list per input layer.

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStores.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace CartoKernel {
class PointGroupSimplifyPara;
} // namespace CartoKernel
namespace TaskRunner {
namespace OperatorMission {

using FidLists = StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int>>;

// Fills the record from a Paras element. Its children Intersection, Dangle,
// Bend, Flat and PsudoNode are read in that order with one running state:
// a step is on only when its own ignore is not "true" and every earlier
// step present is on; a buffer, selectCount, height (Bend) or length (Flat)
// left out keeps the value of the last step that gave one. A step that is
// missing sets nothing and stays as the record has it.
void readPointGroupSimplifyPara(const MissionElement* paras, CartoKernel::PointGroupSimplifyPara& record);

// One FID list per input, ascending without repeats, naming the features
// that must survive; empty for a null element or no input. Every RoadLimit
// child adds the lists its road network's thinning gives (road and region
// layers opened and released here, relative to the base); a RoadLimit whose
// road topology cannot be built empties the whole result. FID and SQL
// children then add to the list of the input their layerID names (0 when
// missing); a list the result does not have yet is appended at its end.
FidLists readRoadNetworkParameters(const MissionElement* notDeleteFeatures, const DataStoreList& inputs,
    const std::string& base);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
